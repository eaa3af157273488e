/*
 * Turns hits into lost pieces: a response entry runs out, and the body parts and carried items of
 * its category come off the character. Apply reads a hit's values before and after, picks one
 * entry and spends a budget of pieces on it, items first and then parts. ApplyToEntry empties one
 * entry outright and drops its whole category. Both draw on GatherParts and GatherItems, which
 * rank candidates by distance to the hit, and end in DetachPart or ThrowOffItem. An entry's value
 * above 0 means it still holds, and the queries, level count and debug colours read that same
 * value.
 */
#include "character/core/hit_response_set.h"

#include <algorithm>
#include <new>

#include "character/class/character.h"
#include "character/core/hit_event_fields.h"
#include "character/core/hit_result.h"
#include "character/core/hit_working_copy.h"
#include "engine/bodies/parts_component.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/data/named_records.h"
#include "engine/effects/effect_entity.h"
#include "engine/interaction/item_entity.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/entity_attributes.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/types/follower_visual_entity.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "navigation/inventory.h"

namespace {

constexpr uint64_t kNotifyEffect = 0x2bfa1b656b36e59a;
constexpr uint64_t kNotifyAttachedEffect = 0x394327b8459f1553;
constexpr uint64_t kNotifyBone = 0xd4ba4786ddc9db2;
constexpr uint64_t kEffectsOnlyMessage = 0xb9cd5fd8d6dea856;
constexpr uint64_t kNotifiedMessage = 0x36993404ff181856;
// A notifying entry of a character notifies while the entity attached to it does not stand
// at this value of its parameter 6.
constexpr float kNotifyReferenceValue = 0.0f;
// An entity attribute index, unrelated to kPartValueParameter below, which has the same number but
// addresses a parameter of a single part.
constexpr int32_t kNotifyParameter = 6;
constexpr uint64_t kClassEntryEvent = 0x75ba93861339c82c;
constexpr uint64_t kExposureCause = 0x2a3164cb4a1c95d9;
// Both spawn functions return early on 0, so passing this id mutes an effect without a separate
// flag.
constexpr uint64_t kNoEffect = 0;
constexpr int32_t kPartValueParameter = 6;
// The kind looked up and removed alongside a thrown item of kind 5. ThrowOffAllItems takes off
// items of kinds 5 and 7 only; an item of another kind stays carried there.
constexpr int32_t kSpareItemKind = 6;
constexpr int32_t kDropSpareKind = 5;
constexpr int32_t kThrowOnlyKind = 7;
// Losing a piece of the special category sets this parameter of its character.
constexpr int32_t kSpecialPieceParameter = 27;
constexpr float kSpecialPieceParameterValue = 1.0f;
// The entity flag of an item that is carried; a thrown-off item is no longer.
constexpr uint64_t kCarriedItemFlag = uint64_t{1} << 29;
// The parameter of an effect that says it follows a bone, and how.
constexpr uint64_t kAttachModeParameter = 0x9b1c42e6d4a4f7c1;
constexpr int32_t kBoneAttachMode = 3;
constexpr int32_t kNotifyAttachMode = 2;
const Quat kDefaultRotation{};
const Vec4 kDefaultPush{0.0f, 1.0f, 0.0f, 0.0f};
// The w factor is 0, so a push is a pure direction scaled by two: a direction of (0, 0, 1) becomes
// (0, 0, 2).
const Vec4 kPushFactor{2.0f, 2.0f, 2.0f, 0.0f};
// A draw r between 0 and 1 becomes r * 2 - 1, between -1 and 1, for each axis. A further draw
// gives a common scale of r * 4 + 1, between 1 and 5.
constexpr float kSpinSpan = 2.0f;
constexpr float kSpinOffset = 1.0f;
constexpr float kSpinScale = 4.0f;
constexpr float kSpinBase = 1.0f;
// Developer colours of an entry (RGBA).
constexpr uint32_t kColourCatchAllWithParts = 0x00ff00ff;
constexpr uint32_t kColourCatchAllEmpty = 0x808080ff;
constexpr uint32_t kColourClass = 0x0000ffff;
constexpr uint32_t kColourOther = 0xffffffff;
constexpr uint32_t kColourBelowThreshold = 0xff0000ff;
constexpr uint32_t kColourAboveThreshold = 0xffff00ff;

// Compares only the first element of the type descriptor. A missing definition or descriptor
// counts as not notifying, so callers may pass an entry's definition unchecked, and may read it
// once this returns true.
bool IsNotifying(const HitEntryDefinition* definition) {
    return definition != nullptr && definition->typeDescriptor != nullptr &&
           definition->typeDescriptor[0] == kNotifyingEntryType;
}

// An entry of no character always notifies; a character's only through its attached entity.
bool NotifiesFor(const Character* character) {
    // No character means the entry belongs to some other entity, or to none, and there is no
    // attached entity to ask.
    if (character == nullptr) return true;
    const WorldEntity* attached = character->attachedEntity.ResolveAndTouch();
    return attached != nullptr &&
           Entity::GetAttributeFloat(attached, kNotifyParameter) != kNotifyReferenceValue;
}

// Catch-all entries stand for the body as a whole. They answer area hits, start from their own
// value in Init, and are passed over by the functions that strip a whole category.
bool IsCatchAll(const HitResponseEntry* entry) {
    return entry->definition != nullptr && entry->definition->catchAll != 0;
}

// Effects placed at a bare point get the default rotation, since a position alone gives no facing.
Transform At(const Vec4& position) {
    return Transform{position, kDefaultRotation};
}

// Returns a pointer into the event, valid only as long as the event is. Null covers both a missing
// event and one without locations, so callers test a single result.
const HitPoint* FirstLocation(const EventMessage* event) {
    return event != nullptr && HitEvent::LocationCount(event) > 0 ? &event->hit.points[0] : nullptr;
}

// The bone a location names: its surface's bone when the surface resolves, else its zone.
uint64_t LocationBone(const HitPoint* location) {
    const BodyPart* surface = PartRef::Get(&location->part);
    return surface != nullptr ? surface->name : location->partKey;
}

// The flag skips every piece passes: never for impacts, only at a low level.
bool SkipsByFlags(const PieceDefinition* definition, const EventMessage* event, bool lowLevel) {
    // Without an event there is no kind to compare, so kNotForImpacts lets the piece through.
    if ((definition->pieceFlags & PieceDefinition::kNotForImpacts) != 0 && event != nullptr &&
        event->kind == HitEvent::kImpact)
        return true;
    // lowLevel comes from the caller: Apply derives it from the value after the hit, while
    // ApplyToEntry hands on its allowLight argument. Passing true switches this rule off.
    return (definition->pieceFlags & PieceDefinition::kLowLevelOnly) != 0 && !lowLevel;
}

// Null when the candidate names no known definition. The gather functions drop such candidates, so
// code that walks a gathered buffer uses the result without a check.
const PieceDefinition* DefinitionOf(const PieceCandidate* candidate) {
    return LookupPieceDefinition(PieceCandidate::FindValue(candidate, kPieceDefinitionKey));
}

// The part name combined with the body's name: one name for each piece of each body.
uint64_t CombineNames(uint64_t first, uint64_t second) {
    // Folds the eight bytes of the second name into the first, lowest byte first, with an xor and
    // a multiplication per byte. The first name is the seed, so swapping the arguments gives a
    // different result.
    uint64_t hash = first;
    for (int32_t i = 0; i < 8; ++i) {
        // The sign extension of the int8_t cast is undone by the final mask, so a byte of 0x80 or
        // more enters the hash as its plain value: 0xf0 stays 0xf0.
        hash ^= static_cast<uint64_t>(static_cast<int8_t>(second >> (8 * i) & 0xff)) & 0xff;
        hash *= kNameHashPrime;
    }
    return hash;
}

// Looks the item up afresh by name. Loops that remove items call this on each pass, because an
// earlier removal may have taken the item with it; null then means skip.
InventoryItem* ItemNamed(const Inventory* inventory, uint64_t name) {
    if (inventory == nullptr) return nullptr;
    return Inventory::GetItem(inventory, Inventory::FindIndexByName(inventory, name));
}

// Keeps the capacity nearest: a candidate beyond them all is dropped, else it takes the
// farthest one's place. Without an event every distance is 0, so the first stay.
int32_t Keep(PieceCandidatePair* buffer, int32_t count, const PieceCandidatePair& pair) {
    // While there is room, pairs are appended in list order and the new count is returned. The
    // caller must store that count, or the next pair overwrites this one.
    if (count < HitResponseSet::kCandidateCapacity) {
        buffer[count] = pair;
        return count + 1;
    }
    int32_t farthest = 0;
    for (int32_t i = 1; i < count; ++i)
        if (buffer[i].distance > buffer[farthest].distance) farthest = i;
    // The strict comparison lets an equally distant newcomer lose. With distances 1, 4 and 2 in a
    // full buffer, a pair at 3 replaces the 4, and a pair at 4 is dropped.
    if (pair.distance < buffer[farthest].distance) buffer[farthest] = pair;
    return count;
}

void SortByDistance(PieceCandidatePair* buffer, int32_t count) {
    // Stable, so candidates at equal distance keep their buffer order and the same hit picks the
    // same piece again. Items rely on this, as they all share their carrier's distance.
    std::stable_sort(buffer, buffer + count, [](const PieceCandidatePair& a, const PieceCandidatePair& b) {
        return a.distance < b.distance;
    });
}

Vec4 HitPointOf(const EventMessage* event) {
    // Without a location the result is a default Vec4, not an error. Callers that must tell the
    // two apart ask FirstLocation instead.
    const HitPoint* location = FirstLocation(event);
    return location != nullptr ? location->position : Vec4{};
}

// The effects a response plays: its own when asked for and the hit is no area hit.
void ChooseEffects(bool withEffects, const EventMessage* event, uint64_t effect, uint64_t attached,
                   uint64_t* outEffect, uint64_t* outAttached) {
    // A missing event counts as no area hit, so responses started by code rather than by a hit
    // keep their own effects when withEffects is set.
    const bool own = withEffects && (event == nullptr || event->kind != HitEvent::kArea);
    *outEffect = own ? effect : kNoEffect;
    *outAttached = own ? attached : kNoEffect;
}

void PlayHitEffects(HitResponseSet* set, Character* character, const PieceDefinition* definition) {
    // Copies the transform once, so both effects start from the same place.
    const Transform at = character->transform;
    HitResponseSet::SpawnEffectAt(set, character, definition->hitEffect, at);
    HitResponseSet::SpawnAttachedEffect(set, character, definition->hitAttachedEffect, 0, at);
}

using Budget = int32_t;

// The item step of Apply: true or false ends Apply, a missing answer goes on to parts.
bool ApplyToItems(HitResponseSet* set, Character* character, const EventMessage* event,
                  HitResponseEntry* entry, bool all, int32_t crossed, bool lowLevel,
                  PieceCandidatePair* buffer, bool* decided) {
    *decided = false;
    // Leaving decided false here, or when nothing is gathered below, is what lets Apply go on to
    // the parts.
    if (character->inventory == nullptr) return false;
    const int32_t n = HitResponseSet::GatherItems(set, character, event, entry->definition->category, buffer);
    // From here on the items own the answer: even if each one is skipped or fails to come off,
    // Apply returns false without trying the parts.
    if (n == 0) return false;
    *decided = true;
    // How many items may come off: each gathered one when the value fell to the first threshold or
    // below, else one for each threshold crossed. With three items and one crossing, the first
    // item that can be released goes and the loop ends.
    Budget budget = all ? n : crossed;
    bool result = false;
    for (int32_t i = 0; i < n; ++i) {
        InventoryItem* item = ItemNamed(character->inventory, buffer[i].candidate->name);
        if (item == nullptr) continue;
        const PieceDefinition* definition = DefinitionOf(buffer[i].candidate);
        if (SkipsByFlags(definition, event, lowLevel)) continue;
        // Reached only when the budget was 0 from the start, since spending the last unit returns
        // below. The hit then crossed nothing, so the first eligible item just plays its hit
        // effects and stays carried.
        if (budget == 0) {
            PlayHitEffects(set, character, definition);
            return true;
        }
        // An item that cannot be released costs no budget; the next candidate gets its chance.
        if (!HitResponseSet::ThrowOffItem(set, character, event, item, definition->detachEffect,
                                          definition->detachAttachedEffect))
            continue;
        // The entry is emptied only once a piece has really come off, so a hit that dislodges
        // nothing leaves its value as it was.
        entry->value = 0.0f;
        result = true;
        if (--budget == 0) return true;
    }
    return result;
}

bool ApplyToParts(HitResponseSet* set, Character* character, const EventMessage* event,
                  HitResponseEntry* entry, bool all, int32_t crossed, bool lowLevel, float after,
                  PieceCandidatePair* buffer) {
    // Same budget scheme as for items, but over parts and without a decided flag, because this is
    // the last step of Apply.
    PartsComponent* parts = Entity::GetPartsComponent(character);
    if (parts == nullptr) return false;
    const int32_t n = HitResponseSet::GatherParts(set, character, event, entry->definition->category, buffer);
    Budget budget = all ? n : crossed;
    bool result = false;
    for (int32_t i = 0; i < n; ++i) {
        const uint64_t name = buffer[i].candidate->name;
        // The gather skips hidden parts, but detaching hides parts while this loop runs, so a name
        // that occurs twice in the list is caught here.
        if (PartsComponent::IsHidden(parts, name)) continue;
        const PieceDefinition* definition = DefinitionOf(buffer[i].candidate);
        if (SkipsByFlags(definition, event, lowLevel)) continue;
        // Nothing was crossed: the part stays on, the effect plays at the hit point, and the value
        // after the hit goes to the part's parameter. A part unknown to the component has no
        // index, and the write is skipped.
        if (budget == 0) {
            HitResponseSet::SpawnEffectAt(set, character, definition->detachEffect, At(HitPointOf(event)));
            const int32_t index = PartsComponent::IndexOf(parts, name);
            if (index >= 0) PartsComponent::SetPartParameter(parts, index, kPartValueParameter, after);
            return true;
        }
        // A false return leaves the budget untouched, so the loop tries the next part.
        if (!HitResponseSet::DetachPart(set, character, event, name, definition->detachEffect,
                                        definition->detachAttachedEffect))
            continue;
        entry->value = 0.0f;
        result = true;
        if (--budget == 0) return true;
    }
    return result;
}

// The candidate buffer of one Apply: a block of its own zone scope, freed on every return.
class CandidateScope {
public:
    // The scope must begin before the allocation, so that the block belongs to it and goes when
    // the scope ends. The allocation can fail, and the user has to check Buffer() for null.
    CandidateScope() {
        ZoneScope::Begin(&scope_, 0, &zone_);
        buffer_ = static_cast<PieceCandidatePair*>(
            TempAlloc(sizeof(PieceCandidatePair) * HitResponseSet::kCandidateCapacity));
    }
    ~CandidateScope() { ZoneScope::End(&scope_); }
    // A copy would end the same zone scope a second time, so copying is ruled out.
    CandidateScope(const CandidateScope&) = delete;
    CandidateScope& operator=(const CandidateScope&) = delete;
    PieceCandidatePair* Buffer() const { return buffer_; }

private:
    // Declared before scope_, and so destroyed after it. Begin is handed its address, so it has to
    // live as long as the scope.
    ZoneRecord zone_{"hit responses", 0, 0};
    ZoneScope scope_{};
    PieceCandidatePair* buffer_ = nullptr;
};

// Counts the thresholds a falling value passes. With thresholds 75, 50 and 25, a drop from 60 to
// 20 counts 50 and 25, so 2. A value that was already 0 or less crosses nothing.
int32_t CountCrossed(const HitThresholdRecord* record, float before, float after) {
    if (record == nullptr || before <= 0.0f || record->thresholds == nullptr) return 0;
    int32_t crossed = 0;
    for (int32_t i = 0; i < record->thresholdCount; ++i) {
        const float t = record->thresholds[i];
        // Half-open on purpose of counting once: a fall from 60 to 50 does not count the threshold
        // 50, while the next fall from 50 to 40 does.
        if (after < t && t <= before) ++crossed;
    }
    return crossed;
}

HitResponseEntry* ChooseEntry(HitResponseSet* set, const EventMessage* event) {
    // Area hits and the exposure cause concern the whole body, so the first catch-all entry takes
    // them. If the set has none, the search falls through to the hit's locations.
    if (HitEvent::Cause(event) == kExposureCause || event->kind == HitEvent::kArea) {
        for (uint32_t i = 0; i < set->entryCount; ++i)
            if (IsCatchAll(&set->entries[i])) return &set->entries[i];
    }
    // The prefer flag is the base lookup's business; the zones are asked in location order.
    for (uint32_t i = 0; i < HitEvent::LocationCount(event); ++i) {
        // The first location that maps to an entry wins, and later ones are not consulted. Null is
        // returned when none maps, which makes Apply return false.
        const int32_t index = HitResponseBase::FindEntryForLocation(set, event->hit.points[i].partKey);
        if (index >= 0) return &set->entries[index];
    }
    return nullptr;
}

// Runs ApplyToEntry without an event on each entry the predicate accepts. The predicate is asked
// just before its entry's turn, so it sees values that earlier entries have already emptied. It is
// a plain function pointer, so only lambdas without captures fit.
void ApplyEach(HitResponseSet* set, Character* character, bool withEffects,
               bool (*chosen)(const HitResponseSet* set, const HitResponseEntry* entry)) {
    for (uint32_t i = 0; i < set->entryCount; ++i)
        if (chosen(set, &set->entries[i]))
            set->ApplyToEntry(character, nullptr, static_cast<int32_t>(i), withEffects, true);
}

void DetachAllParts(HitResponseSet* set, Character* character, const EventMessage* event,
                    const HitResponseEntry* entry, bool withEffects, bool allowLight) {
    // Catch-all entries own no particular category of pieces, so they strip nothing here; Apply is
    // the path on which they cost pieces.
    if (character == nullptr || Entity::GetPartsComponent(character) == nullptr || IsCatchAll(entry)) return;
    PieceCandidatePair buffer[HitResponseSet::kCandidateCapacity];
    const int32_t n = HitResponseSet::GatherParts(set, character, event, entry->definition->category, buffer);
    for (int32_t i = 0; i < n; ++i) {
        const uint64_t name = buffer[i].candidate->name;
        // An earlier pass may have hidden a part of the same name since the list was gathered.
        if (PartsComponent::IsHidden(Entity::GetPartsComponent(character), name)) continue;
        const PieceDefinition* definition = DefinitionOf(buffer[i].candidate);
        if (SkipsByFlags(definition, event, allowLight)) continue;
        uint64_t effect = 0, attached = 0;
        ChooseEffects(withEffects, event, definition->detachEffect, definition->detachAttachedEffect, &effect,
                      &attached);
        // Parameter and notification come before the detach and do not depend on its result, so
        // they are issued again for each special piece in the buffer.
        if (definition->category == kSpecialCategory) {
            Entity::SetParameter(character, kSpecialPieceParameter, kSpecialPieceParameterValue, 1);
            character->NotifySpecialPieceLost();
        }
        HitResponseSet::DetachPart(set, character, event, name, effect, attached);
    }
}

void ThrowOffAllItems(HitResponseSet* set, Character* character, const EventMessage* event,
                      const HitResponseEntry* entry, bool withEffects) {
    if (character == nullptr || character->inventory == nullptr || IsCatchAll(entry)) return;
    PieceCandidatePair buffer[HitResponseSet::kCandidateCapacity];
    // The piece flags that can spare a part are not consulted for items; the item's kind alone
    // decides what happens to it.
    const int32_t n = HitResponseSet::GatherItems(set, character, event, entry->definition->category, buffer);
    for (int32_t i = 0; i < n; ++i) {
        InventoryItem* item = ItemNamed(character->inventory, buffer[i].candidate->name);
        // Throwing off an earlier item can also drop a spare from the inventory, so a gathered
        // name may no longer resolve.
        if (item == nullptr) continue;
        const PieceDefinition* definition = DefinitionOf(buffer[i].candidate);
        uint64_t effect = 0, attached = 0;
        ChooseEffects(withEffects, event, definition->detachEffect, definition->detachAttachedEffect, &effect,
                      &attached);
        if (item->kind == kDropSpareKind) {
            HitResponseSet::ThrowOffItemAndDropSpare(set, character, event, item, effect, attached);
        } else if (item->kind == kThrowOnlyKind) {
            HitResponseSet::ThrowOffItem(set, character, event, item, effect, attached);
        }
    }
}

// The effect-only response of the entry: the nearest candidate of its category plays.
void PlayNearestEffects(HitResponseSet* set, Character* character, const EventMessage* event,
                        const HitResponseEntry* entry, bool withEffects, float value) {
    // With no location there is no place to play at and no distance to rank by, so nothing
    // happens.
    const HitPoint* location = FirstLocation(event);
    if (location == nullptr) return;
    PieceCandidatePair buffer[HitResponseSet::kCandidateCapacity];
    const Transform at = At(location->position);
    // The gathered buffer is sorted by distance, so entry 0 is the nearest part. Nothing is hidden
    // or detached here: the effects play and the part's parameter takes the entry's current value.
    if (HitResponseSet::GatherParts(set, character, event, entry->definition->category, buffer) > 0) {
        const PieceDefinition* definition = DefinitionOf(buffer[0].candidate);
        uint64_t effect = 0, attached = 0;
        ChooseEffects(withEffects, event, definition->hitEffect, definition->hitAttachedEffect, &effect,
                      &attached);
        HitResponseSet::SpawnAttachedEffect(set, character, attached, LocationBone(location), at);
        HitResponseSet::SpawnEffectAt(set, character, effect, at);
        PartsComponent* parts = Entity::GetPartsComponent(character);
        PartsComponent::SetPartParameter(parts, PartsComponent::IndexOf(parts, buffer[0].candidate->name),
                                         kPartValueParameter, value);
    }
    // Reuses the buffer, so the part's candidate is gone from here on. Parts and items both
    // respond if the category has both, unlike in Apply, where items shut parts out.
    if (HitResponseSet::GatherItems(set, character, event, entry->definition->category, buffer) > 0) {
        const PieceDefinition* definition = DefinitionOf(buffer[0].candidate);
        uint64_t effect = 0, attached = 0;
        ChooseEffects(withEffects, event, definition->hitEffect, definition->hitAttachedEffect, &effect,
                      &attached);
        HitResponseSet::SpawnEffectAt(set, character, effect, character->transform);
        HitResponseSet::SpawnAttachedEffect(set, character, attached, 0, character->transform);
    }
}

}  // namespace

