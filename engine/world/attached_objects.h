#pragma once

// The objects an entity has attached to itself, each as a record of the item key it is
// attached as and the object; the entity keeps its own copies in the order they came.

#include <cstdint>

class WorldEntity;

struct AttachRecord {
    uint64_t key = 0;
    void* object = nullptr;  // not owned
    uint8_t replicated = 0;  // set when a networked session copies the object to its peers
};

struct AttachedObjectList {
    static constexpr int32_t kCapacity = 16;
    int32_t count = 0;
    AttachRecord records[kCapacity];
};

// The entity's record under the key, or null.
const AttachRecord* FindAttachedObject(const WorldEntity* entity, uint64_t key);
int32_t CountAttachedObjects(const WorldEntity* entity);
