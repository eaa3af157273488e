/*
 * Finds world objects by id through one process-wide registry, and reads an object's approach
 * point and its two configured key-value entries.
 */
#include "engine/interaction/world_object.h"

#include "engine/world/id_registry.h"

namespace {

IdRegistry<WorldObject>& TheWorldObjects() {
    static IdRegistry<WorldObject> objects;
    return objects;
}

}  // namespace

Vec4* WorldObject::GetApproachPoint(const WorldObject* object, Vec4* out) {
    *out = object->GetPlacement()->position;
    return out;
}

bool WorldObject::GetValue(const WorldObject* object, uint64_t key, uint64_t* out) {
    for (int32_t i = 0; i < 2; ++i) {
        // The bit is tested first, as an unset entry's key of 0 could match: configured 2 (binary
        // 10) skips entry 0 and compares entry 1 alone.
        if ((object->configured >> i & 1u) == 0 || object->keys[i] != key) continue;
        *out = object->values[i];
        return true;
    }
    return false;
}

void WorldObject::Register(WorldObject* object) {
    TheWorldObjects().Register(object->id, object);
}

void WorldObject::Unregister(const WorldObject* object) {
    TheWorldObjects().Unregister(object->id, object);
}

WorldObject* WorldObject::Find(uint64_t id) {
    return TheWorldObjects().Find(id);
}
