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

bool IsCharacterReadyForTargetAction(const Character* character) {
    return Character::IsReadyForTargetAction(character);
}

bool HasCharacterFreshLocalTarget(const Character* character) {
    return character->HasFreshLocalTarget();
}

bool IsCharacterMarkARecent(const Character* character) {
    return Character::IsMarkARecent(character);
}

bool IsCharacterMarkBRecent(const Character* character) {
    return Character::IsMarkBRecent(character);
}

bool IsCharacterResponsive(const Character* character) {
    return character->IsResponsive();
}

bool IsCharacterEngaged(const Character* character) {
    return character->IsEngaged();
}

const Vec4& LocalTargetPointOf(const Character* character) {
    return character->localTargetPoint;
}

void RememberPositionOf(Character* character, const Vec4& point, float radius, GameTime duration) {
    Character::RememberPosition(character, point, radius, duration);
}

bool SetLocalTargetPointOf(Character* character, const Vec4& worldPoint, bool flag) {
    return Character::SetLocalTargetPoint(character, worldPoint, flag);
}

Vec4 PointOfInterestOf(const Character* character) {
    return Character::GetPointOfInterest(character);
}

void ClearLocalTargetHandleOf(Character* character) {
    Character::ClearLocalTargetHandle(character);
}

uint8_t SearchRequestedOf(const Character* character) {
    return character->searchRequested;
}

bool IsCharacterInStateA(const Character* character) {
    return character->IsInStateA();
}

bool IsModuleEnabledFor(const Character* character, int32_t index) {
    return Character::IsModuleEnabled(character, index);
}

bool HasCharacterAreaDestination(const Character* character) {
    return Character::HasAreaDestination(character);
}

float AreaRadiusValueOf(const Character* character) {
    return Character::GetAreaRadiusValue(character);
}

GameTime RoleStampOf(const Character* character) {
    return character->roleStamp;
}

EntityHandle* DestinationHandleOf(Character* character) {
    return Character::GetDestinationHandle(character);
}

void SetArmedStateOf(Character* character, int32_t state, bool flag) {
    Character::SetArmedState(character, state, flag);
}

void ClearBehaviourTargetObjectOf(Character* character) {
    Character::ClearBehaviourTargetObject(character);
}

uint8_t RequestDefinitionByteOf(const Character* character) {
    return Character::GetRequestDefinitionByte(character);
}

bool IsCharacterVetoed(const Character* character) {
    return character->IsVetoed();
}

bool IsCharacterFlaggedOrStampElapsed(const Character* character) {
    return Character::IsFlaggedOrStampElapsed(character);
}

bool IsCharacterNearDistinguishedOrStale(const Character* character) {
    return Character::IsNearDistinguishedOrStale(character);
}

bool PassesCharacterActionRules(const Character* character) {
    return Character::PassesActionRules(character);
}

uint8_t RestrictedKindsOf(const Character* character) {
    return character->restrictedKinds;
}

GameTime ZoneStampOf(const Character* character) {
    return character->zoneStamp;
}

GameTime ActivityStampOf(const Character* character) {
    return character->activityStamp;
}

bool IsCharacterInPointStance(const Character* character) {
    return Character::IsInPointStance(character);
}

bool PassesPrimaryTargetGateOf(const Character* character) {
    return Character::PassesPrimaryTargetGate(character);
}

bool IsCharacterLinkReady(const Character* character) {
    return Character::IsLinkReady(character);
}

uint32_t VetoFlagsOf(const Character* character) {
    return Character::VetoFlags(character);
}

GameTime PointStampOf(const Character* character) {
    return character->pointStamp;
}

GameTime& PositionFailedStampOf(Character* character) {
    return character->positionFailedStamp;
}

GameTime& PositionDoneStampOf(Character* character) {
    return character->positionDoneStamp;
}

uint64_t TypeKeyOf(const Character* character) {
    return character->typeRef.key;
}

int32_t OverrideValueOf(const Character* character) {
    return Character::GetOverrideValue(character);
}

CharacterAimRecord& AimRecordOf(Character* character) {
    return character->aimRecord;
}

bool IsCharacterCombatReady(const Character* character) {
    return character->IsCombatReady();
}

bool IsEngagementCandidateFor(const Character* character) {
    return Character::IsEngagementCandidate(character);
}

GameTime VetoStampOf(const Character* character) {
    return character->vetoStamp;
}

GameTime ClockNowOf(const Character* character) {
    return Character::NowOfCharacter(character);
}

bool IsCharacterLocomotionIdle(const Character* character) {
    return character->IsIdle();
}

bool CanCharacterUseFeatureB(const Character* character) {
    return Character::CanUseFeatureB(character);
}

bool IsCharacterBlockingItemAction(const Character* character) {
    return character->BlocksItemAction();
}

bool IsCharacterBlockingEngagement(const Character* character) {
    return character->BlocksEngagement();
}

bool AcceptsAimPointOf(const Character* character, const Vec4& point) {
    return character->AcceptsAimPoint(point);
}

HeldItem* CarriedItemOf(const Character* character) {
    return character->GetCarriedItem();
}

GameTime LastEngageStampOf(const Character* character) {
    return character->lastEngageStamp;
}

GameTime RegionStampOf(const Character* character) {
    return character->regionStamp;
}

bool IsCharacterLinkedObjectBusy(const Character* character) {
    const CharacterLinkedObject* linked = character->GetLinkedObject();
    return linked != nullptr && (linked->stateWord & CharacterLinkedObject::kBusyBit) != 0;
}

void SetForceConditionOf(Character* character, bool on) {
    Character::SetForceCondition(character, on);
}
