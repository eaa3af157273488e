// What a carrier makes of the engine's calls as it enters the world: its movement record, its
// slot records, its animation set, its engine object and its collision object.

#include "character/class/item_records.h"
#include "character/variants/character_variants.h"
#include "engine/actors/entity_attachment.h"
#include "engine/animation/stance_profiles.h"
#include "engine/spatial/collision_object.h"

namespace {

// The class word of the current item's record while the carrier holds it in stance 1, else 0.
int32_t HeldItemClass(const CharacterVariantB* carrier, int32_t stance) {
    if (stance != 1) return 0;
    uint64_t item = 0;
    Character::GetCurrentItemId(carrier, &item);
    const ItemDefinitionRecord* record = ItemDefinition::FindByKey(item);
    return record != nullptr ? record->typeCode : 0;
}

}  // namespace

void CharacterVariantB::RefreshStanceProfile(SpawnResult* out, bool useItemStance) {
    *out = SpawnResult{};
    ProfileSource* source = Entity::GetProfileSource(this);
    if (source == nullptr) {
        out->code = kNoMovementSource;
        return;
    }
    const int32_t stance = useItemStance ? DecideItemStance(this) : static_cast<int32_t>(GetStanceValue());
    const StanceProfile* record =
        ProfileSource::Select(source, profileKey, kMovementRecordKey, HeldItemClass(this, stance));
    // Nothing filed for the carrier leaves its movement fields as they were.
    if (record == nullptr) return;
    for (int32_t i = 0; i < kMovementValueCount; ++i) stanceProfile[i] = record->words[i];
    stanceProfile[kMovementFlagsWord] = record->flags;
    GetMotionCounts().movementRecords.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantB::BindSlotRecordsOrFallback(SpawnResult* out, int32_t flag) {
    BindSlotRecords(out, this, kMovementRecordKey, 0);
    if (out->code > 0) Character::BindSlotRecordsOrFallback(out, flag);
}

void CharacterVariantB::BindAnimationSet(SpawnResult* out) {
    Character::BindAnimationSet(out);
    if (out->code >= 1) return;
    animationSetWord = kDefaultAnimationSetWord;
    *out = SpawnResult{};
    GetMotionCounts().animationSets.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantB::CreateKeyedAttachments(SpawnResult* out) {
    *out = SpawnResult{};
    EntityAttachment* object = EntityAttachment::Create();
    if (object == nullptr) return;
    EntityAttachment::Bind(object, this, kEngineObjectKind);
    AddAttachment(object);
    GetMotionCounts().engineObjects.fetch_add(1, std::memory_order_relaxed);
}

PhaseResult* CharacterVariantB::CreateCollisionObject(PhaseResult* out) {
    *out = PhaseResult{};
    collisionObject = CollisionObjects::CreateFor(this, static_cast<uint64_t>(id));
    if (collisionObject == nullptr) return out;
    collisionMarked = 1;
    UpdateFootprint(this);
    GetMotionCounts().collisionObjects.fetch_add(1, std::memory_order_relaxed);
    return out;
}

void CharacterVariantB::ReleaseCollisionObject(CharacterVariantB* carrier) {
    if (carrier->collisionObject == nullptr) return;
    CollisionObjects::Destroy(carrier);
    carrier->collisionObject = nullptr;
    carrier->collisionMarked = 0;
}
