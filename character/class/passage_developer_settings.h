#pragma once

// The developer switches of a character's passage through the world: a label at each character
// as it enters, the end's lifecycle message held back, and the call stack logged at a removal
// (networked sessions). All start off; a developer menu or a test turns them on.

#include <cstdint>

struct PassageDeveloperSettings {
    uint8_t enterLabels = 0;
    uint8_t suppressLifecycleMessage = 0;
    uint8_t removalStackTrace = 0;
};

PassageDeveloperSettings* GetPassageDeveloperSettings();