// Finds the definition by binary search, so the table's names must be sorted ascending, with
// records in the same order: the name at position 3 belongs to record 3. Name 0, a missing or
// empty table and an unknown name all give null.
const PieceDefinition* LookupPieceDefinition(uint64_t name) {
    if (name == 0) return nullptr;
    const auto* table =
        static_cast<const PieceDefinitionTable*>(NameRegistry::Get(kPieceDefinitionTableName));
    if (table == nullptr || table->count <= 0) return nullptr;
    const uint64_t* end = table->names + table->count;
    const uint64_t* found = std::lower_bound(table->names, end, name);
    if (found == end || *found != name) return nullptr;
    return table->records[found - table->names];
}

// Pairs with Release, which runs the destructor and returns the block with the same size. Null
// when memory runs out.
HitResponseSet* HitResponseSet::Create() {
    void* block = MemAlloc(sizeof(HitResponseSet));
    return block != nullptr ? new (block) HitResponseSet() : nullptr;
}

void HitResponseSet::Release(HitResponseSet* set) {
    if (set == nullptr) return;
    set->~HitResponseSet();
    MemFree(set, sizeof(HitResponseSet));
}

void HitResponseSet::Init(const HitThresholdRecord* record) {
    HitResponseBase::Init(record);
    // Must follow the base Init, which sets up the entries. Catch-all entries then get their own
    // start value in place of whatever the base gave them.
    for (uint32_t i = 0; i < entryCount; ++i)
        if (IsCatchAll(&entries[i])) entries[i].value = kCatchAllStartValue;
}

