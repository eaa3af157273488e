#pragma once

// The marker entities a surface action may be taken at: each lies at a point, faces along the
// vector between its two stored points (turned by its rotation) unless it marks no direction,
// and says which characters may use it. The gather is a plain walk of the filed markers.

#include <cstdint>

#include "engine/world/transform.h"

struct SurfaceMarker {
    static constexpr uint32_t kDisabled = 0x01;     // flags bit 0
    static constexpr uint32_t kNoDirection = 0x02;  // classMask bit 1
    static constexpr uint32_t kReserved = 0x08;     // flags bit 3

    Vec4 position{};
    int32_t category = 2;
    uint32_t flags = 0;
    uint32_t classMask = 0;
    Vec4 pointA{};
    Vec4 pointB{};
    Quat rotation{};
    uint8_t twoSided = 0;
};

namespace SurfaceMarkers {

constexpr int32_t kCapacity = 256;

// Files a copy; false when full.
bool Add(const SurfaceMarker& marker);
void Clear();
// Up to `capacity` markers of the category within the radius of the centre, in filing order.
int32_t Gather(const Vec4& centre, float radius, int32_t category, const SurfaceMarker** out,
               int32_t capacity);

}  // namespace SurfaceMarkers
