#include "engine/spatial/property_volumes.h"

#include <mutex>

namespace {

std::mutex g_lock;
PropertyVolume g_volumes[PropertyVolumes::kCapacity];
int32_t g_count = 0;

bool Holds(const PropertyVolume& volume, const Vec4& point) {
    return point.x >= volume.minimum.x && point.x <= volume.maximum.x && point.y >= volume.minimum.y &&
           point.y <= volume.maximum.y && point.z >= volume.minimum.z && point.z <= volume.maximum.z;
}

}  // namespace

bool PropertyVolume::GetBool(const PropertyVolume* volume, uint64_t key, bool fallback) {
    for (int32_t i = 0; i < volume->propertyCount && i < kPropertyCapacity; ++i)
        if (volume->keys[i] == key) return volume->values[i] != 0;
    return fallback;
}

namespace PropertyVolumes {

bool Add(const PropertyVolume& volume) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_count == kCapacity) return false;
    g_volumes[g_count++] = volume;
    return true;
}

bool VisitAt(const Vec4& point, Visitor visit, void* context) {
    std::lock_guard<std::mutex> guard(g_lock);
    for (int32_t i = 0; i < g_count; ++i)
        if (Holds(g_volumes[i], point) && visit(context, &g_volumes[i])) return true;
    return false;
}

int32_t Count() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_count;
}

void Reset() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_count = 0;
}

}  // namespace PropertyVolumes
