#pragma once

// Objects placed in the scene from level data that scripts name by their 64-bit id: each has
// a world transform. The owner files a placed object under its id while it exists.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/object_records.h"
#include "engine/world/transform.h"

class PlacedObject {
public:
    PlacedObject() { Transform::InitIdentity(&worldTransform); }
    virtual ~PlacedObject() = default;
    PlacedObject(const PlacedObject&) = delete;
    PlacedObject& operator=(const PlacedObject&) = delete;

    uint64_t id = 0;
    uint8_t flags = 0;
    uint8_t flags2 = 0;
    EntityHandle spawned;  // the entity the object spawned, if any
    Transform worldTransform;
    const ObjectPropertyTable* properties = nullptr;  // its configured values, when it has any

    // Files the object under its id for scripts (replacing what was filed there), or takes it
    // out again; Find gives the object filed under the id, or null.
    static void Register(PlacedObject* object);
    static void Unregister(const PlacedObject* object);
    static PlacedObject* Find(uint64_t id);
    // The filed object whose spawned entity is `entity` (its placement record), or null.
    static PlacedObject* FindSpawnerOf(const WorldEntity* entity);
    // The exclusion anchor the object's configured value under `key` names: the position of
    // the definition store's locator of that name. False without the value or the locator.
    static bool FindExclusionAnchor(const PlacedObject* object, uint64_t key, Vec4* out);
};
