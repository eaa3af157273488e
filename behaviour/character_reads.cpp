#include "behaviour/character_reads.h"

#include "behaviour/character_control.h"

#include "character/class/behaviour_settings.h"
#include "character/class/character.h"
#include "character/class/player_member_object.h"
#include "engine/data/named_ref.h"
#include "engine/world/messages.h"

uint8_t ControlFlagsOf(const Character* character) {
    return character->controlFlags;
}

EntityHandle ControlHandleOf(const Character* character) {
    return character->controlHandle;
}

bool IsCharacterActBlocked(const Character* character) {
    return character->IsActBlocked();
}

const BehaviourSettingsRecord* BehaviourSettingsOf(const Character* character) {
    return static_cast<const BehaviourSettingsRecord*>(NamedRef::Get(&character->behaviourSettings));
}

KeyedRequestHolder* KeyedRequestHolderOf(const Character* character) {
    return character->keyedRequests;
}

bool IsMemberObjectActive(const Character* character) {
    return character->memberObject != nullptr && character->memberObject->IsActive();
}

int32_t FindRegisteredId(const Character* character, uint64_t id) {
    for (int32_t i = 0; i < character->registeredIdCount; ++i)
        if (character->registeredIds[i] == id) return i;
    return -1;
}

int32_t ModuleListingOf(const Character* character, int32_t slot) {
    return Character::GetModuleListing(character, slot);
}

bool IsModuleListedFor(const Character* character, int32_t slot) {
    return Character::TypeListsModule(character, slot);
}

BehaviourModuleTable* BehaviourModulesOf(const Character* character) {
    return character->behaviourModules;
}

GameTime MarkStampAOf(const Character* character) {
    return character->markStampA;
}

GameTime MarkStampBOf(const Character* character) {
    return character->markStampB;
}

EntityHandle LinkHandleOf(const Character* character) {
    return Character::GetLinkHandle(character);
}

Vec4* CharacterTargetPointOf(const Character* character, Vec4* out, bool useService, int32_t a) {
    return Character::GetTargetPoint(character, out, useService, a);
}

LockedKeyVector* NamedValuesOf(Character* character) {
    return character->GetNamedValues();
}

EquipmentComponent* ItemHolderOf(const Character* character) {
    return Character::GetItemHolder(character);
}

const ValueBinding* SelectedEntryRecordOf(const Character* character) {
    return Character::GetSelectedEntryRecord(character);
}

KnowledgeEntryBase* SecondaryKnowledgeRecordOf(const Character* character) {
    return Character::GetSecondaryKnowledgeRecord(character);
}

Vec4* ClassOffsetPointOf(const Character* character, Vec4* out, const Vec4& point) {
    return Character::ApplyClassOffset(character, out, point);
}

TaskNode* CurrentMoveToTaskOf(const Character* character) {
    return Character::GetCurrentMoveToTask(character);
}

bool IsCharacterInState(const Character* character, int32_t bit) {
    return character->TestState(bit);
}

bool IsCharacterInBlockingState(const Character* character) {
    return Character::IsInBlockingState(character);
}

bool IsModuleZeroActiveFor(const Character* character) {
    return Character::IsModuleZeroActive(character);
}

bool IsCharacterInExclusiveState(const Character* character) {
    return Character::IsInExclusiveState(character);
}

bool IsCharacterEquipBlocked(const Character* character) {
    return Character::IsEquipBlocked(character);
}

bool IsCharacterRunningOwnLogic(const Character* character) {
    return character->RunsOwnLogic();
}

bool CanCharacterActOnPrimaryRecord(const Character* character) {
    return Character::CanActOnPrimaryRecord(character);
}

void RequestEquipModeOf(Character* character, int32_t mode, int32_t item) {
    Character::RequestEquipMode(character, mode, item);
}

void EvaluateSelectionSetOf(Character* character) {
    Character::EvaluateSelectionSet(character);
}

