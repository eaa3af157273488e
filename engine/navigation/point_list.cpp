#include "engine/navigation/point_list.h"

#include <atomic>

#include "engine/spatial/spatial.h"
#include "engine/spatial/static_level.h"

namespace {

std::atomic<int64_t> g_casts{0};

void Cast(ProbePoint* point) {
    StaticLevelHit hit;
    point->flags |= ProbePoint::kHasResult;
    g_casts.fetch_add(1, std::memory_order_relaxed);
    if (!StaticLevel::CastSphere(point->start, point->end, point->radius, point->mask, &hit)) return;
    point->flags |= ProbePoint::kHit;
    point->hitPosition = hit.position;
    point->hitNormal = hit.normal;
    point->hitFlags = hit.flags;
    point->hitMaterialId = hit.materialId;
    point->hitObject = hit.object;
}

}  // namespace

void PointList::ResetAll(PointList* list) {
    for (ProbePoint& point : list->points) ProbePoint::Reset(&point);
}

void PointList::Submit(ProbePoint* point) {
    point->batch = SpatialScene::BatchNumber();
}

void PointList::Collect(PointList* list) {
    if (list == nullptr) return;
    const uint64_t batch = SpatialScene::BatchNumber();
    for (ProbePoint& point : list->points) {
        if ((point.flags & (ProbePoint::kArmed | ProbePoint::kHasResult)) != ProbePoint::kArmed) continue;
        if (point.batch < batch && point.radius >= 0.0f && point.mask != 0) Cast(&point);
    }
}

int64_t PointList::CastCount() {
    return g_casts.load(std::memory_order_relaxed);
}

void PointList::ResetCastCount() {
    g_casts.store(0, std::memory_order_relaxed);
}
