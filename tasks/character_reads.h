#pragma once

// What the tasks read of a character beyond its class's own operations.

#include <cstdint>

class Character;
class InventoryItem;
class KnowledgeEntryBase;
class WorldEntity;
struct BehaviourStateRecord;
struct CharacterBody;
struct ControllerOutput;
struct EntityHandle;
struct HandleRecord;
struct LocationRef;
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
// Puts the character's navigation agent back in its default mode.
void ResetNavAgentModeOf(Character* character);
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
// The character equips its first item of kind 4; whether it did.
bool EquipFirstItemOfKind4Of(Character* character, int32_t flag);
// The character starts releasing what it is linked to toward `point`; whether it did.
bool StartLinkedReleaseOf(Character* character, const Vec4* point, int32_t mode);
// The character's status flag word.
uint32_t* StatusFlagWordOf(Character* character);
