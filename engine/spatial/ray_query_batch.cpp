/*
 * Casts a batch's rays one after another on the calling thread and leaves a hit count and a
 * fraction for each in the batch's own arrays. Init must come before Run, because it sets the room
 * that Run clamps to. The filter is held by pointer, so it has to stay alive until the last run
 * that uses it.
 */
#include "engine/spatial/ray_query_batch.h"

#include <algorithm>

#include "engine/spatial/static_level.h"

void RayFilter::Init(RayFilter* filter, uint64_t kindWord, uint64_t setting, const WorldEntity* owner) {
    *filter = RayFilter{kindWord, setting, owner};
}

void RayFilter::Release(RayFilter* filter) {
    filter->owner = nullptr;
}

void RayQueryBatch::Construct(RayQueryBatch* batch) {
    *batch = RayQueryBatch{};
}

void RayQueryBatch::Init(RayQueryBatch* batch, int32_t rays, int32_t /*a*/, uint16_t setting, int32_t /*b*/,
                         int32_t /*c*/, int32_t /*d*/) {
    batch->capacity = std::clamp(rays, 0, kCapacity);
    batch->setting = setting;
    batch->resultCount = 0;
    batch->valid = 0;
}

void RayQueryBatch::SetFilter(RayQueryBatch* batch, const RayFilter* filter) {
    batch->filter = filter;
}

void RayQueryBatch::Run(RayQueryBatch* batch, int32_t count) {
    const int32_t n = std::clamp(count, 0, batch->capacity);
    // No filter means all 64 bits set, so the mask rules out no kind.
    const uint64_t mask = batch->filter != nullptr ? batch->filter->kindWord : ~uint64_t{0};
    for (int32_t i = 0; i < n; ++i) {
        StaticLevelHit hit{};
        const bool touched =
            StaticLevel::CastSphere(batch->rays[i].from, batch->rays[i].to, 0.0f, mask, &hit);
        batch->hitCounts[i] = touched ? 1 : 0;
        // A miss gets 1.0, the far end of the ray, so the fraction can be used without testing the
        // count.
        batch->hitFractions[i] = touched ? hit.fraction : 1.0f;
    }
    batch->resultCount = n;
    batch->valid = 1;
}

void RayQueryBatch::Wait(RayQueryBatch* /*batch*/) {}

void RayQueryBatch::Release(RayQueryBatch* batch) {
    batch->resultCount = 0;
    batch->valid = 0;
    batch->filter = nullptr;
}
