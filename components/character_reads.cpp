#include "components/character_reads.h"

#include "character/class/character.h"
#include "engine/animation/attach_record.h"

const CharacterFootRecord* FootRecordOf(const Character* character, uint64_t clip) {
    return character->GetFootRecord(clip);
}

uint64_t RideTuningNameOf(const Character* character, int32_t index) {
    return index == 0 || index == 1 ? character->rideTuningNames[index] : 0;
}

bool RefusesBump(const Character* character, float /*radius*/) {
    return character->refusesBumps != 0;
}

void RefreshRide(Character* character) {
    if (character == nullptr) return;
    const AttachRecord* record = Entity::GetAttachRecord(character);
    character->rideAttachmentValue = record != nullptr ? record->ridingKey : 0;
    character->rideRefresh = 1;
}

Character* OwnerCharacterOf(WorldEntity* entity) {
    return static_cast<Character*>(entity);
}

const Character* OwnerCharacterOf(const WorldEntity* entity) {
    return static_cast<const Character*>(entity);
}

bool FacingOverrideOf(const Character* character, Vec4* out) {
    return character->GetFacingOverride(out);
}

bool SendToCharacterModule(Character* character, uint64_t messageId) {
    return Character::SendToActiveModule(character, messageId);
}

uint64_t CurrentActionKeyOf(const Character* character) {
    return character->GetCurrentActionKey();
}

bool CanCharacterHeadTo(const Character* character, float heading) {
    return character->CanHeadTo(heading);
}

GameTime* TimeSinceKnowledgeOf(const Character* character, GameTime* out) {
    return Character::TimeSinceKnowledge(character, out);
}

Vec4* ViewPointOf(const Character* character, Vec4* out) {
    return Character::GetViewPoint(character, out);
}

uint64_t VoiceValueOf(const Character* character) {
    return character->voiceValue;
}

uint8_t PoseReactionsOf(const Character* character) {
    return character->poseReactions;
}

WorldEntity* AttachedEntityOf(const Character* character, uint64_t key) {
    return Character::FindAttachedEntity(character, key);
}

void DirectionOverrideOf(const Character* character, DirectionOverrideRecord* out) {
    character->GetDirectionOverride(out);
}

bool IsCharacterInPosture(const Character* character, uint32_t mask) {
    return character->TestPosture(mask);
}

const SupportObject* RegisteredObjectOf(const Character* character, int32_t index) {
    return character->GetRegisteredObject(index);
}

MotionController* MotionControllerOf(const Character* character, uint64_t id) {
    return character->GetMotionController(id);
}

TravelContext* TravelContextOf(const Character* character) {
    return character->GetTravelContext();
}

const TransitionSettings* TransitionSettingsOf(const Character* character) {
    return character->GetTransitionSettings();
}

const Character* DynamicCastToCharacter(const WorldEntity* entity) {
    return dynamic_cast<const Character*>(entity);
}

InventoryItem* EquippedPrimaryItemOf(const Character* character) {
    return Character::GetEquippedPrimaryItem(character);
}

uint8_t AuxFlagsOf(const Character* character) {
    return character->auxFlags;
}

void RefreshEquipStateOf(Character* character) {
    Character::RefreshEquipState(character);
}

uint64_t* ItemKindPresetKeyOf(const Character* character, uint64_t* out, int32_t kind) {
    return character->GetItemKindPresetKey(out, kind);
}

bool HasCharacterNoEnabledModules(const Character* character) {
    return Character::HasNoEnabledModules(character);
}

void OnCharacterItemEventA(Character* character, bool defaultTime) {
    character->OnItemEventA(defaultTime);
}

void OnCharacterItemEventB(Character* character, bool defaultTime) {
    character->OnItemEventB(defaultTime);
}

bool ApplyCharacterPoseKey(Character* character, uint64_t key, int32_t flags) {
    return Character::ApplyPoseKey(character, key, flags);
}

bool HasCharacterPoseOverride(const Character* character) {
    return character->HasPoseOverride();
}

const ItemDefinitionRecord* Virtual733DefinitionOf(const Character* character) {
    return Character::LookupVirtual733Definition(character);
}

const EntityHandle* LocalTargetHandleOf(const Character* character) {
    return &character->localTargetHandle;
}

bool IsCharacterPlayerTracked(const Character* character) {
    return Character::IsPlayerTracked(character);
}

void OnCharacterBusyUseTarget(Character* character) {
    character->OnBusyUseTarget();
}

Vec4* ViewOffsetOf(const Character* character, Vec4* out) {
    return character->GetViewOffset(out);
}

void PlaceCharacterAt(Character* character, const Transform& pose) {
    character->PlaceAt(pose);
}

bool IsCharacterComponent19Flag(const Character* character) {
    return Character::QueryComponent19Flag(character);
}

void ResetCharacterInteraction(Character* character) {
    character->ResetInteraction();
}

void OnCharacterUseStarted(Character* character) {
    character->OnUseStarted();
}

PhysicsProxy* PhysicsProxyOf(Character* character) {
    return &character->physicsProxy;
}

const PhysicsProxy* PhysicsProxyOf(const Character* character) {
    return &character->physicsProxy;
}

int32_t LocomotionModeOf(const Character* character) {
    return character->GetLocomotionMode();
}

const Vec4& PushVectorOf(const Character* character) {
    return character->pushVector;
}

void SetCharacterReactionTag(Character* character, uint64_t tag) {
    character->reactionTag = tag;
}

const CharacterWeaponDefinition* WeaponDefinitionOf(const Character* character) {
    return Character::LookupWeaponDefinition(character);
}

void ResetCharacterLinkMotion(Character* character, uint64_t key, bool flag) {
    character->ResetLinkMotion(key, flag);
}

bool IsCharacterLinkProbeSet(const Character* character) {
    return (character->stateBits & g_linkProbeStateBit) != 0;
}

void OnCharacterLeaveEvent(Character* character, bool eventMissing) {
    character->OnLeaveEvent(eventMissing);
}

void OnCharacterPoseEvent(Character* character, bool eventMissing) {
    character->OnPoseEvent(eventMissing);
}

Vec4* CharacterAimPointOf(const Character* character, Vec4* out) {
    return Character::GetAimPoint(character, out);
}

const HandTargetRecord* HandTargetsOf(const Character* character) {
    return &character->handTargets;
}

bool DoesCharacterAllowItemPose(const Character* character) {
    return character->AllowsItemPose();
}

bool IsCharacterInAction(const Character* character) {
    return character->IsInAction();
}

bool TestCharacterMotionGate(const Character* character, uint32_t word, int32_t mode) {
    return character->TestMotionGate(word, mode);
}
