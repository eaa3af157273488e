#pragma once

// Places characters stand on or have reserved, so two do not crowd one spot. Callers take the
// registry's lock around each test (OccupancyLockScope); the tests do not take it themselves.

#include <cstdint>
#include <mutex>
#include <source_location>

#include "engine/world/transform.h"

class OccupancyRegistry {
public:
    static constexpr int32_t kCapacity = 128;

    // A taken place counts within `radius`; a reserved place is held for `holder` (any
    // nonzero id) until released.
    bool AddTaken(const Vec4& position, float radius);
    bool AddReserved(const Vec4& position, float radius, uint64_t holder);
    void Release(uint64_t holder);
    void Clear();

    // Whether `position` lies within a taken place.
    static bool IsTaken(const OccupancyRegistry* registry, const Vec4& position);
    // Whether `position` lies within a place reserved by someone other than `holder`; with
    // `anyHolder` set, by anyone.
    static bool IsReserved(const OccupancyRegistry* registry, const Vec4& position, uint64_t holder,
                           int32_t anyHolder);

    std::mutex lock;

private:
    struct Place {
        Vec4 position;
        float radius;
        uint64_t holder;  // 0 for a taken place
    };
    Place places_[kCapacity] = {};
    int32_t count_ = 0;
};

OccupancyRegistry* GetOccupancyRegistry();

// Holds the shared registry's lock; the call site is kept for the lock's report.
class OccupancyLockScope {
public:
    explicit OccupancyLockScope(std::source_location loc = std::source_location::current());
    ~OccupancyLockScope();
    OccupancyLockScope(const OccupancyLockScope&) = delete;
    OccupancyLockScope& operator=(const OccupancyLockScope&) = delete;
    OccupancyRegistry* registry;
};
