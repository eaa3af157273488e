#pragma once

// The engine's alignment class: entities whose surface effects turn with the entity's own frame
// rather than the event's.

#include <cstdint>

#include "engine/world/entity.h"

class AlignedEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = HashTypeName("AlignedEntity");

    AlignedEntity();
    static ClassDescriptor* Descriptor();
    // The entity as an aligned entity, or null (null in, null out).
    static AlignedEntity* Cast(WorldEntity* entity);
};
