#pragma once

// What a character's cue listener is told: the keys of the cues its group starts, and which cue
// entity runs for the character now. The stand-in keeps what it was told.

#include <cstdint>

#include "engine/world/entity.h"

class CueListener {
public:
    // The listener hears the key.
    static void Notify(CueListener* listener, uint64_t key);
    // The cue entity that runs for the character now (empty when none).
    static void SetCurrentCue(CueListener* listener, const WorldEntity* cue);

    // The listener is asked to have the resource ready; it keeps the first kRequestCapacity
    // names and counts every request.
    static void Request(CueListener* listener, uint64_t name);
    static constexpr int32_t kRequestCapacity = 8;
    uint64_t requested[kRequestCapacity] = {};
    int32_t requestCount = 0;

    uint64_t lastKey = 0;
    uint32_t notices = 0;
    EntityHandle currentCue;
};
