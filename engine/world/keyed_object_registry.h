#pragma once

// Objects of the level filed under 64-bit keys: each is an engine object (so it has an
// object id) with a position, a validity byte and, optionally, the world object attached.

#include <cstdint>

#include "engine/world/entity_targets.h"

class WorldObject;

struct KeyedObject {
    EngineObject object;
    uint64_t key = 0;
    uint8_t valid = 1;
    WorldObject* attached = nullptr;

    static bool IsValid(const KeyedObject* keyed) { return keyed != nullptr && keyed->valid != 0; }
};

namespace KeyedObjectRegistry {

// Files the object under its key (the caller keeps it alive while filed).
void File(KeyedObject* object);
void Remove(uint64_t key);
// The object filed under the key, or null.
KeyedObject* Find(uint64_t key);
void Reset();

}  // namespace KeyedObjectRegistry