float HitResponseSet::ComputeHitAmount(Character*, const HitWorkingCopy* data, HitResult*) {
    // Only the first location decides the zone; a hit without locations is computed for zone 0,
    // just as an area hit is.
    const uint64_t zone = data->block.pointCount > 0 ? data->block.points[0].partKey : 0;
    return ComputeBaseAmount(data->block.amount, zone);
}

float HitResponseSet::ComputeHitAmountArea(Character*, const HitWorkingCopy* data, HitResult*) {
    return ComputeBaseAmount(data->block.amount, 0);
}

void HitResponseSet::NotifyHit(Character*, const EventMessage* event, HitResult* result) {
    // Only records which entries a hit touches; no entry changes here. Slots are appended to those
    // already in the result, so the caller decides whether it starts empty.
    if (event == nullptr || result == nullptr) return;
    for (uint32_t i = 0; i < HitEvent::LocationCount(event) && result->zoneCount < HitResult::kZoneCapacity;
         ++i) {
        const int32_t index = FindEntryForLocation(this, event->hit.points[i].partKey);
        if (index < 0) continue;
        // A location that maps to no entry takes no slot, while two locations on the same entry
        // take two. The loop condition keeps zoneCount within kZoneCapacity.
        result->zones[result->zoneCount++].index = index;
        // Raised when an entry that still holds is touched, and not cleared here when others are
        // empty.
        if (entries[index].value > 0.0f) result->responded = 1;
    }
}

