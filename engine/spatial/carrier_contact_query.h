#pragma once

// A carrier's probe of its contact points: segments swept as small spheres against the level's
// ground, whose carrier asked and which contact they serve (0 to 3, or 4 for all four). Like
// every probe, it is submitted in one frame and read in the next (after the batch flips).

#include <cstdint>

#include "engine/spatial/spatial.h"
#include "engine/world/entity.h"

struct CarrierContactQuery {
    static constexpr int32_t kAllContacts = 4;
    static constexpr int32_t kMaxRays = 4;
    enum class State : uint8_t { Free, Submitted, Ready };

    State state = State::Free;
    EntityHandle owner;
    int32_t contactIndex = kAllContacts;
    int32_t rayCount = 0;
    float radius = 0.0f;
    uint64_t mask = 0;
    uint64_t batch = 0;
    Vec4 starts[kMaxRays] = {};
    Vec4 ends[kMaxRays] = {};
    uint8_t hit[kMaxRays] = {};
    ProbeHit hits[kMaxRays] = {};

    static CarrierContactQuery* Create();
    static void Destroy(CarrierContactQuery* query);
    // Casts the rays now; false for a query in flight or a ray count outside 1 to kMaxRays.
    static bool Submit(CarrierContactQuery* query, int32_t rays, float radius, uint64_t mask);
    // Ready once its batch has flipped.
    static void Poll(CarrierContactQuery* query);
    static const ProbeHit* Hit(const CarrierContactQuery* query, int32_t ray);
    static void Release(CarrierContactQuery* query) { query->state = State::Free; }
};
