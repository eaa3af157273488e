/*
 * Casts armed probe points against the static level in a later query batch than the one they were
 * submitted in, and keeps the answer in the point itself. Submitting stamps the batch number, and
 * collecting compares it with the current one. The result flag keeps an answered point from being
 * cast again while it stands.
 */
#include "engine/navigation/point_list.h"

#include <atomic>

#include "engine/spatial/spatial.h"
#include "engine/spatial/static_level.h"

namespace {

std::atomic<int64_t> g_groundCasts{0};

void Cast(ProbePoint* point, bool ground) {
    StaticLevelHit hit;
    // Set before the cast so that a miss also counts as an answer. The hit fields are written on a
    // hit alone, so check kHit before reading them.
    point->flags |= ProbePoint::kHasResult;
    if (ground) g_groundCasts.fetch_add(1, std::memory_order_relaxed);
    if (!StaticLevel::CastSphere(point->start, point->end, point->radius, point->mask, &hit)) return;
    point->flags |= ProbePoint::kHit;
    point->hitPosition = hit.position;
    point->hitNormal = hit.normal;
    point->hitFlags = hit.flags;
    point->hitMaterialId = hit.materialId;
    point->hitObject = hit.object;
}

}  // namespace

void PointList::Relocate(PointList* list, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto begin = reinterpret_cast<uintptr_t>(oldBegin);
    const auto end = reinterpret_cast<uintptr_t>(oldEnd);
    for (ProbePoint& point : list->points) {
        const auto object = reinterpret_cast<uintptr_t>(point.hitObject);
        if (point.hitObject != nullptr && object >= begin && object < end)
            point.hitObject = reinterpret_cast<const void*>(object + delta);
    }
}

void PointList::ResetAll(PointList* list) {
    for (ProbePoint& point : list->points) ProbePoint::Reset(&point);
}

void PointList::Submit(ProbePoint* point) {
    point->batch = SpatialScene::BatchNumber();
}

void PointList::Collect(PointList* list) {
    if (list == nullptr) return;
    const uint64_t batch = SpatialScene::BatchNumber();
    for (int32_t i = 0; i < kCount; ++i) {
        ProbePoint& point = list->points[i];
        if ((point.flags & (ProbePoint::kArmed | ProbePoint::kHasResult)) != ProbePoint::kArmed) continue;
        // A point stamped 7 waits while the batch number is 7 and is cast from 8 on. With a
        // negative radius or an empty mask it stays armed without a result.
        if (point.batch < batch && point.radius >= 0.0f && point.mask != 0) Cast(&point, i < kGroundPoints);
    }
}

int64_t PointList::GroundCastCount() {
    return g_groundCasts.load(std::memory_order_relaxed);
}

void PointList::ResetCastCount() {
    g_groundCasts.store(0, std::memory_order_relaxed);
}
