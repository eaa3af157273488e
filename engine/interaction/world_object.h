#pragma once

// Objects of the world that characters use or move to (seats, doors, cover): a kind word, a
// placement transform, a partner and placement operations. Scripts name them by 64-bit id;
// the owner files an object under its id while it exists.

#include <cstdint>

#include "engine/world/transform.h"

class WorldObject {
public:
    WorldObject() {
        Transform::InitIdentity(&transform);
        Transform::InitIdentity(&placement);
    }
    virtual ~WorldObject() = default;
    WorldObject(const WorldObject&) = delete;
    WorldObject& operator=(const WorldObject&) = delete;

    virtual const char* GetDebugName() const { return "world object"; }
    // The object paired with this one (the other end of a door, the next seat), or null.
    virtual WorldObject* GetPartner() const { return nullptr; }
    // Where a user stands to use the object.
    virtual const Transform* GetPlacement() const { return &placement; }
    // The point a mover heads for: the placement's position.
    static Vec4* GetApproachPoint(const WorldObject* object, Vec4* out);

    // The object's own place in the world.
    static const Transform* GetTransform(const WorldObject* object) { return &object->transform; }
    // The value level data configured on the object under the name hash; false when none is.
    static bool GetValue(const WorldObject* object, uint64_t key, uint64_t* out);

    uint64_t id = 0;
    int32_t kind = 0;
    Transform transform;
    Transform placement;
    uint64_t defaultSource = 0;  // the source word a reference point takes when none is configured
    // Configured values by name hash; bit i of `configured` says entry i is set.
    uint64_t keys[2] = {};
    uint64_t values[2] = {};
    uint8_t configured = 0;

    static void Register(WorldObject* object);
    static void Unregister(const WorldObject* object);
    static WorldObject* Find(uint64_t id);
};
