#pragma once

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
class CharacterComponentTable;
class ControllerSlots;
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
