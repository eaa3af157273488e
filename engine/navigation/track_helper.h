#pragma once

// The engine's motion helper of a character that follows a track: a 32-byte aligned block,
// built in place in its owner and ended before its owner goes. Its owner never reads it; it
// keeps only whether it is built.

#include <cstdint>

struct alignas(32) TrackHelper {
    float motion[8];
    uint8_t built;

    // Zeroes the block and marks it built.
    static void Construct(TrackHelper* helper);
    // Marks it ended; a second call does nothing.
    static void Destroy(TrackHelper* helper);
    static bool IsBuilt(const TrackHelper* helper) { return helper->built != 0; }
};
