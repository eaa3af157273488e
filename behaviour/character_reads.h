#pragma once

// What the behaviour modules and their states read of a character beyond its class's own
// operations.

#include <cstdint>
#include <source_location>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class BehaviourModuleTable;
class Character;
struct CharacterUsedObjectOrder;
struct ScriptWaitLink;
class EquipmentComponent;
class KnowledgeEntryBase;
class TaskNode;
struct BehaviourSettingsRecord;
struct ControllerRequest;
struct KeyedRequestHolder;
struct LockedKeyVector;
struct TargetSlots;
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
// The character's target slots, or null.
TargetSlots* TargetSlotsOf(const Character* character);
// When the character's marks A and B were last set.
GameTime MarkStampAOf(const Character* character);
GameTime MarkStampBOf(const Character* character);
// The entity the character is linked to, as its link holds it.
EntityHandle LinkHandleOf(const Character* character);
// The entity the character is linked to, resolved; null without a live link.
WorldEntity* LinkedEntityOf(const Character* character);
// out := the direction the character looks in; returns out.
Vec4* ViewDirectionOf(const Character* character, Vec4* out);
// out := the aim service's point for the character when asked and it has one, else the first
// controller target block's point, in the character's frame; returns out.
Vec4* CharacterTargetPointOf(const Character* character, Vec4* out, bool useService, int32_t a);
// The character's keyed values, or null.
LockedKeyVector* NamedValuesOf(Character* character);
// The character's item holder, or null.
EquipmentComponent* ItemHolderOf(const Character* character);
// The record the character's selected entry names, or null while no entry is selected.
const ValueBinding* SelectedEntryRecordOf(const Character* character);
// The knowledge object's secondary record; null without a knowledge object.
KnowledgeEntryBase* SecondaryKnowledgeRecordOf(const Character* character);
// out := `point` moved by the constant offset of the character's class; returns out.
Vec4* ClassOffsetPointOf(const Character* character, Vec4* out, const Vec4& point);
// The move-to task the character runs now, or null.
TaskNode* CurrentMoveToTaskOf(const Character* character);
// The entity the character is attached to, or null.
WorldEntity* LinkedHostEntityOf(const Character* character);
// The character's state bit `bit` is set.
bool IsCharacterInState(const Character* character, int32_t bit);
bool IsCharacterInBlockingState(const Character* character);
// Module 0 is the character's active module.
bool IsModuleZeroActiveFor(const Character* character);
bool IsCharacterInExclusiveState(const Character* character);
bool IsCharacterEquipBlocked(const Character* character);
// False for a character driven from outside.
bool IsCharacterRunningOwnLogic(const Character* character);
bool CanCharacterUseFeature(const Character* character);
bool CanCharacterActOnPrimaryRecord(const Character* character);
bool CanCharacterUseControllerSlot(const Character* character, int32_t slot,
                                   const ControllerRequest& request);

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
// The character's override priority (kNoOverridePriority for none), and whether its second
// override holds a waited-for stand request.
int32_t OverridePriorityOf(const Character* character);
bool IsHeldByOverrideOf(const Character* character);
// The wait link of the script waiting on the character's current action request.
const ScriptWaitLink* RequestWaitOf(const Character* character);
