#pragma once

#include <cstdint>
#include <source_location>

// The character as most of the simulation meets it: named, tested for, passed on as the entity
// it is, and asked for the parts it owns, with its class unseen. Code that calls the class's
// own operations includes character/class/character.h.

class Character;
class CharacterVariantA;
class CharacterVariantB;
class CharacterVariantC;
class CharacterVariantD;
class CharacterVariantE;
class WorldEntity;

class ActorKnowledge;
class KnowledgeEntryBase;
class LogicComponent;
struct ActorCoordinator;
struct BehaviourStateRecord;
struct CharacterDefinition;
struct InteractionRecord;
class CharacterComponentTable;
class ControllerSlots;
class EntityController;
class EventTracker;
class TaskController;
struct CharacterControlRecord;

// The entity when it is a character, else null (Character::Cast); null for null.
Character* CastToCharacter(WorldEntity* entity);
const Character* CastToCharacter(const WorldEntity* entity);
// The entity when it is a character of any kind (Character::CastAny); null for null.
Character* CastAnyToCharacter(WorldEntity* entity);
const Character* CastAnyToCharacter(const WorldEntity* entity);
// The character as the world entity it is; null for null.
WorldEntity* EntityOf(Character* character);
const WorldEntity* EntityOf(const Character* character);

// The parts a character owns, each null while it has none and for a null character.
ActorKnowledge* KnowledgeOf(const Character* character);
TaskController* TaskControllerOf(const Character* character);
ControllerSlots* ControllerSlotsOf(const Character* character);
EventTracker* EventTrackerOf(const Character* character);
CharacterComponentTable* ComponentTableOf(const Character* character);
// What scripts and behaviour ask the character to do: its control record; null for null.
CharacterControlRecord* ControlOf(Character* character);
const CharacterControlRecord* ControlOf(const Character* character);

// The character's behaviour state record, made at spawn; null for null.
BehaviourStateRecord* BehaviourStateOf(const Character* character);
// The controller of the character's frame phases; null while it has none and for null.
EntityController* EntityControllerOf(const Character* character);

// The class's own operations, for code that asks them without the class
// (Character::GetPrimaryKnowledgeRecord, GetCoordinator, GetDefinitionRecord, GetComponentOfOwner).
KnowledgeEntryBase* PrimaryKnowledgeRecordOf(const Character* character);
ActorCoordinator* CoordinatorOf(const Character* character);
const CharacterDefinition* DefinitionOf(const Character* character);
LogicComponent* OwnerComponentOf(const Character* owner, int32_t slot);
bool IsCharacterBusy(const Character* character);
bool IsCharacterActionBlocked(const Character* character);

// Character::ResetControllerSlot, SetModeCode, FindFreeInteractionPoint and SetInteractionRecord.
void ResetControllerSlotOf(Character* character, int32_t slot,
                           std::source_location loc = std::source_location::current());
void SetModeCodeOf(Character* character, int32_t code, int32_t blend = -1);
bool FindFreeInteractionPointOf(Character* character, int32_t kind, InteractionRecord* out, bool skipCurrent,
                                int32_t* outKindValue, bool startUse);
void SetInteractionRecordOf(Character* character, const InteractionRecord& record, bool hold);

class BehaviourModule;
struct EventPost;
struct TargetRequest;
struct TimedStatus;
struct Transform;
struct Vec4;

// out := where the character asks its queries from, and where its eyes are; returns out.
Transform* QueryPositionOf(const Character* character, Transform* out);
Transform* EyeTransformOf(const Character* character, Transform* out);
// out := the character's motion vector, and the point it probes from; returns out.
Vec4* CharacterMotionOf(const Character* character, Vec4* out);
Vec4* ProbePositionOf(const Character* character, Vec4* out);
// The character's timed status, or null.
TimedStatus* TimedStatusOf(const Character* character);
// The request the character's targeting serves.
TargetRequest* TargetRequestOf(Character* character);
const TargetRequest* TargetRequestOf(const Character* character);
// The character's name as the log shows it.
const char* NameTextOf(const Character* character);
// Whether the object the character is linked to vetoes its use.
bool IsCharacterVetoedByLink(const Character* character);
// Character::IsIncapacitated.
bool IsCharacterIncapacitated(const Character* character);
// The posture mode the character is in.
int32_t PostureModeOf(const Character* character);
// The character's archetype key (Character::GetArchetypeKey).
uint64_t ArchetypeKeyOf(const Character* character);
// The entity the character tracks while it has no target of its own, or null.
WorldEntity* FallbackTrackedEntityOf(const Character* character);
// The character's active behaviour module, or null; out := its id, returns out.
BehaviourModule* ActiveModuleOf(Character* character);
uint64_t* ActiveModuleIdOf(const Character* character, uint64_t* out);
// Whether the character is ready to act.
bool IsCharacterReadyToAct(const Character* character);
// The first flag of the character's knowledge set that lets its group share what it knows
// (bit 1 of its knowledge flags); false without knowledge.
bool IsCharacterKnowledgeSetFlag1(const Character* character);
// The character's entry in its coordinator's registry (Character::GetRegistryEntry), or null.
EventPost* RegistryEntryOf(const Character* character);