// Class, special and other entries are kept apart: the special category belongs to neither of the
// first two tests, even with classFlag set, and an entry without a definition fails both.
bool HitResponseSet::IsClassEntry(const HitResponseEntry* entry) const {
    const HitEntryDefinition* definition = entry->definition;
    return definition != nullptr && definition->classFlag != 0 && definition->category != kSpecialCategory;
}

bool HitResponseSet::IsOtherEntry(const HitResponseSet* set, const HitResponseEntry* entry) {
    const HitEntryDefinition* definition = entry->definition;
    return definition != nullptr && !set->IsClassEntry(entry) && definition->category != kSpecialCategory;
}

bool HitResponseSet::AnyActive(const HitResponseSet* set) {
    // A character without a response set has nothing active, so callers need not check for one.
    if (set == nullptr) return false;
    for (uint32_t i = 0; i < set->entryCount; ++i)
        if (set->IsClassEntry(&set->entries[i]) && set->entries[i].value > 0.0f) return true;
    return false;
}

bool HitResponseSet::AnyPieceActive(const HitResponseSet* set) {
    if (set == nullptr) return false;
    for (uint32_t i = 0; i < set->entryCount; ++i)
        if (IsOtherEntry(set, &set->entries[i]) && set->entries[i].value > 0.0f) return true;
    return false;
}