void ClearOverrideIdOf(Character* character) {
    Character::ClearOverrideId(character);
}

void ResetInteractionListOf(Character* character, int32_t kind) {
    Character::ResetInteractionList(character, kind);
}

void RequestFaceDefaultOf(Character* character, GameTime duration, std::source_location loc) {
    Character::RequestFaceDefault(character, duration, loc);
}

void BeginEngineOverrideOf(Character* character) {
    Character::BeginEngineOverride(character);
}

void EndEngineOverrideOf(Character* character) {
    Character::EndEngineOverride(character);
}

void RefreshEngineStateOf(Character* character) {
    Character::RefreshEngineState(character);
}

void SetUsedObjectOf(Character* character, const CharacterUsedObjectOrder& order) {
    Character::SetUsedObject(character, order);
}

int32_t OverridePriorityOf(const Character* character) {
    return character->GetOverridePriority();
}

bool IsHeldByOverrideOf(const Character* character) {
    return character->IsHeldByOverride();
}

const ScriptWaitLink* RequestWaitOf(const Character* character) {
    return &character->requestWait;
}

uint8_t* MovementFlagsOf(Character* character) {
    return character->movementFlags;
}

uint8_t& TrackFlagsOf(Character* character) {
    return character->trackFlags;
}

InventoryItem* CurrentItemOf(const Character* character) {
    return character->GetCurrentItem();
}

void SaveTransformOf(Character* character) {
    Character::SaveTransform(character);
}

void ClearSavedTransformOf(Character* character) {
    Character::ClearSavedTransform(character);
}

bool IsNearSavedTransformOf(const Character* character) {
    return Character::IsNearSavedTransform(character);
}

bool CopyLinkedEntityRecordOf(const Character* character, const WorldEntity* linked,
                              CharacterControlRecord* request) {
    return character->CopyLinkedEntityRecord(linked, request);
}

CharacterActionObject* ActionObjectOf(const Character* character) {
    return character->GetActionObject();
}

bool IsActionObjectTopFlagged(const CharacterActionObject* object) {
    return (object->flags & CharacterActionObject::kTopFlag) != 0;
}

bool IsActionObjectRunning(const CharacterActionObject* object) {
    return object->IsActionRunning();
}

void FinishActionObjectAction(CharacterActionObject* object, GameTime delay) {
    object->FinishAction(delay);
}

float* MoveSpeedRefOf(Character* character) {
    return Character::GetMoveSpeedRef(character);
}

uint8_t& EngagementFlagsOf(Character* character) {
    return character->engagementFlags;
}

Transform* ComputeMoveDestinationOf(const Character* character, Transform* out, const Transform& wanted,
                                    int32_t mode) {
    return Character::ComputeMoveDestination(character, out, wanted, mode);
}

void PushAnimationRequestOf(Character* character, const AnimationRequest& request, std::source_location loc) {
    Character::PushAnimationRequest(character, request, loc);
}

void SetFacePointOf(Character* character, const Vec4& point) {
    Character::SetFacePoint(character, point);
}

void RequestFaceDirectionOf(Character* character, const Vec4& direction, GameTime duration,
                            std::source_location loc) {
    Character::RequestFaceDirection(character, direction, duration, loc);
}

HerdMemberRecord* HerdMemberRecordOf(const Character* character) {
    return character->GetHerdMemberRecord();
}

EntityHandle LinkedEntityHandleOf(const Character* character) {
    return character->GetLinkedEntityHandle();
}

bool IsPointWithinAimConeOf(const Character* character, const Vec4& point) {
    return Character::IsPointWithinAimCone(character, point);
}

bool UseCurrentInteractionPointOf(Character* character, int32_t kind, bool* outReachable, float* outCost,
                                  int32_t unused) {
    return Character::UseCurrentInteractionPoint(character, kind, outReachable, outCost, unused);
}

GameTime PlayerLookupStampOf(const Character* character) {
    return character->playerLookupStamp;
}

