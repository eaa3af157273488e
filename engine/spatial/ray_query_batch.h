#pragma once

// A small batch of line-of-sight rays cast together through the static level with one filter:
// the caller writes the rays straight into the batch's array, runs it once and waits, then
// reads each ray's hit count and hit fraction by its index. Rays keep their order.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

// Which shapes a batch's rays stop at: the kind word is the collision mask the shapes must
// share a bit with; the setting and owner are kept for the engine's own tests.
struct RayFilter {
    uint64_t kindWord;
    uint64_t setting;
    const WorldEntity* owner;  // the entity casting, or null

    static void Init(RayFilter* filter, uint64_t kindWord, uint64_t setting, const WorldEntity* owner);
    static void Release(RayFilter* filter);
};

struct RayQueryRay {
    Vec4 from;
    Vec4 to;
};

struct RayQueryBatch {
    static constexpr int32_t kCapacity = 16;

    RayQueryRay rays[kCapacity];
    uint8_t hitCounts[kCapacity];
    float hitFractions[kCapacity];
    int32_t capacity;
    int32_t resultCount;  // rays answered by the last run
    uint16_t setting;
    uint8_t valid;  // the last run answered
    const RayFilter* filter;

    // On a zero-filled record: no rays, no results.
    static void Construct(RayQueryBatch* batch);
    // Room for `rays` (at most the capacity); the other words are the engine's settings.
    static void Init(RayQueryBatch* batch, int32_t rays, int32_t a, uint16_t setting, int32_t b, int32_t c,
                     int32_t d);
    static void SetFilter(RayQueryBatch* batch, const RayFilter* filter);
    // Casts the first `count` rays (clamped to the room).
    static void Run(RayQueryBatch* batch, int32_t count);
    // The run is synchronous here: the results stand once Run returns.
    static void Wait(RayQueryBatch* batch);
    static void Release(RayQueryBatch* batch);
};
