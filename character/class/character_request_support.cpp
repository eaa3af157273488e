// The character operations the default module's request states lean on: the saved transform,
// the override id with the ids gathered for it, and the feature test.

#include "character/class/character.h"
#include "character/class/character_run_counts.h"
#include "character/class/shared_settings.h"
#include "character/class/use_candidates.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/actors/held_item.h"
#include "engine/animation/attach_record.h"
#include "engine/world/entity_item_data.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/target_slots.h"

uint8_t g_featureGroupSizeFlag = 0;

namespace {

// The key the override id is kept under in the target slots.
constexpr uint64_t kOverrideKey = 0xd0f17a2c3f687b4;
constexpr int32_t kOverrideSlotCapacity = 12;
constexpr int32_t kOverrideSlotCount = 1;
constexpr int32_t kFeatureByte = 4;
constexpr float kOverrideEntryWeight = 1.0f;
// The class whose subjects the feature rule tests, the group sizes it counts and how near a
// watched character must stand to close the gate (a factor of its near radius).
constexpr uint64_t kFeatureSubjectType = 0x9ac5fba6ad7337b9;
constexpr int32_t kSmallGroup = 2;
constexpr int32_t kGroupAfterSubject = 2;
constexpr float kFeatureNearFactor = 1.0f;
constexpr uint8_t kWatchTeam = 6;
// The name-registry group of the definitions item tasks are made from.
constexpr uint64_t kItemTaskGroup = 0x89c3b07b545891f;

// The override slot gathers what the override lets the character use.
int32_t GatherOverrideUses(void* items, int32_t capacity, void* context) {
    const auto* character = static_cast<const Character*>(context);
    return Character::GatherUseCandidates(character->GetHandle(), static_cast<UseCandidate*>(items),
                                          capacity);
}

void RemoveOverrideSlot(Character* character) {
    if (character->targetSlots != nullptr) TargetSlots::RemoveByKey(character->targetSlots, kOverrideKey);
}

bool FeatureGateOpens(const Character* character) {
    if ((character->worldFlags & Character::kPlayerTeamFlag) != 0) return true;
    if (!character->CanUseFeatureOverrideA() && !character->CanUseFeatureOverrideB() &&
        !Character::CanUseFeature(character))
        return false;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr;
    if (subject == nullptr || !IsOfClass(subject->typeRecord, TypeRegistry::Find(kFeatureSubjectType)))
        return true;
    const auto* item = static_cast<const HeldItem*>(subject->GetHeldItem());
    if (item != nullptr && item->definition != nullptr &&
        (item->definition->flags & HeldItemDefinition::kEngagesWhenUsed) != 0)
        return false;
    if (CharacterVariantE::CastAny(subject) == nullptr) return true;
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (settings->groupRule != 0) {
        if (coordinator != nullptr &&
            (g_featureGroupSizeFlag == 0 || ActorCoordinator::MemberCount(coordinator) > kSmallGroup) &&
            ActorCoordinator::CountWithKey(coordinator, record->Key) < kGroupAfterSubject)
            return false;
        return !Character::HasFeaturePosition(character) ||
               !Character::AnyTrackedCharacterNearPoint(character, character->transform.position,
                                                        kFeatureNearFactor);
    }
    // The team-6 members must know of the character's own team.
    return coordinator == nullptr ||
           ActorCoordinator::TeamMemberHasEntry(coordinator, kWatchTeam, character->team);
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

// A definition that allows the feature opens it; without one, the character's item data may:
// its source must allow it and its task's definition must be one the item tasks know.
bool Character::CanUseFeature(const Character* character) {
    if (HasDefinitionRecord(character) && GetDefinitionRecord(character)->flagBytes[kFeatureByte] != 0)
        return true;
    const EntityItemData* data = Entity::GetItemData(character);
    return data != nullptr && data->source != nullptr && data->source->featureByte != 0 &&
           NameRegistry::GetGroup(kItemTaskGroup, data->taskDefinitionKey, 0) != nullptr;
}

// The stricter form: an announced character may always; otherwise the feature itself (unless
// the class opens the gate), after which only a subject of the feature rule's class can veto:
// one holding an engaging item, or a variant-E subject the group is not ready for.
bool Character::CanUseFeatureB(const Character* character) {
    const bool opened = FeatureGateOpens(character);
    CharacterRunCounts::NoteFeatureGate(opened);
    return opened;
}

bool Character::ApplyPoseKey(Character* character, uint64_t key, int32_t flags) {
    if (character == nullptr || key == 0) return false;
    Entity::StartPose(character, 0, key, kPoseKeyBlend, flags);
    return true;
}
