/*
 * Stores axis-aligned boxes in one shared fixed array and finds the box around a point by a linear
 * scan. Adding, clearing and querying all take the service's mutex, and results are copied out
 * while it is held.
 */
#include "engine/spatial/volume_service.h"

namespace {

bool Holds(const ExposureVolume& volume, const Vec4& p) {
    return p.x >= volume.min.x && p.x <= volume.max.x && p.y >= volume.min.y && p.y <= volume.max.y &&
           p.z >= volume.min.z && p.z <= volume.max.z;
}

}  // namespace

VolumeService* VolumeService::Get() {
    static VolumeService service;
    return &service;
}

bool VolumeService::Add(VolumeService* service, const ExposureVolume& volume) {
    const std::lock_guard guard(service->lock);
    if (service->count >= kCapacity) return false;
    service->volumes[service->count++] = volume;
    return true;
}

void VolumeService::Clear(VolumeService* service) {
    const std::lock_guard guard(service->lock);
    service->count = 0;
}

bool VolumeService::QueryPoint(VolumeService* service, const Vec4& position, float* intensity, Vec4* point,
                               const WorldEntity** source, uint8_t /*flag*/) {
    const std::lock_guard guard(service->lock);
    // Order of adding is the priority: where boxes overlap, the earlier one answers.
    for (int32_t i = 0; i < service->count; ++i) {
        const ExposureVolume& volume = service->volumes[i];
        if (!Holds(volume, position)) continue;
        // Each output is optional, and none is written when no box holds the position.
        if (intensity != nullptr) *intensity = volume.intensity;
        if (point != nullptr) *point = volume.point;
        if (source != nullptr) *source = volume.source;
        return true;
    }
    return false;
}
