#pragma once

// Items out in the world or carried, and the containers loot is left in. An item entity carries
// its item's id, kind, state, cooldown and uses beside its object part (placed, held, bound,
// released) and its item component (its use, its trigger, the loot it came from, its drop
// value); a request makes one where it says. A loot container keeps what the defeated character left it.

#include <cstdint>

#include "engine/bodies/physics_proxy.h"
#include "engine/interaction/item_component.h"
#include "engine/interaction/item_object.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class ItemEntity;

// An item's proxy in physics: a carried item's collisions count as its carrier's.
struct ItemPhysicsProxy : PhysicsProxy {
    uint64_t ownerId = 0;  // the entity whose collisions these count as (0: the item's own)
};

// What an item request says of the item to make: two default values, its preset, type, count,
// slot, owner, id, attach key and value, its flag byte, and where it is made.
struct ObjectRequest {
    // The flag byte a request takes when its maker copies the process's default.
    static inline uint8_t defaultFlags = 0;

    Vec4 defaults[2];
    uint64_t preset = 0;
    uint64_t type = 0;
    int32_t count = 0;
    int32_t slot = -1;
    EntityHandle owner;
    uint64_t itemId = 0;
    uint64_t attachKey = 0;
    uint64_t value = 0;
    uint8_t flags = 0;
    Transform transform;

    // The item entity the request describes, or null when it could not be made.
    static ItemEntity* Make(const ObjectRequest* request);
};

// What an item entity drives beside itself (a light, a sound, a rope): the engine resets it when
// the item's holder ends. It keeps the last reset's two values and how many it took.
struct ItemLinkedObject {
    int32_t lastReset[2] = {-1, -1};
    uint32_t resets = 0;

    static void Reset(ItemLinkedObject* object, int32_t a, int32_t b) {
        object->lastReset[0] = a;
        object->lastReset[1] = b;
        ++object->resets;
    }
};

class ItemEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0x5b1e6f2d3a9c0471;

    ItemEntity();
    static ClassDescriptor* Descriptor();
    static ItemEntity* Cast(WorldEntity* entity);
    // A new item entity of the id at the transform (marked an item), or null.
    static ItemEntity* Spawn(uint64_t itemId, const Transform& transform);
    // The entity of an item a holder carries: made with the item, held by the holder (an empty
    // handle for none), freed by Entity::Destroy; null when memory ran out.
    static ItemEntity* MakeCarried(uint64_t itemId, const EntityHandle& holder);
    // The item entities released into the world so far, and made by requests.
    static int32_t ReleasedCount();
    static int32_t MadeCount();
    static void ResetCounts();

    void HandleMessage(NamedMessage* message) override;

    int32_t kind = 0;
    int32_t state = 0;
    float cooldown = 0.0f;
    uint32_t uses = 0;
    uint64_t requestType = 0;
    EntityHandle requestOwner;
    uint64_t requestValue = 0;
    uint8_t requestFlags = 0;
    void* ownerLink = nullptr;
    ItemLinkedObject* linkedObject = nullptr;  // not owned
    ItemObject object;
    ItemComponent component;
    // The last message the item was sent and how many it took.
    uint64_t lastMessage = 0;
    int32_t messages = 0;
    // How it last left a hand: the hand code and the reason's name hash (-1 and 0 before).
    int32_t releaseCode = -1;
    uint64_t releaseReason = 0;
    // Whether the item takes part in physics, and its proxy there.
    uint8_t physicsActive = 0;
    ItemPhysicsProxy physicsProxy;
};

// An item fixed where it stands (a lever, a valve): it keeps the state its own use gives it, so
// the events of a character's animation leave it as it is.
class FixedItemEntity : public ItemEntity {
public:
    static constexpr uint64_t kTypeHash = 0x8c27d40e6b3f15a9;

    FixedItemEntity();
    static ClassDescriptor* Descriptor();
};

namespace Item {
// The item entity's state code; 0 for null and for an entity that is no item entity.
int32_t GetState(const WorldEntity* item);
}  // namespace Item

// Lets the item go from the owner's hand with the hand code and the reason: an item entity
// that the owner holds is released into the world; anything else stays as it is.
void ReleaseItemFromHand(WorldEntity* item, const WorldEntity* owner, int32_t handCode, uint64_t reason);

// The owner link a released item or a container takes from the character that let it go.
void SetOwnerLink(WorldEntity* entity, void* link);

// A container spawned in place of the loot a character carried.
class LootContainerEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0x39d20cc705b86152;
    static constexpr int32_t kElements = 2;

    // What the container is told of its loot.
    struct Payload {
        uint64_t tags[2];
        uint64_t lootId;
        uint64_t lootValue;
        uint64_t nameId;
        const void* ownerObject;
        uint8_t team;
    };

    LootContainerEntity();
    static ClassDescriptor* Descriptor();
    static LootContainerEntity* Cast(WorldEntity* entity);

    uint64_t secondId = 0;
    Payload payload{};
    void* ownerLink = nullptr;
    int32_t bodyMode = 0;
    uint8_t elementsEnabled[kElements] = {};
};
