#pragma once

// What the tasks read of a character beyond its class's own operations.

#include <cstdint>

#include "engine/core/game_time.h"

class Character;
struct InteractiveEntity;
class InventoryItem;
class KnowledgeEntryBase;
class WorldEntity;
struct BehaviourStateRecord;
struct CharacterBody;
struct ControllerOutput;
struct EntityHandle;
struct HandleRecord;
struct LocationRef;
struct OptionList;
struct PlacementRecord;
struct PooledRecord;
struct SituationRecord;
struct TaskOwnerTable;
struct Transform;
struct Vec4;

// The trigger object the character holds (its handle record), or null.
HandleRecord* GetHandleRecord(const Character* character);
// Whether it sits in a containing object in state 0 that the engine reports ready; this engine
// has no containing objects.
bool SitsInReadyContainer(const Character* character);
// The character's situation record, or null.
SituationRecord* SituationRecordOf(Character* character);
// The character's situation record, or null.
const SituationRecord* SituationRecordOf(const Character* character);
// The object the character targets now, or null.
const void* CurrentTargetOf(const Character* character);
// The item the character fights with, or null.
void* WeaponItemOf(const Character* character);
// The character's option status (an index of the statuses the situation counts).
int32_t OptionStatusOf(const Character* character);
// The inventory's item that is ready for use (item state 8), or null.
InventoryItem* ReadyItemOf(const Character* character);
// The table of tasks the character owns, or null.
const TaskOwnerTable* OwnerTableOf(const Character* character);
// The character's body record (the entity it is linked to and its speeds).
CharacterBody* BodyOf(Character* character);
// The entity the character's fight inputs name as its view target.
EntityHandle ViewTargetOf(const Character* character);
// Whether the character is in a state that blocks a component command.
bool IsCharacterBlockingCommands(const Character* character);
// Whether the character's first action gate lets an action through.
bool PassesActionGateA(const Character* character);
// Hands the character the winners of the frame's slot selection: bank B's, then bank A's.
void ApplyControllerOutputsTo(Character* character, const ControllerOutput& bankB,
                              const ControllerOutput& bankA);
// Tests the character's look-ahead points; *outFlag says whether one was flagged.
bool TestLookAheadPointsOf(const Character* character, bool* outFlag);
// The knowledge record the character tracks, and the placement record its index names; null
// without one.
KnowledgeEntryBase* TrackedKnowledgeRecordOf(const Character* character);
const PlacementRecord* IndexedRecordOf(const Character* character);
// Sets the character's slot pointer `index` to `value` (0 clears it).
void SetSlotPointerOf(Character* character, int32_t index, uint64_t value);
// The character's active request: start one, read it (null without one), release it.
void StartRequestOf(Character* character, uint64_t value, int32_t kind);
PooledRecord* ActiveRequestOf(const Character* character);
void ReleaseActiveRequestOf(Character* character);
// The character reacts to a threat from `point` along `direction`; whether it did.
bool ReactToThreatOf(Character* character, const Vec4& point, const Vec4& direction);
// Where the character faces from when it stands at `world`.
const Vec4* FacingOriginOf(const Character* character, const Transform* world);
// The character's locomotion hint bits, which movement tasks set.
uint8_t* LocomotionHintsOf(Character* character);
// The location of `point` as the character's navigation resolves it.
LocationRef ResolveLocationOf(const Character* character, const Vec4& point);
// The character starts releasing what it is linked to toward `point`; whether it did.
bool StartLinkedReleaseOf(Character* character, const Vec4* point, int32_t mode);
// The character's status flag word.
uint32_t* StatusFlagWordOf(Character* character);
// The character equips the item that suits it best (Character::EquipSuitableItem).
void EquipSuitableItemOf(Character* character, int32_t flag);
// out := where the character handles the item it uses; the handling value, 0 (out kept) where
// it handles it nowhere (Character::ComputeItemTargetPoint).
float ItemTargetPointOf(const Character* character, const InteractiveEntity* item, Vec4* out);
// What a use task asks: whether the character may use interactive entities, whether its own use
// condition holds, and whether something interrupted it.
bool CanCharacterUseInteractiveEntities(const Character* character);
bool PassesUseCondition(const Character* character);
bool IsCharacterInterrupted(const Character* character);
// The options the character engages subjects by, or null.
OptionList* OptionListOf(const Character* character);
// The option the character chose this step: its definition's id (0 for none) and its index in
// the option list (-1 for none).
uint64_t& ChosenOptionIdOf(Character* character);
int32_t& ChosenOptionIndexOf(Character* character);
// Sets the character's option status.
void SetOptionStatusOf(Character* character, int32_t status);
// The character's action stamps: the first, and the second, which the option step sets.
GameTime ActionStampOf(const Character* character);
GameTime& ActionStampBOf(Character* character);
// Names `object` as what the character's activity is about (Character::SetIndexedRecordObject).
void SetIndexedRecordObjectOf(Character* character, void* object);
