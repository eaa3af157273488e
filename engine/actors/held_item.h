#pragma once

// The item an entity holds (WorldEntity::GetHeldItem points at one): its holder, its
// definition, whether it is shared, its engagement property, its use state, its parts and
// the records it keeps for the entities it is used on.

#include <cstdint>

#include "engine/world/entity.h"

struct HeldItem;
struct ItemAttributeRecord;

// The category an item definition belongs to.
struct ItemCategoryRecord {
    uint8_t kind;
};

// A part of an item; the lane reach is how far it acts, from near to far.
struct ItemPart {
    float laneNear;
    float laneFar;

    static float GetLaneNear(const ItemPart* part) { return part->laneNear; }
    static float GetLaneFar(const ItemPart* part) { return part->laneFar; }
};

// What an item keeps about one entity it is used on.
struct ItemEntityRecord {
    EntityHandle entity;
    uint32_t value;
};

// A character's use of an item now: its phase, and its use record's flags and radius.
struct UseState {
    uint8_t phase = 0;
    uint32_t recordFlags = 0;
    float recordRadius = 0.0f;
    // How fast the use closes in (its reach is recordRadius), and its window: the cosine of the
    // widest angle off its holder's facing from which it may be met (-1: from anywhere).
    float speed = 0.0f;
    float windowCos = -1.0f;

    static int32_t GetPhase(const UseState* state) { return state->phase; }
};

struct HeldItemDefinition {
    static constexpr uint32_t kEngagesWhenUsed = 0x10;  // flags bit 4
    static constexpr uint32_t kUsesThreshold = 0x20;    // flags bit 5
    static constexpr uint8_t kAlwaysEngagedCategory = 19;

    uint32_t flags;
    uint8_t category;
    uint8_t alwaysEngaged;
    uint8_t itemClass = 0;
    const ItemCategoryRecord* categoryRecord = nullptr;
    uint64_t flagWord = 0;  // the definition's 64 flag bits
    // The definition's table of use states; null for an item without one.
    const UseState* useStates = nullptr;
    int32_t useStateCount = 0;
};

// The record of an item's use by its owner: two values and the share factor.
struct ItemUseRecord {
    float first = 1.0f;
    float second = 0.0f;
    float factor = 0.0f;
};

struct HeldItem {
    EntityHandle holder;
    const HeldItemDefinition* definition;
    uint8_t shared;
    uint8_t hasEngagementProperty;  // property 113 present
    uint16_t engagementThreshold;   // IEEE 754 binary16
    EntityHandle user;              // the character the use state belongs to
    float useProgress;
    uint8_t kind;  // the item kind knowledge code reads (4 and above arm the holder)
    static constexpr int32_t kPartCount = 2;
    static constexpr int32_t kEntityRecordCount = 4;
    const ItemPart* parts[kPartCount] = {};
    ItemEntityRecord entityRecords[kEntityRecordCount] = {};
    EntityHandle secondUser;  // a second character using the item with the first
    // Bits 0, 10 (0x400) and 55 of the state word and bit 18 (0x40000) of the owner record's
    // flags keep the item from counting as in use by its users.
    uint64_t stateWord = 0;
    uint32_t ownerRecordFlags = 0;
    uint8_t forced = 0;
    uint8_t carried = 0;                              // set while the item is being carried off
    const ItemAttributeRecord* attributes = nullptr;  // null: the caller's fallback record answers
    uint8_t active = 0;                               // set while the item is drawn, ready for use
    // The priority a timed reaction must not exceed to interrupt the item's holder.
    uint64_t reactionPriority = UINT64_MAX;
    // The key the engine gives the item (what events name it by); 0 for none.
    uint64_t itemKey = 0;
    // The kind of the use record the item keeps for its holder; -1 when it keeps none.
    int32_t useRecordKind = -1;
    // How many the holder holds as this one item (a stack).
    uint8_t count = 1;

    // The use state of `user` (present while hasUseState is set) and the item's properties.
    uint8_t hasUseState = 0;
    UseState useState;
    static constexpr int32_t kMaxProperties = 4;
    int32_t properties[kMaxProperties] = {};
    int32_t propertyCount = 0;
    // Properties that carry a value: a half float reads as the value's first lane, a vector
    // property is the whole value; `key` selects among several values of one code (0: unkeyed).
    struct PropertyValue {
        int32_t code = 0;
        uint64_t key = 0;
        Vec4 value{};
    };
    PropertyValue values[kMaxProperties] = {};
    int32_t valueCount = 0;

