#pragma once

// What the behaviour modules and their states read of a character beyond its class's own
// operations.

#include <cstdint>
#include <source_location>

#include "character/character_ops.h"

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

struct AnimationRequest;
class BehaviourModuleTable;
struct BehaviourSettingsRecord;
class Character;
class CharacterActionObject;
struct CharacterAimRecord;
struct CharacterControlRecord;
struct CharacterUsedObjectOrder;
class EquipmentComponent;
struct HeldItem;
struct HerdMemberRecord;
struct KeyedRequestHolder;
struct LockedKeyVector;
struct ScriptWaitLink;
class TaskNode;
struct Transform;
struct ValueBinding;
struct Vec4;

// The character's control flag byte (which requests its modules hold).
uint8_t ControlFlagsOf(const Character* character);
// The entity whose request the character's control holds.
EntityHandle ControlHandleOf(const Character* character);
// Whether the character may not act now.
bool IsCharacterActBlocked(const Character* character);
// The behaviour settings record the character's behaviourSettings names, or null.
const BehaviourSettingsRecord* BehaviourSettingsOf(const Character* character);
// The holder of keyed requests the character's type supplies; null when it supplies none.
KeyedRequestHolder* KeyedRequestHolderOf(const Character* character);
// The character has a member object and it is active.
bool IsMemberObjectActive(const Character* character);
// The index of `id` among the ids the character keeps registered; -1 for one it does not keep.
int32_t FindRegisteredId(const Character* character, uint64_t id);
// How the character's type lists module `slot`: 3 as opt-in, 1 otherwise, 0 when not listed.
int32_t ModuleListingOf(const Character* character, int32_t slot);
// The character's type lists module `slot`.
bool IsModuleListedFor(const Character* character, int32_t slot);
// The character's behaviour modules, or null before they are built.
BehaviourModuleTable* BehaviourModulesOf(const Character* character);
// When the character's marks A and B were last set.
GameTime MarkStampAOf(const Character* character);
GameTime MarkStampBOf(const Character* character);
// out := the aim service's point for the character when asked and it has one, else the first
// controller target block's point, in the character's frame; returns out.
Vec4* CharacterTargetPointOf(const Character* character, Vec4* out, bool useService, int32_t a);
// The character's keyed values, or null.
LockedKeyVector* NamedValuesOf(Character* character);
// The character's item holder, or null.
EquipmentComponent* ItemHolderOf(const Character* character);
// The record the character's selected entry names, or null while no entry is selected.
const ValueBinding* SelectedEntryRecordOf(const Character* character);
// out := `point` moved by the constant offset of the character's class; returns out.
Vec4* ClassOffsetPointOf(const Character* character, Vec4* out, const Vec4& point);
// The move-to task the character runs now, or null.
TaskNode* CurrentMoveToTaskOf(const Character* character);
// The character's state bit `bit` is set.
bool IsCharacterInState(const Character* character, int32_t bit);
bool IsCharacterInBlockingState(const Character* character);
// Module 0 is the character's active module.
bool IsModuleZeroActiveFor(const Character* character);
bool IsCharacterInExclusiveState(const Character* character);
bool IsCharacterEquipBlocked(const Character* character);
// False for a character driven from outside.
bool IsCharacterRunningOwnLogic(const Character* character);
bool CanCharacterActOnPrimaryRecord(const Character* character);

// The class's own operations, for modules and states that call them without the class
// (Character::RequestEquipMode, EvaluateSelectionSet, ClearOverrideId, ResetInteractionList,
// RequestFaceDefault, BeginEngineOverride, EndEngineOverride, RefreshEngineState).
void RequestEquipModeOf(Character* character, int32_t mode, int32_t item);
void EvaluateSelectionSetOf(Character* character);
void ClearOverrideIdOf(Character* character);
void ResetInteractionListOf(Character* character, int32_t kind);
void RequestFaceDefaultOf(Character* character, GameTime duration,
                          std::source_location loc = std::source_location::current());
void BeginEngineOverrideOf(Character* character);
void EndEngineOverrideOf(Character* character);
void RefreshEngineStateOf(Character* character);
// Gives the character the order to use an interactive object (Character::SetUsedObject).
void SetUsedObjectOf(Character* character, const CharacterUsedObjectOrder& order);
bool IsHeldByOverrideOf(const Character* character);
// The wait link of the script waiting on the character's current action request.
const ScriptWaitLink* RequestWaitOf(const Character* character);

// The character's two movement flag bytes, and its track flags, for modules that set bits in them.
uint8_t* MovementFlagsOf(Character* character);
uint8_t& TrackFlagsOf(Character* character);
// Character::SaveTransform, ClearSavedTransform and IsNearSavedTransform.
void SaveTransformOf(Character* character);
void ClearSavedTransformOf(Character* character);
bool IsNearSavedTransformOf(const Character* character);