int32_t HitResponseSet::GetLevel(const HitResponseSet* set) {
    if (set == nullptr) return 0;
    int32_t level = 0;
    // Counts all entries still above 0, catch-all and special ones included: values 10, 0 and 5
    // give level 2.
    for (uint32_t i = 0; i < set->entryCount; ++i)
        if (set->entries[i].value > 0.0f) ++level;
    return level;
}

void HitResponseSet::CopyFrom(HitResponseSet* set, const HitResponseSet* other) {
    // Copies the entries into temporary memory and points the set at them, so the copy must not be
    // used after that memory's scope ends. Only the entries are taken over; the throw record and
    // count stay as they were.
    const uint32_t count = other->entryCount;
    // Room for at least one entry is requested, so that a null block means failure and not an
    // empty source.
    auto* block =
        static_cast<HitResponseEntry*>(TempAlloc(sizeof(HitResponseEntry) * (count > 0 ? count : 1)));
    // The set falls back to its own storage with a count of 0, so loops over it simply find no
    // entries.
    if (block == nullptr) {
        set->entries = set->storage;
        set->entryCount = 0;
        AssertReport("block != nullptr",
                     "the hit response copy found no temporary memory; the copy is empty");
        return;
    }
    for (uint32_t i = 0; i < count; ++i) block[i] = other->entries[i];
    set->entries = block;
    set->entryCount = count;
}

// Order matters: area losses first, then the choice of an entry, then items, then parts. The
// return value tells whether a piece came off or responded; class entries emptied by the area step
// do not show in it.
bool HitResponseSet::Apply(HitResponseSet* set, Character* character, const EventMessage* event, float before,
                           float after) {
    if (set == nullptr || character == nullptr || event == nullptr) return false;
    const HitThresholdRecord* record = character->GetHitThresholdRecord(event, before);
    if (event->kind == HitEvent::kArea) {
        const float t = record != nullptr ? record->kind2Threshold : 0.0f;
        // An area hit strips the class entries once, when the value falls through the threshold:
        // with 30, a hit from 40 to 25 does it and one from 25 to 10 does not. A negative value
        // before the hit does it regardless. Without a record the threshold is 0.
        if (before < 0.0f || (before >= t && t > after)) {
            for (uint32_t i = 0; i < set->entryCount; ++i)
                if (set->IsClassEntry(&set->entries[i]) && set->entries[i].value > 0.0f)
                    set->ApplyToEntry(character, event, static_cast<int32_t>(i), false, true);
        }
    }
    const int32_t crossed = CountCrossed(record, before, after);
    const bool lowLevel = after < kLowLevelLimit;
    HitResponseEntry* entry = ChooseEntry(set, event);
    if (entry == nullptr || entry->definition == nullptr) return false;
    // An ordinary entry sheds pieces here only when its value was already 0 or below before the
    // hit; while it still holds, it absorbs the hit. Catch-all entries go on at any value.
    if (entry->definition->catchAll == 0 && before > 0.0f) return false;

    CandidateScope scope;
    if (scope.Buffer() == nullptr) return false;
    // Without thresholds this is 0, so all pieces are released only once the value has fallen to 0
    // or less.
    const float first = record != nullptr && record->thresholdCount > 0 && record->thresholds != nullptr
                            ? record->thresholds[0]
                            : 0.0f;
    // With a first threshold of 25, a hit that leaves 20 frees each candidate. One that leaves 30
    // frees only as many as thresholds were crossed.
    const bool all = first >= after;
    bool decided = false;
    // The scope's buffer serves items and then parts. The item step is finished with it by the
    // time the parts overwrite it.
    const bool itemResult =
        ApplyToItems(set, character, event, entry, all, crossed, lowLevel, scope.Buffer(), &decided);
    if (decided) return itemResult;
    return ApplyToParts(set, character, event, entry, all, crossed, lowLevel, after, scope.Buffer());
}

