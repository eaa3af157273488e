/*
 * Keeps an entry in the owner's target slots that asks for positions near the owner's primary
 * known subject. Init finds or adds the entry and stores its index in targetSlot, where -1 means
 * none; UpdateTargetSlot then switches the entry's wants-target flag as conditions change, and
 * ReleaseTargetSlot gives the slot back. The entry's callback, GatherTargetPositions, leads to
 * QueryTargetPosition, which does the actual lookup.
 */
#include "character/class/area_record.h"

#include "character/class/character.h"
#include "engine/actors/carrier_view.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/target_slots.h"
#include "world/handle_and_transform.h"
#include "world/position_query_cache.h"

namespace {

// The owner wants a target while nothing hit it lately and its primary subject, if any, is
// far from the player.
bool WantsTarget(const Character* character) {
    EntityHandle hitBy;
    if (character->GetHitReportHandle(&hitBy)->IsLive()) return false;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    if (record == nullptr) return true;
    const WorldEntity* player = GetPlayerCharacter();
    // Without a player there is no distance to judge, so a character with a known subject wants
    // nothing, while one without a subject has already answered yes above.
    if (player == nullptr) return false;
    HandleAndTransform subject;
    record->GetPosition(&subject);
    const Vec4 apart = player->transform.position - subject.transform.position;
    const float squared = apart.x * apart.x + apart.y * apart.y + apart.z * apart.z;
    return squared > AreaRecord::kWantsTargetDistance * AreaRecord::kWantsTargetDistance;
}

// The target entry's slot asks for the positions near what its character's primary subject is
// known by.
int32_t GatherTargetPositions(void* items, int32_t capacity, void* context) {
    // The context is the plain character pointer Init passed to Add, not a handle, so the
    // character must outlive the entry.
    const auto* character = static_cast<const Character*>(context);
    return AreaRecord::QueryTargetPosition(character->GetHandle(), static_cast<Vec4*>(items), capacity);
}

}  // namespace

void AreaRecord::Init(AreaRecord* record, Character* character, const SpawnParameterSet* description) {
    record->owner = character->GetHandle();
    record->targetSlot = -1;
    const bool keeps = SpawnParameterSet::GetBool(description, kKeepsTargetEntryKey, true);
    TargetSlots* slots = character->targetSlots;
    if (!keeps || slots == nullptr) return;
    // Slots that hold the entry already keep it rather than take it twice.
    int32_t index = TargetSlots::Find(slots, kTargetEntryKey);
    if (index < 0) index = TargetSlots::Add(slots, kTargetEntryKey, 16, 1, &GatherTargetPositions, character);
    if (index < 0) return;
    record->targetSlot = index;
    // A kept entry starts out wanting a target, until the first UpdateTargetSlot judges the
    // conditions.
    if (TargetSlots::Entry* entry = TargetSlots::GetOccupiedEntry(slots, index))
        entry->flags |= TargetSlots::kWantsTarget;
}

bool AreaRecord::SetOwnAreaFromObject(AreaRecord* record, const void* object) {
    AreaHandle found;
    AreaPool::FindByAttachedObject(GetAreaPool(), &found, object);
    // A failed lookup leaves the previous ownArea in place.
    if (!IsAreaHandleValid(found)) return false;
    record->ownArea = found;
    return true;
}

void AreaRecord::ReleaseTargetSlot(AreaRecord* record) {
    if (record->targetSlot == -1) return;
    Character* owner = Character::Cast(record->owner.Resolve());
    if (owner == nullptr || owner->targetSlots == nullptr) return;
    if (!Check(record->targetSlot >= 0 && record->targetSlot < TargetSlots::kSlotCount,
               "targetSlot >= 0 && targetSlot < kSlotCount", "an area record's target slot past the eighth"))
        return;
    TargetSlots::ReleaseSlot(owner->targetSlots, record->targetSlot);
    // Back to -1, so a second release returns at the first test and cannot free a slot that
    // someone else has taken since.
    record->targetSlot = -1;
}

void AreaRecord::UpdateTargetSlot(Character* /*character*/) {
    const Character* c = Character::Cast(owner.ResolveAndTouch());
    if (c == nullptr || c->targetSlots == nullptr || targetSlot == -1) return;
    TargetSlots::Entry* entry = TargetSlots::GetOccupiedEntry(c->targetSlots, targetSlot);
    if (entry == nullptr) return;
    const bool wants = WantsTarget(c);
    if (((entry->flags & TargetSlots::kWantsTarget) != 0) == wants) return;
    // The flag is known to differ from what is wanted, so one toggle is right both ways: set and
    // unwanted clears it, clear and wanted sets it.
    entry->flags ^= TargetSlots::kWantsTarget;
}

int32_t AreaRecord::QueryTargetPosition(const EntityHandle& handle, Vec4* buffer, int32_t count) {
    const Character* character = Character::CastAny(handle.Resolve());
    const KnowledgeEntryBase* record =
        character != nullptr ? Character::GetPrimaryKnowledgeRecord(character) : nullptr;
    // Covers both a handle that gives no character and a character with no primary record; the
    // buffer is left untouched.
    if (record == nullptr) return 0;
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    record->GetPosition(&known);
    Vec4 position = known.transform.position;
    // A carrier is looked for ahead of where it stands, along its heading.
    CarrierView carrier;
    if (Entity::AsCarrier(record->GetSubjectEntity(), &carrier)) {
        const Vec4 axis = Transform::Forward(&carrier.carrier->transform);
        position.x += axis.x * kCarrierOffset.x;
        position.y += axis.y * kCarrierOffset.y;
        position.z += axis.z * kCarrierOffset.z;
    }
    // Set last, since position was copied whole from the record and the carrier step changes only
    // x, y and z.
    position.w = kQueryPositionW;
    return PositionQueryCache::Query(GetPositionQueryCache(), position, buffer, count);
}