// Character::CopyLinkedEntityRecord: copies what the linked entity hands the character into
// `request`; whether the copy carried anything.
bool CopyLinkedEntityRecordOf(const Character* character, const WorldEntity* linked,
                              CharacterControlRecord* request);
// The object whose running action a switched-away message request lets finish, or null.
CharacterActionObject* ActionObjectOf(const Character* character);
// The object's top flag (CharacterActionObject::kTopFlag) is set; whether its action runs; ends
// its running action after `delay`.
bool IsActionObjectTopFlagged(const CharacterActionObject* object);
bool IsActionObjectRunning(const CharacterActionObject* object);
void FinishActionObjectAction(CharacterActionObject* object, GameTime delay);

// Where the character's move speed is kept (Character::GetMoveSpeedRef).
float* MoveSpeedRefOf(Character* character);
// The character's engagement flag byte, for modules that set bits in it.
uint8_t& EngagementFlagsOf(Character* character);
// Character::ComputeMoveDestination: out := the destination a move task is handed for `wanted`.
Transform* ComputeMoveDestinationOf(const Character* character, Transform* out, const Transform& wanted,
                                    int32_t mode);
// Character::PushAnimationRequest, SetFacePoint and RequestFaceDirection.
void PushAnimationRequestOf(Character* character, const AnimationRequest& request,
                            std::source_location loc = std::source_location::current());
void SetFacePointOf(Character* character, const Vec4& point);
void RequestFaceDirectionOf(Character* character, const Vec4& direction, GameTime duration,
                            std::source_location loc = std::source_location::current());
// The character's record in its herd, or null.
HerdMemberRecord* HerdMemberRecordOf(const Character* character);

// The handle of the entity the character is linked to, as its kind answers it
// (Character::GetLinkedEntityHandle).
EntityHandle LinkedEntityHandleOf(const Character* character);
// Character::IsPointWithinAimCone.
bool IsPointWithinAimConeOf(const Character* character, const Vec4& point);
// Character::UseCurrentInteractionPoint.
bool UseCurrentInteractionPointOf(Character* character, int32_t kind, bool* outReachable, float* outCost,
                                  int32_t unused);
// When the player was last looked up for the character, and its first slot stamp.
GameTime PlayerLookupStampOf(const Character* character);
GameTime FirstSlotStampOf(const Character* character);
// The id of the world the character lives in.
uint64_t WorldIdOf(const Character* character);
// The character's arrival flags (kNearDestination), for the default module's states to set.
uint8_t& ArrivalFlagsOf(Character* character);
// Character::SetOverrideId.
void SetOverrideIdOf(Character* character, uint64_t id);
// Character::SetEquipMode, EquipUsableItem and EquipReadyItemOfKind4.
void SetEquipModeOf(Character* character, int32_t mode, bool equip, bool preferUsable);
bool EquipUsableItemOf(Character* character, int32_t flag);
bool EquipReadyItemOfKind4Of(Character* character, int32_t flag);
// When the character's current item last changed.
GameTime ItemStampOf(const Character* character);
// The character's module frame flags (kModuleFrameMark) and point holding flags, for modules
// that set bits in them.
uint8_t& ModuleFrameFlagsOf(Character* character);
uint8_t& PointHoldingFlagsOf(Character* character);
// Character::BeginOverrideA, BeginOverrideB, BeginOverrideC and the matching ends.
void BeginOverrideAOf(Character* character, uint8_t level);
void BeginOverrideBOf(Character* character, uint8_t level);
void BeginOverrideCOf(Character* character);
void EndOverrideAOf(Character* character);
void EndOverrideBOf(Character* character);
void EndOverrideCOf(Character* character);
// Character::SetBusy.
void SetCharacterBusy(Character* character, bool busy);
// The radius of the character's body (Character::GetRadius).
float BodyRadiusOf(const Character* character);
// Character::GetFlagB: the flag word's flag B is set (not the class's virtual GetFlagB).
bool IsCharacterFlagBSet(const Character* character);
// When the character was last alerted (kNeverTime for never).
GameTime LastAlertStampOf(const Character* character);
// When the character last worked at an interaction point, and last acted with an item, for
// modules that stamp them.
GameTime& PointUseStampOf(Character* character);
GameTime& LastActionStampOf(Character* character);
// out := the goal of the character's move (Character::GetMoveGoal); returns out.
Vec4* MoveGoalOf(const Character* character, Vec4* out);
// Character::IsOtherwiseBusy: an item action or its own busy state, besides its move.
bool IsCharacterOtherwiseBusy(const Character* character);