// Fills the buffer with the visible parts of a category, nearest first when there is an event, and
// returns their count, at most kCandidateCapacity. The caller's buffer must hold that many.
int32_t HitResponseSet::GatherParts(const HitResponseSet*, const Character* character,
                                    const EventMessage* event, uint64_t category,
                                    PieceCandidatePair* buffer) {
    if (character == nullptr || buffer == nullptr) return 0;
    const PieceCandidateList* list = PieceCandidates::GetParts(character->kindId);
    const PartsComponent* parts = Entity::GetPartsComponent(character);
    if (list == nullptr || parts == nullptr) return 0;
    const Vec4 hitPoint = HitPointOf(event);
    int32_t count = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const PieceCandidate* candidate = &list->items[i];
        const PieceDefinition* definition = DefinitionOf(candidate);
        // Category 0 accepts pieces of every category.
        if (definition == nullptr || (category != 0 && definition->category != category)) continue;
        const int32_t index = PartsComponent::IndexOf(parts, candidate->name);
        // A candidate the component does not know has index -1. It is kept, with distance 0,
        // because there is no hidden flag or bounds to judge it by.
        if (index >= 0 && parts->parts[index].hidden != 0) continue;
        float distance = 0.0f, radius = 0.0f;
        // The bounds are in the character's space, so their centre is moved into the world before
        // it is measured against the hit point.
        if (event != nullptr && index >= 0 && parts->parts[index].hasModel != 0) {
            const PartsComponent::Part& part = parts->parts[index];
            const Vec4 centre =
                Transform::TransformPoint(&character->transform, (part.boundsMin + part.boundsMax) * 0.5f);
            distance = Distance3(hitPoint, centre);
            radius = Length3(part.boundsMax - part.boundsMin) * HitResponseSet::kRadiusFactor;
        }
        // A negative maxDistance means no limit. Otherwise the distance is reduced by the part's
        // radius: at distance 1.0 with radius 0.4, a limit of 0.7 accepts the part, and a limit of
        // 0.5 does not. Ranking still uses the full distance to the centre.
        if (definition->maxDistance >= 0.0f && !(definition->maxDistance > distance - radius)) continue;
        count = Keep(buffer, count, PieceCandidatePair{candidate, distance});
    }
    // Without an event all distances are 0 and the list order stands.
    if (event != nullptr) SortByDistance(buffer, count);
    return count;
}

int32_t HitResponseSet::GatherItems(const HitResponseSet*, const Character* character,
                                    const EventMessage* event, uint64_t category,
                                    PieceCandidatePair* buffer) {
    if (character == nullptr || buffer == nullptr || character->inventory == nullptr) return 0;
    const PieceCandidateList* list = PieceCandidates::GetItems(character->kindId);
    if (list == nullptr) return 0;
    const Vec4 hitPoint = HitPointOf(event);
    int32_t count = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const PieceCandidate* candidate = &list->items[i];
        const PieceDefinition* definition = DefinitionOf(candidate);
        if (definition == nullptr || (category != 0 && definition->category != category)) continue;
        // The candidate list describes the character's kind, not what this one still carries, so
        // items already lost are filtered out here.
        if (ItemNamed(character->inventory, candidate->name) == nullptr) continue;
        // A carried item stands where its carrier stands.
        const float distance = event != nullptr ? Distance3(character->transform.position, hitPoint) : 0.0f;
        count = Keep(buffer, count, PieceCandidatePair{candidate, distance});
    }
    if (event != nullptr) SortByDistance(buffer, count);
    return count;
}

