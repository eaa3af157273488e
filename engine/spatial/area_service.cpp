/*
 * Stores blocked spheres in parallel arrays, where one index names an area's centre, radius and
 * speed factor, and answers point queries by a scan from index 0.
 */
#include "engine/spatial/area_service.h"

bool AreaService::Contains(const AreaService* service, const Vec4& point) {
    for (int32_t i = 0; i < service->count; ++i) {
        const Vec4 d = point - service->centres[i];
        // At exactly the radius this is false, while FindAreaAt and GetSpeedFactor take the border
        // as inside.
        if (Dot3(d, d) < service->radii[i] * service->radii[i]) return true;
    }
    return false;
}

bool AreaService::AddBlockedArea(AreaService* service, const Vec4& centre, float radius) {
    if (service->count >= kCapacity) return false;
    service->centres[service->count] = centre;
    service->radii[service->count] = radius;
    // Must be set here: Reset only zeroes the count, so the slot may still hold an older area's
    // factor.
    service->speedFactors[service->count] = 1.0f;
    ++service->count;
    return true;
}

AreaService* GetAreaService() {
    static AreaService service;
    return &service;
}

int32_t AreaService::FindAreaAt(const AreaService* service, const Vec4& point) {
    for (int32_t i = 0; i < service->count; ++i) {
        const float dx = point.x - service->centres[i].x, dy = point.y - service->centres[i].y,
                    dz = point.z - service->centres[i].z;
        if (dx * dx + dy * dy + dz * dz <= service->radii[i] * service->radii[i]) return i;
    }
    return -1;
}

float AreaService::GetSpeedFactor(const AreaService* service, const Vec4& point) {
    // Starting at 1 caps the result; overlapping areas of 0.5 and 0.25 give 0.25.
    float factor = 1.0f;
    for (int32_t i = 0; i < service->count; ++i)
        if (DistanceSquared3(point, service->centres[i]) <= service->radii[i] * service->radii[i] &&
            service->speedFactors[i] < factor)
            factor = service->speedFactors[i];
    return factor;
}

void AreaService::SetSpeedFactor(AreaService* service, int32_t area, float factor) {
    // The -1 of a FindAreaAt that found nothing is ignored here.
    if (area >= 0 && area < service->count) service->speedFactors[area] = factor;
}