// Character::IsReadyForTargetAction, HasFreshLocalTarget, IsMarkARecent, IsMarkBRecent,
// IsResponsive and IsEngaged.
bool IsCharacterReadyForTargetAction(const Character* character);
bool HasCharacterFreshLocalTarget(const Character* character);
bool IsCharacterMarkARecent(const Character* character);
bool IsCharacterMarkBRecent(const Character* character);
bool IsCharacterResponsive(const Character* character);
bool IsCharacterEngaged(const Character* character);
// The point the character's module steps aim at, in its own frame.
const Vec4& LocalTargetPointOf(const Character* character);
// Character::RememberPosition, SetLocalTargetPoint, GetPointOfInterest and
// ClearLocalTargetHandle.
void RememberPositionOf(Character* character, const Vec4& point, float radius, GameTime duration);
bool SetLocalTargetPointOf(Character* character, const Vec4& worldPoint, bool flag);
Vec4 PointOfInterestOf(const Character* character);
void ClearLocalTargetHandleOf(Character* character);
// Nonzero while the character is asked to search.
uint8_t SearchRequestedOf(const Character* character);
// Character::IsInStateA, IsModuleEnabled, HasAreaDestination and GetAreaRadiusValue.
bool IsCharacterInStateA(const Character* character);
bool IsModuleEnabledFor(const Character* character, int32_t index);
bool HasCharacterAreaDestination(const Character* character);
float AreaRadiusValueOf(const Character* character);
// When the character last took a role of its coordinator.
GameTime RoleStampOf(const Character* character);
// The entity the character is sent to, as its destination handle holds it.
EntityHandle* DestinationHandleOf(Character* character);
// Character::SetArmedState, ClearBehaviourTargetObject and GetRequestDefinitionByte.
void SetArmedStateOf(Character* character, int32_t state, bool flag);
void ClearBehaviourTargetObjectOf(Character* character);
uint8_t RequestDefinitionByteOf(const Character* character);
// Character::IsVetoed.
bool IsCharacterVetoed(const Character* character);
// Character::IsFlaggedOrStampElapsed, IsNearDistinguishedOrStale and PassesActionRules.
bool IsCharacterFlaggedOrStampElapsed(const Character* character);
bool IsCharacterNearDistinguishedOrStale(const Character* character);
bool PassesCharacterActionRules(const Character* character);
// The item kinds the character may not use now (0 for none).
uint8_t RestrictedKindsOf(const Character* character);
// When the character last settled in a zone, and when it was last active.
GameTime ZoneStampOf(const Character* character);
GameTime ActivityStampOf(const Character* character);
// Character::IsInPointStance, PassesPrimaryTargetGate, IsLinkReady and VetoFlags.
bool IsCharacterInPointStance(const Character* character);
bool PassesPrimaryTargetGateOf(const Character* character);
bool IsCharacterLinkReady(const Character* character);
uint32_t VetoFlagsOf(const Character* character);
// When the character last worked at a point; when its positioning last failed and last finished.
GameTime PointStampOf(const Character* character);
GameTime& PositionFailedStampOf(Character* character);
GameTime& PositionDoneStampOf(Character* character);
// The key of the character's type.
uint64_t TypeKeyOf(const Character* character);
// Character::GetOverrideValue.
int32_t OverrideValueOf(const Character* character);

// The record the character's modules aim its item with.
CharacterAimRecord& AimRecordOf(Character* character);
// Character::IsCombatReady and IsEngagementCandidate.
bool IsCharacterCombatReady(const Character* character);
bool IsEngagementCandidateFor(const Character* character);
// When the character was last vetoed.
GameTime VetoStampOf(const Character* character);

// The character's clock now (Character::NowOfCharacter).
GameTime ClockNowOf(const Character* character);
// Character::IsIdle: its locomotion carries it toward no goal.
bool IsCharacterLocomotionIdle(const Character* character);
// Character::CanUseFeatureB, BlocksItemAction, BlocksEngagement and AcceptsAimPoint.
bool CanCharacterUseFeatureB(const Character* character);
bool IsCharacterBlockingItemAction(const Character* character);
bool IsCharacterBlockingEngagement(const Character* character);
bool AcceptsAimPointOf(const Character* character, const Vec4& point);
// The item the character carries, or null (Character::GetCarriedItem).
HeldItem* CarriedItemOf(const Character* character);
// When the character last engaged, and when it last entered a region.
GameTime LastEngageStampOf(const Character* character);
GameTime RegionStampOf(const Character* character);
// The character's linked object has its busy bit set; false without one.
bool IsCharacterLinkedObjectBusy(const Character* character);
// Character::SetForceCondition.
void SetForceConditionOf(Character* character, bool on);
