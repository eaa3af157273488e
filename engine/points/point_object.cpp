/*
 * Copies objects into a fixed array and finds them by linear search, the first one added winning
 * when an id repeats.
 */
#include "engine/points/point_object.h"

namespace {

PointObject g_objects[PointObjects::kCapacity];
int32_t g_count = 0;

}  // namespace

Vec4 PointObject::Facing(const PointObject* object) {
    return Transform::Rotate(&object->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}

bool PointObjects::Add(const PointObject& object) {
    if (object.id == 0 || g_count >= kCapacity) return false;
    g_objects[g_count++] = object;
    return true;
}

const PointObject* PointObjects::Find(uint64_t id) {
    if (id == 0) return nullptr;
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_objects[i].id == id) return &g_objects[i];
    }
    return nullptr;
}

void PointObjects::Reset() {
    // Pointers from Find still point into the array, where later adds overwrite them.
    g_count = 0;
}
