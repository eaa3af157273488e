#pragma once

// The engine's entity-component base that a support object's link components derive from:
// attached to the entity that spawned the support object, and filed in the type registry so
// the engine can build a link by its type id.

#include <cstdint>

#include "engine/core/object_base.h"
#include "engine/world/entity.h"

class LinkComponentBase : public ObjectBase {
public:
    static constexpr uint64_t kTypeHash = 0x177061b8cb0bab24;
    static ClassDescriptor* Descriptor();

    // Binds the link to the entity it serves.
    static void Attach(LinkComponentBase* link, WorldEntity* owner) { link->owner = owner; }

    WorldEntity* owner = nullptr;
};
