/*
 * RefreshSessionState compares both platform flags with the last copy before overwriting it, and
 * counts one change per refresh even when both differ: 0, 0 to 1, 1 adds 1.
 */
#include "options/session_state.h"

#include "engine/platform/store.h"

namespace {
SessionOverlayState g_state = {};
}  // namespace

SessionOverlayState* GetSessionOverlayState() {
    return &g_state;
}

void RefreshSessionState(SessionOverlayState* state) {
    const StoreOverlayFlags& flags = GetStoreOverlayFlags();
    const uint8_t shown = flags.shown.load();
    const uint8_t held = flags.inputHeld.load();
    if (shown != state->overlayShown || held != state->inputHeld) ++state->changes;
    state->overlayShown = shown;
    state->inputHeld = held;
}
