#include "engine/spatial/probe_set.h"

#include <cmath>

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

bool AnyRegionHolds(const ProbeSetData& data, const Vec4& point) {
    for (int32_t i = 0; i < data.count; ++i) {
        const ProbeRegion& region = data.regions[i];
        if (DistanceSquared3(region.centre, point) <= region.radius * region.radius) return true;
    }
    return false;
}

// The point of the segment from a to b nearest c.
Vec4 NearestOnSegment(const Vec4& a, const Vec4& b, const Vec4& c) {
    const Vec4 ab = b - a;
    const float span = Dot3(ab, ab);
    if (span <= 0.0f) return a;
    const float t = Dot3(c - a, ab) / span;
    return a + ab * (t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t);
}

// The stride ClearLength measures a path in.
constexpr float kPathStep = 0.1f;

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

bool TestLine(const Vec4& a, const Vec4& b) {
    ProbeSetData& data = Data();
    const RwSharedHold shared(&data.lock);
    for (int32_t i = 0; i < data.count; ++i) {
        const ProbeRegion& region = data.regions[i];
        if (DistanceSquared3(region.centre, NearestOnSegment(a, b, region.centre)) <=
            region.radius * region.radius)
            return true;
    }
    return false;
}

float ClearLength(const Vec4* points, int32_t count, float length) {
    ProbeSetData& data = Data();
    const RwSharedHold shared(&data.lock);
    float inside = 0.0f;
    float walked = 0.0f;
    for (int32_t i = 1; i < count && walked < length; ++i) {
        const Vec4 a = points[i - 1];
        const Vec4 ab = points[i] - a;
        const float segment = Length3(ab);
        // Each stride counts by its middle point, up to the length asked for.
        for (float t = 0.0f; t < segment && walked < length; t += kPathStep) {
            const float stride = std::fmin(std::fmin(kPathStep, segment - t), length - walked);
            if (AnyRegionHolds(data, a + ab * ((t + stride * 0.5f) / segment))) inside += stride;
            walked += stride;
        }
    }
    return inside;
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
