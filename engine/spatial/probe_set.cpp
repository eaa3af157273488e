#include "engine/spatial/probe_set.h"

namespace {

struct ProbeSetData {
    RwLock lock;
    ProbeRegion regions[ProbeSet::kCapacity];
    int32_t count = 0;
};

ProbeSetData& Data() {
    static ProbeSetData data;
    return data;
}

bool AnyHolds(const Vec4& point, uint8_t flag) {
    ProbeSetData& data = Data();
    const RwSharedHold shared(&data.lock);
    for (int32_t i = 0; i < data.count; ++i) {
        const ProbeRegion& region = data.regions[i];
        if ((region.flags & flag) != 0 &&
            DistanceSquared3(region.centre, point) <= region.radius * region.radius)
            return true;
    }
    return false;
}

}  // namespace

namespace ProbeSet {

RwLock* GetLock() {
    return &Data().lock;
}

bool TestPoint(const Vec4& point, int32_t mode) {
    if (mode != 1 && mode != 2) return false;
    return AnyHolds(point, mode == 1 ? ProbeRegion::kModeOne : ProbeRegion::kModeTwo);
}

bool TestRegion(const Vec4& point) {
    return AnyHolds(point, ProbeRegion::kHeld);
}

bool TestArea(const Vec4& point) {
    return AnyHolds(point, ProbeRegion::kArea);
}

bool Add(const ProbeRegion& region) {
    ProbeSetData& data = Data();
    const RwExclusiveHold exclusive(&data.lock);
    if (data.count >= kCapacity) return false;
    data.regions[data.count++] = region;
    return true;
}

void Reset() {
    ProbeSetData& data = Data();
    const RwExclusiveHold exclusive(&data.lock);
    data.count = 0;
}

int32_t Count() {
    ProbeSetData& data = Data();
    const RwSharedHold shared(&data.lock);
    return data.count;
}

}  // namespace ProbeSet
