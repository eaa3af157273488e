#pragma once

// The casts that follow a straight path step by step against the static level. Casts armed in
// one update are cast when the query is next reset (the next update) and read until the reset
// after, as the engine's batches are: submitted in one frame, read in the next.

#include <cstdint>

#include "engine/spatial/static_level.h"
#include "engine/world/transform.h"

struct CuePathQuery {
    static constexpr int32_t kCapacity = 8;
    static constexpr uint64_t kCastMask = 0x261de06007a;  // what blocks a line of attention

    struct Cast {
        Vec4 start;
        Vec4 end;
    };

    // Casts what was armed, so that its hits can be read; forgets the hits read before.
    static void Reset(CuePathQuery* query);
    // Arms the casts of steps first to last (1-based) of the path origin -> target cut into
    // steps of stepLength; steps past the target end at it. False when nothing was armed.
    static bool Advance(CuePathQuery* query, const Vec4& origin, const Vec4& target, int32_t first,
                        int32_t last, float stepLength, float rate);
    // The first cast with a hit decides: blocked when its hit point (the cast's start plus its
    // hit fraction of the cast) lies farther than radius from target.
    static bool IsBlocked(const CuePathQuery* query, const Vec4& target, float radius);
    // The object the first hit touched; null without a hit.
    static const void* GetFirstHitObject(const CuePathQuery* query);

    Cast armed[kCapacity] = {};
    int32_t armedCount = 0;
    float rate = 0.0f;  // how often the armed casts are meant to run (steps a second)
    Cast cast[kCapacity] = {};
    StaticLevelHit hits[kCapacity] = {};
    uint8_t hit[kCapacity] = {};
    int32_t castCount = 0;
};
