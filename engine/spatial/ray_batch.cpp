/*
 * Keeps rays and results in two parallel fixed arrays, so the index Add hands out finds both a ray
 * and, after Run, its answer.
 */
#include "engine/spatial/ray_batch.h"

int32_t RayBatch::Add(const Vec4& start, const Vec4& end, uint64_t mask) {
    if (count_ >= kCapacity) return -1;
    rays_[count_] = Ray{start, end, mask};
    // Cleared here so that a result read before the run shows no hit.
    results_[count_] = RayBatchResult{};
    return count_++;
}

void RayBatch::Run() {
    for (int32_t i = 0; i < count_; ++i) {
        RayBatchResult& result = results_[i];
        result.hit =
            StaticLevel::CastSphere(rays_[i].start, rays_[i].end, 0.0f, rays_[i].mask, &result.detail) ? 1
                                                                                                       : 0;
    }
}

const RayBatchResult* RayBatch::Result(int32_t index) const {
    return index >= 0 && index < count_ ? &results_[index] : nullptr;
}
