#pragma once

// The herd simulation's stand-in: the record each herd member shares with the simulation, the
// tuning its behaviour reads, the registry of all records and the steering terms, as plain
// deterministic vector sums over the registered records.

#include <cstdint>

#include "engine/navigation/route_ref.h"
#include "engine/world/transform.h"

struct Region;

// Tuning of a herd's members; fields numbered as the behaviour reads them (integer fields
// hold whole numbers). The flee blend limit follows the curve when one is given.
struct HerdTuning {
    static constexpr int32_t kFieldCount = 48;
    float fields[kFieldCount] = {};
    // Limit by seconds since the flee's blend began; null: field 23 stands.
    float (*blendCurve)(float seconds) = nullptr;
};

// Tuning of a herd's route walk and its fan of probe directions.
struct HerdRouteTuning {
    static constexpr int32_t kFieldCount = 16;
    float fields[kFieldCount] = {};
};

// The tuning of a member's home region; field 37 is the region's margin.
struct HerdRegionTuning {
    float fields[40] = {};
};

struct HerdMemberRecord {
    static constexpr int32_t kGrazing = 0;
    static constexpr int32_t kFleeing = 1;
    static constexpr int32_t kFleeingWithHerd = 2;
    static constexpr int32_t kHeldByHerd = 3;

    int32_t herdState = kGrazing;  // written by the member's behaviour
    uint8_t active = 0;
    Vec4 position{};
    Vec4 facing{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 velocity{};
    uint64_t regionKey = 0;
    const Region* region = nullptr;
    const HerdRegionTuning* regionTuning = nullptr;
    Vec4 threatPosition{};
    Vec4 threatDirection{};
    uint8_t reactsToPlayer = 0;
    uint8_t herdThreat = 0;
    Vec4 routeTarget{};
    Quat routeRotation{};
    int32_t routeMode = 0;
    Vec4 probeDirection{};              // written by the member's behaviour
    int32_t probeCode = 0;              // written by the member's behaviour
    const RouteEntry* route = nullptr;  // the route object the member walks; null: none
    uint8_t playerAhead = 0;            // written by the member's behaviour
    const HerdTuning* tuning = nullptr;
    const HerdRouteTuning* routeTuning = nullptr;

    // Towards the centre of the other active members (horizontal), scaled by weights.x.
    static Vec4 SteerTermA(const HerdMemberRecord* record, const Vec4& direction, const Vec4& weights);
    // Along the mean velocity of the other active members, scaled by weights.y.
    static Vec4 SteerTermB(const HerdMemberRecord* record, const Vec4& direction, const Vec4& weights);
    // Away from the active members within the radius, each by its nearness, scaled by weights.z.
    static Vec4 SeparationTerm(const HerdMemberRecord* record, float radius, const Vec4& weights);
    // The velocity the simulation lets the member take: mode 0 as desired, mode 1 halfway from
    // its current velocity.
    static Vec4 ResolveVelocity(const HerdMemberRecord* record, const Vec4& desired, int32_t mode);
};

namespace HerdRegistry {

constexpr int32_t kCapacity = 64;

// False when full or already registered.
bool Add(HerdMemberRecord* record);
void Remove(HerdMemberRecord* record);
void Reset();
// Every registered record; *count receives how many.
HerdMemberRecord* const* GetAll(int32_t* count);

}  // namespace HerdRegistry

// A member's home region: a box seen from above, with two flags (the second marks a region
// that stands in for its key's record, the first one that must not).
struct Region {
    uint64_t key = 0;
    uint8_t flags[2] = {};
    Vec4 minimum{};
    Vec4 maximum{};

    // The registered region with the key, or null.
    static const Region* FindByKey(uint64_t key);
    static bool Register(const Region* region);
    static void ResetRegistry();
    // Inside the box seen from above, at least `margin` in from its sides.
    static bool Contains(const Region* region, const Vec4& point, float margin);
    static void GetBounds(const Region* region, Vec4* minimum, Vec4* maximum);
};

// The segment from `start` along `direction` (unit) for `length` meets the sphere: the
// distance along it to the first contact, else a negative value.
float SweepSphereTest(const Vec4& start, const Vec4& direction, float length, const Vec4& centre,
                      float radius);
