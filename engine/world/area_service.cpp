#include "engine/world/area_service.h"

bool AreaService::Contains(const AreaService* service, const Vec4& point) {
    for (int32_t i = 0; i < service->count; ++i) {
        const Vec4 d = point - service->centres[i];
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
