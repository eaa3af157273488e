/*
 * Keeps spheres in parallel arrays of centres and radii, where the slots below count are in use.
 * Points are tested by squared distance, which needs no square root.
 */
#include "engine/world/area_service.h"

bool AreaService::Contains(const AreaService* service, const Vec4& point) {
    for (int32_t i = 0; i < service->count; ++i) {
        const Vec4 d = point - service->centres[i];
        // The surface is outside here: at radius 2, a point 2 away gives 4 < 4, which is false.
        // FindAreaAt takes it as inside.
        if (Dot3(d, d) < service->radii[i] * service->radii[i]) return true;
    }
    return false;
}

bool AreaService::AddBlockedArea(AreaService* service, const Vec4& centre, float radius) {
    if (service->count >= kCapacity) return false;
    service->centres[service->count] = centre;
    service->radii[service->count] = radius;
    ++service->count;
    return true;
}

AreaService* GetAreaService() {
    static AreaService service;
    return &service;
}

int32_t AreaService::FindAreaAt(const AreaService* service, const Vec4& point) {
    // Where areas overlap, the one added first is returned.
    for (int32_t i = 0; i < service->count; ++i) {
        const float dx = point.x - service->centres[i].x, dy = point.y - service->centres[i].y,
                    dz = point.z - service->centres[i].z;
        if (dx * dx + dy * dy + dz * dz <= service->radii[i] * service->radii[i]) return i;
    }
    return -1;
}
