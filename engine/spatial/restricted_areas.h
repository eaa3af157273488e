#pragma once

// The level's restricted areas: spheres a character must leave. Callers hold the set's lock
// around a test (Lock / Unlock), as several tests and the set's edits read it together.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/transform.h"

class RestrictedAreaSet {
public:
    static constexpr int32_t kCapacity = 64;

    // False when the set is full.
    bool Add(const Vec4& centre, float radius);
    void Clear() { count_ = 0; }
    // Whether the transform's position lies inside an area; the caller holds the lock.
    bool Contains(const Transform& transform) const;

    static void Lock(RestrictedAreaSet* set) { set->lock_.Lock(); }
    static void Unlock(RestrictedAreaSet* set) { set->lock_.Unlock(); }

private:
    struct Area {
        Vec4 centre;
        float radius;
    };
    Mutex lock_;
    Area areas_[kCapacity] = {};
    int32_t count_ = 0;
};

RestrictedAreaSet* GetRestrictedAreaSet();
