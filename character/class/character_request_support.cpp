// The character operations the default module's request states lean on: the saved transform,
// the override id with the ids gathered for it, and the feature test.

#include "character/class/character.h"
#include "character/class/use_candidates.h"
#include "character/core/character_definition.h"
#include "engine/animation/attach_record.h"
#include "engine/world/entity_state.h"
#include "navigation/target_slots.h"

namespace {

// The key the override id is kept under in the target slots.
constexpr uint64_t kOverrideKey = 0xd0f17a2c3f687b4;
constexpr int32_t kOverrideSlotCapacity = 12;
constexpr int32_t kOverrideSlotCount = 1;
constexpr int32_t kFeatureByte = 4;
constexpr float kOverrideEntryWeight = 1.0f;

// The override slot gathers what the override lets the character use.
int32_t GatherOverrideUses(void* items, int32_t capacity, void* context) {
    const auto* character = static_cast<const Character*>(context);
    return Character::GatherUseCandidates(character->GetHandle(), static_cast<UseCandidate*>(items),
                                          capacity);
}

void RemoveOverrideSlot(Character* character) {
    if (character->targetSlots != nullptr) TargetSlots::RemoveByKey(character->targetSlots, kOverrideKey);
}

}  // namespace

void Character::SaveTransform(Character* character) {
    Transform::Assign(&character->savedTransform, &character->transform);
    character->statusFlags[kSavedMarkByte] |= kTransformSaved;
}

bool Character::IsNearSavedTransform(const Character* character) {
    if (!IsTransformSaved(character)) return false;
    const Vec4& saved = character->savedTransform.position;
    const Vec4& now = character->transform.position;
    const float x = saved.x - now.x, y = saved.y - now.y, z = saved.z - now.z;
    return x * x + y * y + z * z <= kNearSavedTransformSquared;
}

void Character::BeginEngineOverride(Character* character) {
    Entity::BeginEngineOverride(character);
}

void Character::EndEngineOverride(Character* character) {
    Entity::EndEngineOverride(character);
}

void Character::RefreshEngineState(Character* character) {
    Entity::RefreshEngineState(character);
}

// The override is an entry of the selection set under its key, and the ids the set's entries
// list are gathered again for it.
void Character::SetOverrideId(Character* character, uint64_t id) {
    if (id == 0) {
        if (character->overrideId != 0) ClearOverrideId(character);
        return;
    }
    if (id == character->overrideId) return;
    SelectionSet::Remove(&character->selectionSet, kOverrideEntryKey);
    SelectionSet::Put(&character->selectionSet, {kOverrideEntryKey, id, kOverrideEntryWeight, 0, nullptr, 0});
    character->overrideId = id;
    RebuildOverrideIdList(character);
    TargetSlots* slots = character->targetSlots;
    if (slots == nullptr || TargetSlots::Find(slots, kOverrideKey) >= 0) return;
    TargetSlots::Add(slots, kOverrideKey, kOverrideSlotCapacity, kOverrideSlotCount, &GatherOverrideUses,
                     character);
}

void Character::ClearOverrideId(Character* character) {
    KeyedRecordSet::Remove(&character->overrideSet, kOverrideKey);
    SelectionSet::Remove(&character->selectionSet, kOverrideEntryKey);
    character->overrideId = 0;
    character->overrideIdCount = 0;
    RemoveOverrideSlot(character);
}

// The held item's definition is the other way to the feature; this build's items carry no
// definition records, so the definition's flag alone decides.
bool Character::CanUseFeature(const Character* character) {
    return GetDefinitionRecord(character)->flagBytes[kFeatureByte] != 0;
}

// The stricter form: an announced character may always; otherwise the feature itself, after
// which only a subject of the feature rule's class could veto. That class has no identity in
// this build (no class bit is fixed for it), so no subject is of it.
bool Character::CanUseFeatureB(const Character* character) {
    if ((character->worldFlags & kPlayerTeamFlag) != 0) return true;
    return CanUseFeature(character);
}

void Character::RefreshRide(Character* character) {
    if (character == nullptr) return;
    const AttachRecord* record = Entity::GetAttachRecord(character);
    character->rideAttachmentValue = record != nullptr ? record->ridingKey : 0;
    character->rideRefresh = 1;
}

bool Character::ApplyPoseKey(Character* character, uint64_t key, int32_t flags) {
    if (character == nullptr || key == 0) return false;
    Entity::StartPose(character, 0, key, kPoseKeyBlend, flags);
    return true;
}
