#pragma once

// Objects made by type for an owner: each type hash names a kind registered at start-up, and
// CreateObjectByType makes one of that kind linked to its owner and parent. Its maker releases it.

#include <cstdint>

#include "engine/world/entity.h"

struct ResourceDescriptor;

struct CreatedObject {
    uint64_t type;
    const void* owner;
    const void* parent;
    uint64_t resource;  // what the descriptor named, 0 without one
    uint64_t scriptId;
    uint64_t storedId[2];

    // Releases the object; null does nothing.
    static void Release(CreatedObject* object);
};

namespace CreatedObjects {
// Registers the kind of the type; true so a static initialiser can keep the call.
bool RegisterKind(uint64_t type);
bool IsKnown(uint64_t type);
// Objects alive now.
int32_t LiveCount();
}  // namespace CreatedObjects

// A new object of the kind registered for the type, linked to the owner and the parent (either
// may be null) and naming the descriptor's resource; null when the type is unknown or memory
// ran out.
CreatedObject* CreateObjectByType(const void* owner, uint64_t type, const void* parent,
                                  const ResourceDescriptor* descriptor = nullptr);
