#pragma once

// The engine side of a usable item: the request a use hands it, the sink that sees each
// request first, and the component that performs it, with the item's trigger. A performed
// hit is handed to the delivery the game registers, which tells the struck entity. The
// stand-in keeps what it received so callers and tests can read it; a component is found by
// the entity of its item. The component also says what loot the item came from.

#include <cstdint>

#include "engine/interaction/item_trigger.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ItemActionRequest {
    Vec4 aimPoint{};
    uint8_t hasAimPoint = 0;
    uint64_t reserved0 = 0;
    EntityHandle shooter;
    EntityHandle target;
    int32_t amount = 0;
    int32_t amountB = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    Vec4 hitValue{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t reserved3 = 0;
    int32_t flagWord = 0;
    uint8_t flags0 = 0;
    uint8_t flags1 = 0;
    uint8_t flags2 = 0;
    int32_t reserved4 = 0;
    uint8_t hasTransform = 0;
    Transform hitTransform{};
    EntityHandle hitEntity;
    uint64_t hitPointKey = 0x48372f989dc9d75a;
    int32_t reserved5 = 0;
    int32_t reserved6 = 0;
    uint64_t reserved7 = 0;
    uint64_t reserved8 = 0;
    Vec4 constVector{0.0f, 0.0f, 0.0f, 1.0f};
    uint64_t option = 0;
    uint64_t overrideKey = 0;

    static constexpr uint8_t kCritical = 0x01;  // flags0
    static constexpr uint8_t kMissRoll = 0x02;
    static constexpr uint8_t kOverrideBit8 = 0x04;
    static constexpr uint8_t kHit = 0x08;
    static constexpr uint8_t kShownMiss = 0x10;
    static constexpr uint8_t kFlaggedAction = 0x02;  // flags1
    static constexpr uint8_t kSpawnFlagOne = 0x10;
    static constexpr uint8_t kSecondary = 0x01;     // flags2
    static constexpr int32_t kCriticalWord = 0x10;  // flagWord
};

// Sees every request before the item performs it; keeps the last ones it saw.
class ActionSink {
public:
    static constexpr int32_t kKept = 8;

    void Submit(const ItemActionRequest& request);
    // The nth request back (0: the newest); null past what it kept.
    const ItemActionRequest* GetRecent(int32_t back) const;

    int64_t submitted = 0;
    int64_t lastSequence = 0;  // the order among every sink and component call
    ItemActionRequest kept[kKept];
};

// The item's use timing; its socket flag places hits on the target's sockets.
struct ItemCooldownRecord {
    float cooldown = 0.0f;  // seconds between uses
    uint8_t socketFlag = 0;
};

class ItemComponent {
public:
    // Tells the struck entity of a performed hit; the game registers it at start-up. Returns
    // the delivery it replaces.
    using HitDelivery = void (*)(const ItemComponent* component, const ItemActionRequest* request);
    static HitDelivery SetHitDelivery(HitDelivery delivery);

    // Performs the use the request describes: a hit (flags0 kHit) on a live target or hit
    // entity goes to the hit delivery.
    static void PerformAction(ItemComponent* component, const ItemActionRequest* request);
    static ActionSink* GetActionSink(ItemComponent* component) { return &component->sink; }
    // The item's use as its holder starts it: counted, with the mode and slot it was given.
    static void Use(ItemComponent* component, int32_t mode, int32_t slot) {
        ++component->uses;
        component->lastUseMode = mode;
        component->lastUseSlot = slot;
    }
    // Binds the component to the item's entity (null unbinds it); false when the table is full.
    static bool Attach(const WorldEntity* item, ItemComponent* component);
    static void ResetAttachmentsForTests();
    // The item's override operation (on) or its normal one (off), with its two values.
    static void SetOverride(ItemComponent* component, bool on, int32_t a, int32_t b) {
        component->overridden = on ? 1 : 0;
        component->overrideValues[0] = a;
        component->overrideValues[1] = b;
    }

    static bool IsLootOf(const ItemComponent* component, uint64_t lootId) {
        return lootId != 0 && component->lootOf == lootId;
    }
    static void SetDropValue(ItemComponent* component, int32_t value) { component->dropValue = value; }

    uint64_t itemId = 0;
    uint64_t lootOf = 0;  // the loot definition it was handed out from; 0 none
    int32_t dropValue = 0;
    // The definition the item's hits name (0: none), and the hits handed on.
    uint64_t hitDefinition = 0;
    int64_t hitsDelivered = 0;
    ItemTrigger trigger;
    ActionSink sink;
    uint8_t overridden = 0;
    int32_t overrideValues[2] = {};
    const ItemCooldownRecord* cooldownRecord = nullptr;  // not owned; may be null
    int64_t performed = 0;
    int64_t uses = 0;
    int32_t lastUseMode = 0;
    int32_t lastUseSlot = 0;
    int64_t lastSequence = 0;
    ItemActionRequest lastPerformed;
};

namespace Item {
inline const ItemCooldownRecord* GetCooldownRecord(const ItemComponent* component) {
    return component != nullptr ? component->cooldownRecord : nullptr;
}
}  // namespace Item

namespace Entity {
// The item component of an item entity, else the one bound to the entity, or null.
ItemComponent* GetItemComponent(const WorldEntity* item);
}  // namespace Entity
