/*
 * Keeps axis-aligned boxes with keyed values in one locked table, lets a visitor see those that
 * hold a point, and reads a value from a box as a bool.
 */
#include "engine/spatial/property_volumes.h"

#include "engine/sync/locked_table.h"

namespace {

LockedTable<PropertyVolume, PropertyVolumes::kCapacity> g_volumes;

// The faces count as inside. A box whose minimum exceeds its maximum on some axis holds nothing.
bool Holds(const PropertyVolume& volume, const Vec4& point) {
    return point.x >= volume.minimum.x && point.x <= volume.maximum.x && point.y >= volume.minimum.y &&
           point.y <= volume.maximum.y && point.z >= volume.minimum.z && point.z <= volume.maximum.z;
}

}  // namespace

// The first entry with the key decides, and any value but 0 reads as true; the fallback is used
// only when the key is absent.
bool PropertyVolume::GetBool(const PropertyVolume* volume, uint64_t key, bool fallback) {
    for (int32_t i = 0; i < volume->propertyCount && i < kPropertyCapacity; ++i)
        if (volume->keys[i] == key) return volume->values[i] != 0;
    return fallback;
}

namespace PropertyVolumes {

bool Add(const PropertyVolume& volume) {
    return g_volumes.Add(volume);
}

// The visitor runs only for volumes that hold the point; for the others the lambda answers false
// without calling it.
bool VisitAt(const Vec4& point, Visitor visit, void* context) {
    return g_volumes.Visit(
        [&](PropertyVolume& volume) { return Holds(volume, point) && visit(context, &volume); });
}

int32_t Count() {
    return g_volumes.Count();
}

void Reset() {
    g_volumes.Clear();
}

}  // namespace PropertyVolumes
