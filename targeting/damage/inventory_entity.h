#pragma once

// Hittable objects that are not characters: world entities with a body type and an inventory
// of their own, which hit damage accepts as a target beside a character. Only their identity
// and the attach call a character's spawn makes are here.

#include <cstdint>

#include "engine/world/entity.h"

class InventoryEntity : public WorldEntity {
public:
    // The class's bit is assigned when it registers; no fixed hash is given for it.
    static constexpr uint64_t kTypeHash = HashTypeName("InventoryEntity");

    InventoryEntity();
    static ClassDescriptor* Descriptor();
    // Null for null or an entity of another class; `CastAny` is the same test.
    static InventoryEntity* Cast(WorldEntity* entity);
    static InventoryEntity* CastAny(WorldEntity* entity) { return Cast(entity); }

    // The engine's attach call: the entity serves the character that shares its id.
    static void AttachCharacter(InventoryEntity* entity, const EntityHandle& character) {
        entity->attachedCharacter = character;
    }

    uint32_t bodyType = 0;
    EntityHandle attachedCharacter;
};

// The inventory entity, other than `self`, whose script id is `scriptId`; null for id 0 or
// when none has it.
InventoryEntity* FindInventoryEntityById(uint64_t scriptId, const WorldEntity* self);
