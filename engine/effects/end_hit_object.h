#pragma once

// What an entity is dealing out: the hits in progress and the cues they play. A struck
// character's reaction ends the hits and releases the cues of its own end-hit object.

#include <cstdint>

class EndHitObject {
public:
    static constexpr int32_t kMaxCues = 8;

    // Counts one more hit in progress.
    static void BeginHit(EndHitObject* object) { ++object->activeHits; }
    // Ends every hit in progress; a null filter ends them all, any other ends none of ours.
    static void EndHits(EndHitObject* object, const void* filter);
    // Starts the cue; false when it plays already or no room is left.
    static bool PlayCue(EndHitObject* object, uint64_t cue);
    // Stops the cue; nothing when it does not play.
    static void ReleaseCue(EndHitObject* object, uint64_t cue);
    static bool IsCuePlaying(const EndHitObject* object, uint64_t cue);

    int32_t activeHits = 0;
    int32_t cueCount = 0;
    uint64_t cues[kMaxCues] = {};
};