    // The entity the item belongs to (not always its holder), its use record and the last
    // release: its code and reason.
    EntityHandle owner;
    uint8_t hasUseRecord = 0;
    ItemUseRecord useRecord;
    int32_t releaseCode = 0;
    uint64_t releaseReason = 0;

    static constexpr uint64_t kInUseState = 0x400;
    static constexpr uint64_t kBlockingStateBits = 0x400 | 0x1 | (uint64_t{1} << 55);
    static constexpr uint32_t kBlockingOwnerFlag = 0x40000;

    // The live entity that holds the item, else null.
    static WorldEntity* GetHolder(const HeldItem* item) { return item->holder.Resolve(); }
    static WorldEntity* GetUserA(const HeldItem* item) { return item->user.Resolve(); }
    static WorldEntity* GetUserB(const HeldItem* item) { return item->secondUser.Resolve(); }
    // Whether `entity` (not null) is one of the item's two users.
    static bool NamesUser(const HeldItem* item, const WorldEntity* entity) {
        return entity != nullptr && (GetUserA(item) == entity || GetUserB(item) == entity);
    }

    static bool IsShared(const HeldItem* item) { return item->shared != 0; }
    static uint64_t GetPriority(const HeldItem* item) { return item->reactionPriority; }
    // The engine forces the item's use on its two users.
    static bool IsForced(const HeldItem* item) { return item->forced != 0; }
    static bool IsActive(const HeldItem* item) { return item->active != 0; }
    // Bit 10 of the state word: the item is being used now.
    static bool IsInUse(const HeldItem* item) { return (item->stateWord & kInUseState) != 0; }
    // The item's use progress for `character`, or false when it has no use state for it.
    static bool GetUseProgress(const HeldItem* item, const WorldEntity* character, float* progress);
    // The entity that holds the item, or null once it is gone.
    static WorldEntity* GetCarrier(const HeldItem* item) { return item->holder.Resolve(); }
    static const HeldItemDefinition* GetDescriptor(const HeldItem* item) { return item->definition; }
    // Part `index`, or null when the item has none there.
    static const ItemPart* GetPart(const HeldItem* item, int32_t index);
    // The item's use state for the character, or null when it has none for it.
    static const UseState* GetUseState(const HeldItem* item, const WorldEntity* character) {
        return item->hasUseState != 0 && character != nullptr && GetUserA(item) == character ? &item->useState
                                                                                             : nullptr;
    }
    // Whether the item has the property (the key names the property table; one table here).
    static bool FindProperty(const HeldItem* item, int32_t code, uint64_t key);
    // The value of property `code` under `key`; false, and *out untouched, when the item has
    // none (a null item has none).
    static bool FindPropertyValue(const HeldItem* item, int32_t code, uint64_t key, Vec4* out);
    // A property value as the reach vector it stands for.
    static Vec4 PropertyToVector(const Vec4& value) { return Vec4{value.x, value.y, value.z, 0.0f}; }
    // The live entity the item belongs to, else null.
    static WorldEntity* GetOwner(const HeldItem* item) { return item->owner.Resolve(); }
    static const HeldItemDefinition* GetDefinition(const HeldItem* item) { return item->definition; }
    // The use record the item keeps for `owner` when that is its owner; null otherwise.
    static const ItemUseRecord* GetUseRecord(const HeldItem* item, const WorldEntity* owner) {
        return item->hasUseRecord != 0 && owner != nullptr && GetOwner(item) == owner ? &item->useRecord
                                                                                      : nullptr;
    }
    static float GetUseFactor(const ItemUseRecord* record) { return record->factor; }
    // The character lets go of the item: it is no longer its holder; the code and reason stay
    // with the item. The text is the developer's line of the release.
    static void Release(HeldItem* item, const WorldEntity* character, int32_t code, uint64_t reason,
                        const char* text);
    // The record the item keeps for `entity`, or null (null too for a null entity).
    static const ItemEntityRecord* GetRecordFor(const HeldItem* item, const WorldEntity* entity);
};

namespace HeldItems {
// The engine's handling of an entity whose held item went missing: it is counted, for the
// entity's owner to restore.
void HandleMissingItem(const WorldEntity* entity);
int64_t MissingItemsHandled();
void ResetMissingItems();
}  // namespace HeldItems

// A binary16 value widened to float: normal values, zeros, infinities and NaNs as IEEE 754
// reads them; a subnormal half reads as 2^-15 x (1 + mantissa / 1024).
float HalfToFloat(uint16_t half);
