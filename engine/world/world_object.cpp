/*
 * Files world objects by id and keeps two key-value slots in each object. Bit i of configured
 * marks slot i as used, so lookups go by the bit and a key or value of 0 is an ordinary entry.
 */
#include "engine/world/world_object.h"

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
        if ((object->configured >> i & 1u) == 0 || object->keys[i] != key) continue;
        *out = object->values[i];
        return true;
    }
    return false;
}

bool WorldObject::SetValue(WorldObject* object, uint64_t key, uint64_t value) {
    int32_t free = -1;
    for (int32_t i = 0; i < 2; ++i) {
        const bool set = (object->configured >> i & 1u) != 0;
        // A match replaces an empty slot picked earlier: with slot 0 unset and slot 1 holding the
        // key, free goes from 0 to 1, so the key is not stored twice.
        if (set && object->keys[i] == key) free = i;
        if (!set && free < 0) free = i;
    }
    if (free < 0) return false;
    object->keys[free] = key;
    object->values[free] = value;
    object->configured = static_cast<uint8_t>(object->configured | 1u << free);
    return true;
}

// The id must stay the same until Unregister, which reads it afresh from the object.
void WorldObject::Register(WorldObject* object) {
    TheWorldObjects().Register(object->id, object);
}

void WorldObject::Unregister(const WorldObject* object) {
    TheWorldObjects().Unregister(object->id, object);
}

WorldObject* WorldObject::Find(uint64_t id) {
    return TheWorldObjects().Find(id);
}
