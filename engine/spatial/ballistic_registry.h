#pragma once

// Objects in flight that characters keep clear of: each entry is a position and velocity at
// the time it was filed, under gravity, for at most its longest flight time.

#include <cstdint>
#include <mutex>

#include "engine/world/transform.h"

struct BallisticEntry {
    Vec4 position;
    Vec4 velocity;
    float longestFlightTime = 0.0f;

    // Where the entry is `t` seconds after it was filed.
    static Vec4 PositionAt(const BallisticEntry& entry, float t);
};

// The time at which a straight-moving entry (its velocity, without gravity) comes closest to
// `point`; negative when that lies in the past, 0 for an entry at rest.
float ClosestApproachTime(const BallisticEntry& entry, const Vec4& point);
// The distance from `point` to the segment from a to b (a point when a equals b).
float SegmentDistance(const Vec4& point, const Vec4& a, const Vec4& b);

class BallisticRegistry {
public:
    static constexpr int32_t kCapacity = 256;
    static constexpr float kGravity = -9.81f;

    // False when the registry is full.
    bool Add(const BallisticEntry& entry);
    void Clear();
    int32_t Count() const;

    // Copies the entries within `radius` of `centre` into `out`, at most `capacity` of them,
    // and answers how many; `flags` is reserved (0).
    static int32_t Collect(const BallisticRegistry* registry, BallisticEntry* out, int32_t capacity,
                           const Vec4& centre, float radius, uint32_t flags);

private:
    mutable std::mutex mutex_;
    BallisticEntry entries_[kCapacity];
    int32_t count_ = 0;
};

// The registry every caller shares.
BallisticRegistry* GetBallisticRegistry();
