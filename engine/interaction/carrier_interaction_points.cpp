#include "engine/interaction/carrier_interaction_points.h"

#include <algorithm>

int32_t CarrierInteractionPoint::Evaluate(const WorldEntity* /*owner*/, const Vec4& from,
                                          const Vec4& direction, float scale, float* distance) {
    const Vec4 offset = position - from;
    *distance = Length3(offset);
    if (enabled == 0 || *distance > reach * scale) return kNotUsable;
    return Dot3(offset, direction) >= 0.0f ? kStartable : kWaiting;
}

void CarrierInteractionPoint::Begin(const WorldEntity* owner) {
    user = EntityHandle::FromEntity(owner);
    finished = 0;
    phase = 0.0f;
    ++begun;
}

void CarrierInteractionPoint::Reset() {
    finished = 0;
    phase = 0.0f;
    user.Clear();
}

void CarrierInteractionPoint::Advance(CarrierInteractionPoint* point, float step) {
    if (point->finished != 0 || !point->user.IsSet()) return;
    point->phase = std::min(point->phase + step, 1.0f);
}

bool CarrierInteractionPointSet::Add(CarrierInteractionPointSet* set, CarrierInteractionPoint* point) {
    if (point == nullptr || point->kind < 0 || point->kind >= kKindCount) return false;
    int32_t& count = set->counts[point->kind];
    if (count >= kCapacity) return false;
    set->points[point->kind][count++] = point;
    return true;
}

void CarrierInteractionPointSet::Clear(CarrierInteractionPointSet* set) {
    *set = CarrierInteractionPointSet{};
}
