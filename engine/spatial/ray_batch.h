#pragma once

// A batch of rays cast together against the static level: added one by one, run at once, each
// result read by the index its ray was given. Fixed room: a batch never allocates.

#include <cstdint>

#include "engine/spatial/static_level.h"

struct RayBatchResult {
    uint8_t hit;
    StaticLevelHit detail;  // valid while hit is set
};

class RayBatch {
public:
    static constexpr int32_t kCapacity = 1024;

    // The ray's index, or -1 when the batch is full.
    int32_t Add(const Vec4& start, const Vec4& end, uint64_t mask);
    // Casts every ray added since the last run.
    void Run();
    int32_t Count() const { return count_; }
    // The ray's result after a run; null outside the rays.
    const RayBatchResult* Result(int32_t index) const;

private:
    struct Ray {
        Vec4 start;
        Vec4 end;
        uint64_t mask;
    };
    Ray rays_[kCapacity];
    RayBatchResult results_[kCapacity];
    int32_t count_ = 0;
};