GameTime FirstSlotStampOf(const Character* character) {
    return character->slotStamps[0];
}

uint64_t WorldIdOf(const Character* character) {
    return character->worldId;
}

uint8_t& ArrivalFlagsOf(Character* character) {
    return character->arrivalFlags;
}

void SetOverrideIdOf(Character* character, uint64_t id) {
    Character::SetOverrideId(character, id);
}

// The setters of behaviour/character_control.h.
void SetPostureMode(Character* character, int32_t mode, int32_t /*blend*/) {
    character->postureMode = mode;
}

void SignalRequestTarget(Character* character, uint64_t id) {
    if (!character->controlHandle.IsLive()) return;
    QueueNamedMessage(character->GetHandle(), GetGlobalMessageQueue(), id, character->controlHandle);
}

void ReleaseRequestTarget(Character* character) {
    character->controlHandle = EntityHandle{};
}

bool RegisterId(Character* character, uint64_t id) {
    if (FindRegisteredId(character, id) >= 0) return true;
    if (character->registeredIdCount >= Character::kRegisteredIdCapacity) return false;
    character->registeredIds[character->registeredIdCount++] = id;
    return true;
}

void UnregisterId(Character* character, uint64_t id) {
    const int32_t at = FindRegisteredId(character, id);
    if (at < 0) return;
    for (int32_t i = at + 1; i < character->registeredIdCount; ++i)
        character->registeredIds[i - 1] = character->registeredIds[i];
    --character->registeredIdCount;
}

void SetHoldUntilStamp(Character* character, GameTime until) {
    character->holdUntilStamp = until;
}

void SetLinkedEntity(Character* character, const WorldEntity* entity) {
    character->linkedEntity = EntityHandle::FromEntity(entity);
}

void SetEquipModeOf(Character* character, int32_t mode, bool equip, bool preferUsable) {
    Character::SetEquipMode(character, mode, equip, preferUsable);
}

bool EquipUsableItemOf(Character* character, int32_t flag) {
    return Character::EquipUsableItem(character, flag);
}

bool EquipReadyItemOfKind4Of(Character* character, int32_t flag) {
    return Character::EquipReadyItemOfKind4(character, flag);
}

GameTime ItemStampOf(const Character* character) {
    return character->itemStamp;
}

uint8_t& ModuleFrameFlagsOf(Character* character) {
    return character->moduleFrameFlags;
}

uint8_t& PointHoldingFlagsOf(Character* character) {
    return character->pointHoldingFlags;
}

void BeginOverrideAOf(Character* character, uint8_t level) {
    Character::BeginOverrideA(character, level);
}

void BeginOverrideBOf(Character* character, uint8_t level) {
    Character::BeginOverrideB(character, level);
}

void BeginOverrideCOf(Character* character) {
    Character::BeginOverrideC(character);
}

void EndOverrideAOf(Character* character) {
    Character::EndOverrideA(character);
}

void EndOverrideBOf(Character* character) {
    Character::EndOverrideB(character);
}

void EndOverrideCOf(Character* character) {
    Character::EndOverrideC(character);
}

void SetCharacterBusy(Character* character, bool busy) {
    Character::SetBusy(character, busy);
}

float BodyRadiusOf(const Character* character) {
    return Character::GetRadius(character);
}

bool IsCharacterFlagBSet(const Character* character) {
    return Character::GetFlagB(character);
}

GameTime LastAlertStampOf(const Character* character) {
    return character->lastAlertStamp;
}

GameTime& PointUseStampOf(Character* character) {
    return character->pointUseStamp;
}

GameTime& LastActionStampOf(Character* character) {
    return character->lastActionStamp;
}

Vec4* MoveGoalOf(const Character* character, Vec4* out) {
    return Character::GetMoveGoal(character, out);
}

bool IsCharacterOtherwiseBusy(const Character* character) {
    return Character::IsOtherwiseBusy(character);
}
