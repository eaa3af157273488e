#pragma once

// The session's view of the store platform's overlay: refreshed each frame from the two
// engine flags the overlay sets while it is shown.

#include <cstdint>

struct SessionOverlayState {
    uint8_t overlayShown;
    uint8_t inputHeld;
    uint32_t changes;  // refreshes that found the overlay's state changed
};

SessionOverlayState* GetSessionOverlayState();
void RefreshSessionState(SessionOverlayState* state);
