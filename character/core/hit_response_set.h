#pragma once

// The character's hit responses: the engine's table of entries (one per body zone or kind of
// hit, each with a value that only falls) and what the game adds on top of it: which effects
// a hit plays, which model parts come off as loose pieces, which carried items are thrown
// off, and the messages and events that go out. The hit processing calls Apply with the
// character's level before and after the hit; the message handler applies entries by
// category.

#include <cstdint>

#include "engine/bodies/hit_response_base.h"
#include "engine/world/transform.h"

class Character;
class EventMessage;
class WorldEntity;
class InventoryItem;
struct HitData;
struct HitResult;
struct PieceCandidate;

// The name under which the piece-definition table is registered.
constexpr uint64_t kPieceDefinitionTableName = 0x6d4ff7e148b34b01;
// The key of a candidate's value that names its piece definition.
constexpr uint64_t kPieceDefinitionKey = 0x62fcac07c0ee70e6;
// The definition type id of a notifying entry, and the special piece category.
constexpr uint64_t kNotifyingEntryType = 0x437b8ff7e44abc44;
constexpr uint64_t kSpecialCategory = 0xd7f172c4c458b4d7;

struct PieceDefinition {
    static constexpr uint8_t kNotForImpacts = 0x01;  // never for kind-1 hits
    static constexpr uint8_t kLowLevelOnly = 0x02;   // only below the low-level limit

    uint64_t category;
    uint64_t hitEffect;
    uint64_t hitAttachedEffect;
    uint64_t detachEffect;
    uint64_t detachAttachedEffect;
    float maxDistance;  // parts only; negative: any distance
    uint8_t pieceFlags;
};

// The registered table: names sorted as unsigned numbers, each with its record.
struct PieceDefinitionTable {
    int32_t count;
    const uint64_t* names;
    const PieceDefinition* const* records;
};

// The definition registered under the name; null for name 0, a miss or no table.
const PieceDefinition* LookupPieceDefinition(uint64_t name);

// A gathered candidate and its distance from the hit point.
struct PieceCandidatePair {
    const PieceCandidate* candidate;
    float distance;
};

// The working copy of a hit the amount computation reads: the event's hit block and the
// values beside it, with the flags the kind sets.
struct HitWorkingCopy;

class HitResponseSet : public HitResponseBase {
public:
    static constexpr int32_t kCandidateCapacity = 32;
    static constexpr float kCatchAllStartValue = 0.1f;
    static constexpr float kLowLevelLimit = 25.0f;
    static constexpr float kRadiusFactor = 0.5f;

    HitResponseSet() = default;
    HitResponseSet(const HitResponseSet&) = delete;
    HitResponseSet& operator=(const HitResponseSet&) = delete;

    // A new empty set from the current heap, or null.
    static HitResponseSet* Create();
    static void Release(HitResponseSet* set);

    // ---- the table operations ----
    // The base fill, then every catch-all entry starts at kCatchAllStartValue.
    void Init(const HitThresholdRecord* record) override;
    virtual float ComputeHitAmount(Character* character, const HitWorkingCopy* data, HitResult* result);
    virtual float ComputeHitAmountArea(Character* character, const HitWorkingCopy* data, HitResult* result);
    // Notes in the result the entries of the zones the hit touched; `responded` when one of
    // them still had a value.
    virtual void NotifyHit(Character* character, const EventMessage* event, HitResult* result);
    virtual void ApplyToEntry(WorldEntity* entity, const EventMessage* event, int32_t index, bool withEffects,
                              bool allowLight);
    virtual bool IsClassEntry(const HitResponseEntry* entry) const;

    // ---- the game's operations ----
    static bool Apply(HitResponseSet* set, Character* character, const EventMessage* event, float before,
                      float after);
    // The other set's entries, copied into a block of the current zone scope. Without the
    // block the set is left empty and the failure is reported; the caller goes on.
    static void CopyFrom(HitResponseSet* set, const HitResponseSet* other);
    static bool IsOtherEntry(const HitResponseSet* set, const HitResponseEntry* entry);
    static bool AnyActive(const HitResponseSet* set);
    static bool AnyPieceActive(const HitResponseSet* set);
    // What the behaviour modules read: whether some response is active, and the set's level,
    // the number of entries that still respond (0 without a set).
    static bool IsActive(const HitResponseSet* set) { return AnyActive(set); }
    static int32_t GetLevel(const HitResponseSet* set);
    static void PlayEntryEffects(HitResponseSet* set, WorldEntity* entity, const EventMessage* event,
                                 int32_t index, bool withEffects);
    static void ApplyCategoryNotify(HitResponseSet* set, Character* character);
    static void ApplyAllWithValue(HitResponseSet* set, Character* character, bool withEffects);
    static void ApplySpecialCategory(HitResponseSet* set, Character* character, bool withEffects);
    static void ApplyActiveClass(HitResponseSet* set, Character* character, bool withEffects);
    // At most kCandidateCapacity pairs: with an event the nearest, in distance order; without
    // one the first in the kind's list order. Returns how many were written.
    static int32_t GatherParts(const HitResponseSet* set, const Character* character,
                               const EventMessage* event, uint64_t category, PieceCandidatePair* buffer);
    static int32_t GatherItems(const HitResponseSet* set, const Character* character,
                               const EventMessage* event, uint64_t category, PieceCandidatePair* buffer);
    static bool DetachPart(HitResponseSet* set, Character* character, const EventMessage* event,
                           uint64_t part, uint64_t effect, uint64_t attachedEffect);
    static bool ThrowOffItem(HitResponseSet* set, Character* character, const EventMessage* event,
                             InventoryItem* item, uint64_t effect, uint64_t attachedEffect);
    static bool ThrowOffItemAndDropSpare(HitResponseSet* set, Character* character, const EventMessage* event,
                                         InventoryItem* item, uint64_t effect, uint64_t attachedEffect);
    static bool HidePartWithEffects(HitResponseSet* set, Character* character, const EventMessage* event,
                                    uint64_t part, uint64_t effect, uint64_t attachedEffect);
    static bool RemoveItemWithEffect(HitResponseSet* set, Character* character, InventoryItem* item,
                                     uint64_t effect);
    static void EffectAndPartValue(HitResponseSet* set, Character* character, const Transform& at,
                                   uint64_t part, uint64_t effect, float value);
    static WorldEntity* SpawnEffectAt(HitResponseSet* set, const WorldEntity* entity, uint64_t effect,
                                      const Transform& at);
    static WorldEntity* SpawnAttachedEffect(HitResponseSet* set, const WorldEntity* entity, uint64_t effect,
                                            uint64_t bone, const Transform& at);
    static uint32_t GetEntryDebugColour(const HitResponseSet* set, const Character* character,
                                        const HitResponseEntry* entry);

    // The last item thrown off: its name, the push and the spin it was released with.
    struct ThrowRecord {
        uint64_t item;
        Vec4 push;
        Vec4 spin;
    };
    ThrowRecord lastThrow{};
    uint32_t throwCount = 0;
};
