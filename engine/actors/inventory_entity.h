#pragma once

// The engine's inventory class: an entity with a body type and items of its own, kept in a
// container of counted entries, with one item entity held in hand. Hit damage accepts one as
// a target beside a character; effect events read its container and its held item.

#include <cstdint>

#include "engine/world/entity.h"

// An item container: its kind, its capacity and how much of each entry is used.
struct ItemContainer {
    static constexpr int32_t kEntryCount = 8;

    uint64_t kind = 0;
    int32_t capacity = 0;
    int32_t currentEntry = 0;
    int32_t usedCounts[kEntryCount] = {};

    // The capacity less the current entry's used count (the capacity when the current entry
    // is outside the container).
    static int32_t RemainingInCurrent(const ItemContainer* container);
};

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

    virtual ItemContainer* GetItemContainer() const { return container; }
    // The live entity of the item held in hand, touched; null for none.
    virtual WorldEntity* GetHeldItemEntity() const { return heldItemEntity.ResolveAndTouch(); }

    uint32_t bodyType = 0;
    EntityHandle attachedCharacter;
    ItemContainer* container = nullptr;  // not owned
    EntityHandle heldItemEntity;
};