// Empties an entry and drops what it covers. The entity need not be a character: the effects of a
// notifying entry still spawn for another entity, while the messages, the event and the loss of
// pieces need one.
void HitResponseSet::ApplyToEntry(WorldEntity* entity, const EventMessage* event, int32_t index,
                                  bool withEffects, bool allowLight) {
    // Runs before the index check, so the base step is called even with an index this set rejects.
    ApplyEntryBase(this, entity, index);
    if (index < 0 || static_cast<uint32_t>(index) >= entryCount) return;
    HitResponseEntry* entry = &entries[index];
    // Cleared before the effects, messages and events below, so a handler that looks at this set
    // finds the entry already empty.
    entry->value = 0.0f;
    Character* character = Character::Cast(entity);
    const HitEntryDefinition* definition = entry->definition;
    if (IsNotifying(definition) && definition->notifyKind == 1 && NotifiesFor(character)) {
        const HitPoint* location = FirstLocation(event);
        // An impact skips the effect at the hit point but still gets the attached one below.
        if (location != nullptr && event->kind != HitEvent::kImpact) {
            Quat facing = kDefaultRotation;
            Quat::FromDirection(&facing, location->direction, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
            SpawnEffectAt(this, entity, kNotifyEffect, Transform{location->position, facing});
        }
        WorldEntity* effect = SpawnAttachedEffect(this, entity, kNotifyAttachedEffect, kNotifyBone,
                                                  entity != nullptr ? entity->transform : Transform{});
        // Overrides the mode SpawnAttachedEffect set a moment ago for a named bone, so it has to
        // come after the spawn.
        if (auto* attached = EffectEntity::Cast(effect))
            EffectEntity::SetParameter(attached, kAttachModeParameter,
                                       TypedValue::MakeInt(kNotifyAttachMode));
        if (character != nullptr) {
            TypedValue out;
            SendNamedMessage(&out, character->GetHandle(), kNotifiedMessage, EntityHandle{});
        }
    }
    // The event is held back while the character's actions are blocked, yet the pieces below come
    // off all the same.
    if (IsClassEntry(entry) && character != nullptr && !character->IsActionBlocked()) {
        EventContextForEntity context;
        EventContext::ConstructForEntity(&context, character->GetHandle(), 0);
        EventService::RaiseFromContext(EventService::Get(), kClassEntryEvent, &context, nullptr, nullptr, 0);
    }
    // Both steps return at once for a missing character or a catch-all entry, so for those only
    // the value and the notifications change.
    DetachAllParts(this, character, event, entry, withEffects, allowLight);
    ThrowOffAllItems(this, character, event, entry, withEffects);
}

// The cosmetic counterpart of ApplyToEntry: the entry keeps its value and no piece comes off. A
// notifying entry sends a different message, and does so without asking the attached entity.
void HitResponseSet::PlayEntryEffects(HitResponseSet* set, WorldEntity* entity, const EventMessage* event,
                                      int32_t index, bool withEffects) {
    Character* character = Character::Cast(entity);
    if (index < 0 || static_cast<uint32_t>(index) >= set->entryCount) return;
    const HitResponseEntry* entry = &set->entries[index];
    if (character != nullptr && event != nullptr && !IsCatchAll(entry))
        PlayNearestEffects(set, character, event, entry, withEffects, entry->value);
    if (character != nullptr && IsNotifying(entry->definition) && entry->definition->notifyKind == 1) {
        TypedValue out;
        SendNamedMessage(&out, character->GetHandle(), kEffectsOnlyMessage, EntityHandle{});
    }
}

void HitResponseSet::ApplyCategoryNotify(HitResponseSet* set, Character* character) {
    for (uint32_t i = 0; i < set->entryCount; ++i)
        if (IsNotifying(set->entries[i].definition))
            set->ApplyToEntry(character, nullptr, static_cast<int32_t>(i), false, true);
}

void HitResponseSet::ApplyAllWithValue(HitResponseSet* set, Character* character, bool withEffects) {
    // Takes in catch-all entries too: their value drops to 0, though no pieces are stripped for
    // them.
    ApplyEach(set, character, withEffects,
              [](const HitResponseSet*, const HitResponseEntry* entry) { return entry->value > 0.0f; });
}

void HitResponseSet::ApplySpecialCategory(HitResponseSet* set, Character* character, bool withEffects) {
    ApplyEach(set, character, withEffects, [](const HitResponseSet*, const HitResponseEntry* entry) {
        return entry->definition != nullptr && entry->definition->category == kSpecialCategory;
    });
}

void HitResponseSet::ApplyActiveClass(HitResponseSet* set, Character* character, bool withEffects) {
    ApplyEach(set, character, withEffects, [](const HitResponseSet* s, const HitResponseEntry* entry) {
        return s->IsClassEntry(entry) && entry->value > 0.0f;
    });
}

// Hides the part and spawns a loose copy in its place. The result tells whether the copy appeared;
// the part stays hidden even when it did not.
bool HitResponseSet::DetachPart(HitResponseSet* set, Character* character, const EventMessage* event,
                                uint64_t part, uint64_t effect, uint64_t attachedEffect) {
    PartsComponent* parts = Entity::GetPartsComponent(character);
    if (character == nullptr || part == 0 || parts == nullptr) return false;
    // Effects need a hit location. On calls without an event the part comes off silently, even if
    // effect ids were passed.
    if (const HitPoint* location = FirstLocation(event)) {
        const Transform at = At(location->position);
        SpawnEffectAt(set, character, effect, at);
        SpawnAttachedEffect(set, character, attachedEffect, LocationBone(location), at);
    }
    PartsComponent::HidePart(parts, part, -1, 0);
    // The loose piece is a visual copy of the character; its four parameter vectors are the
    // translation rows of the part's pose matrices.
    FollowerCreationRecord record{};
    record.character = character->GetHandle();
    // The part name alone would be the same on every character that has the part, so the
    // character's own name is mixed in.
    record.nameWord1 = CombineNames(part, character->nameHash);
    for (int32_t i = 0; i < PartsComponent::kPoseMatrixCount; ++i)
        record.parameters[i] =
            PartsComponent::GetPartMatrix(parts, part, PartsComponent::kFirstPoseMatrix + i).rows[3];
    return FollowerVisualEntity::Spawn(record, character->transform) != nullptr;
}

// Moves an item from the inventory into the world. On false nothing has changed: the item is still
// carried, and no throw is recorded or effect played.
bool HitResponseSet::ThrowOffItem(HitResponseSet* set, Character* character, const EventMessage* event,
                                  InventoryItem* item, uint64_t effect, uint64_t attachedEffect) {
    if (character == nullptr || item == nullptr || character->inventory == nullptr) return false;
    // The item's entity goes out into the world where the character stands; without one the
    // item stays carried rather than vanish.
    ItemEntity* released = Item::HandOverEntity(item, character->transform);
    if (released == nullptr) return false;
    Vec4 push = kDefaultPush;
    // Only a direct hit with a location sends the item along the hit's direction; otherwise it
    // goes straight up with length 1.
    if (const HitPoint* location = FirstLocation(event);
        location != nullptr && event->kind == HitEvent::kDirect) {
        const Vec4& d = location->direction;
        push = Vec4{kPushFactor.x * d.x, kPushFactor.y * d.y, kPushFactor.z * d.z, 0.0f};
    }
    const float x = RandomFloat01() * kSpinSpan - kSpinOffset;
    const float y = RandomFloat01() * kSpinSpan - kSpinOffset;
    const float z = RandomFloat01() * kSpinSpan - kSpinOffset;
    // One scale for all axes keeps the spin's direction and varies its speed: an axis value of 0.5
    // with a scale of 3 gives 1.5.
    const float scale = RandomFloat01() * kSpinScale + kSpinBase;
    // The last component of the spin repeats the y value. Only the latest throw is kept, and
    // throwCount tells a reader that a new one has replaced it.
    set->lastThrow = ThrowRecord{item->id, push, Vec4{x * scale, y * scale, z * scale, y * scale}};
    ++set->throwCount;
    // Only the length of the push is handed over here; its direction is kept in lastThrow.
    ItemObject::Release(released, Length3(push));
    // An owner the released entity already has is respected; otherwise it inherits the
    // character's.
    if (released->ownerLink == nullptr) SetOwnerLink(released, character->ownerLink);
    released->stateFlags &= ~kCarriedItemFlag;
    // Removal is by name and comes after the last other use of the item, whose id is read for the
    // throw record above.
    Inventory::RemoveByName(character->inventory, item->id);
    SpawnEffectAt(set, character, effect, character->transform);
    SpawnAttachedEffect(set, character, attachedEffect, 0, character->transform);
    return true;
}

// The result reports the throw alone, whether or not a spare was found. The spare is only taken
// out of the inventory, with no entity handed over for it.
bool HitResponseSet::ThrowOffItemAndDropSpare(HitResponseSet* set, Character* character,
                                              const EventMessage* event, InventoryItem* item, uint64_t effect,
                                              uint64_t attachedEffect) {
    if (!ThrowOffItem(set, character, event, item, effect, attachedEffect)) return false;
    const int32_t spare = Inventory::FindIndexOfKind(character->inventory, kSpareItemKind);
    if (InventoryItem* dropped = Inventory::GetItem(character->inventory, spare))
        Inventory::RemoveByName(character->inventory, dropped->id);
    // The reaction comes last, when both items are already out of the inventory. Without an event
    // there is no hit to react to.
    if (event != nullptr) Character::ReactToHit(character, event, nullptr);
    return true;
}

// Like DetachPart, but no loose copy is spawned: the part just disappears. True means the
// character has a parts component.
bool HitResponseSet::HidePartWithEffects(HitResponseSet* set, Character* character, const EventMessage* event,
                                         uint64_t part, uint64_t effect, uint64_t attachedEffect) {
    PartsComponent* parts = Entity::GetPartsComponent(character);
    if (parts == nullptr) return false;
    if (const HitPoint* location = FirstLocation(event)) {
        const Transform at = At(location->position);
        SpawnEffectAt(set, character, effect, at);
        SpawnAttachedEffect(set, character, attachedEffect, LocationBone(location), at);
    }
    PartsComponent::HidePart(parts, part, -1, 0);
    return true;
}

// Removes the item without handing an entity to the world, so nothing is left to pick up, unlike
// ThrowOffItem.
bool HitResponseSet::RemoveItemWithEffect(HitResponseSet* set, Character* character, InventoryItem* item,
                                          uint64_t effect) {
    if (character == nullptr || item == nullptr || character->inventory == nullptr) return false;
    SpawnEffectAt(set, character, effect, character->transform);
    Inventory::RemoveByName(character->inventory, item->id);
    return true;
}

// Leaves the part in place and visible. The caller supplies the position, so no event is needed.
void HitResponseSet::EffectAndPartValue(HitResponseSet* set, Character* character, const Transform& at,
                                        uint64_t part, uint64_t effect, float value) {
    SpawnEffectAt(set, character, effect, at);
    PartsComponent* parts = Entity::GetPartsComponent(character);
    PartsComponent::SetPartParameter(parts, PartsComponent::IndexOf(parts, part), kPartValueParameter, value);
}

WorldEntity* HitResponseSet::SpawnEffectAt(HitResponseSet*, const WorldEntity* entity, uint64_t effect,
                                           const Transform& at) {
    // Effect 0 stands for none, so definitions without an effect need no check at the call. The
    // same holds for SpawnAttachedEffect.
    if (entity == nullptr || effect == 0) return nullptr;
    EffectEntity* spawned = EffectEntity::Spawn(effect, entity->GetHandle(), 0, at);
    if (spawned != nullptr) spawned->acceptsDirection = 1;
    return spawned;
}

// With a bone, the given position is ignored: the effect starts at the entity's transform and is
// told to follow the bone. With bone 0 it starts at the given position and no follow mode is set.
WorldEntity* HitResponseSet::SpawnAttachedEffect(HitResponseSet*, const WorldEntity* entity, uint64_t effect,
                                                 uint64_t bone, const Transform& at) {
    if (entity == nullptr || effect == 0) return nullptr;
    EffectEntity* spawned =
        EffectEntity::Spawn(effect, entity->GetHandle(), bone, bone != 0 ? entity->transform : at);
    if (spawned != nullptr && bone != 0)
        EffectEntity::SetParameter(spawned, kAttachModeParameter, TypedValue::MakeInt(kBoneAttachMode));
    return spawned;
}

// Catch-all entries are coloured by whether any part is left to lose, others by their value
// against colourThreshold: with a threshold of 30, a value of 20 is below and 30 itself already
// above. An empty entry shows its group instead.
uint32_t HitResponseSet::GetEntryDebugColour(const HitResponseSet* set, const Character* character,
                                             const HitResponseEntry* entry) {
    if (IsCatchAll(entry)) {
        PieceCandidatePair buffer[kCandidateCapacity];
        return GatherParts(set, character, nullptr, entry->definition->category, buffer) > 0
                   ? kColourCatchAllWithParts
                   : kColourCatchAllEmpty;
    }
    if (entry->value > 0.0f && entry->definition != nullptr)
        return entry->value < entry->definition->colourThreshold ? kColourBelowThreshold
                                                                 : kColourAboveThreshold;
    return set->IsClassEntry(entry) ? kColourClass : kColourOther;
}

const CharacterProfileRecord** Character::GetHitProfile(const Character* character,
                                                        const CharacterProfileRecord** out,
                                                        const BodyPart* surface, uint64_t extra) {
    // An override beats everything, the zone of the hit included.
    if (character->hitProfileOverride != nullptr) {
        *out = character->hitProfileOverride;
        return out;
    }
    const CharacterTypeRecord* type = character->typeRef.typeRecord;
    const CharacterProfileRecord* byDefault = type != nullptr ? type->defaultProfile : nullptr;
    *out = byDefault;
    // The zone's own profile is looked up only for a named surface on a character that has
    // responses and a threshold record at its current level. In all other cases the type's default
    // stands, which may be null.
    if (surface == nullptr || surface->name == 0 || character->hitResponses == nullptr ||
        character->GetHitThresholdRecord(nullptr, VitalsComponent::GetLevel(&character->vitals)) == nullptr)
        return out;
    const void* profile = nullptr;
    // The lookup writes through an untyped pointer, hence the local variable and the cast back.
    // The default is passed along with the zone's name.
    HitResponseBase::LookupZoneProfile(character->hitResponses, &profile, surface->name, byDefault, extra);
    *out = static_cast<const CharacterProfileRecord*>(profile);
    return out;
}
