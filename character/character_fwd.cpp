#include "character/character_fwd.h"

#include "character/class/character.h"

Character* CastToCharacter(WorldEntity* entity) {
    return Character::Cast(entity);
}

const Character* CastToCharacter(const WorldEntity* entity) {
    return Character::Cast(const_cast<WorldEntity*>(entity));
}

Character* CastAnyToCharacter(WorldEntity* entity) {
    return Character::CastAny(entity);
}

const Character* CastAnyToCharacter(const WorldEntity* entity) {
    return Character::CastAny(const_cast<WorldEntity*>(entity));
}

WorldEntity* EntityOf(Character* character) {
    return character;
}

const WorldEntity* EntityOf(const Character* character) {
    return character;
}

ActorKnowledge* KnowledgeOf(const Character* character) {
    return character != nullptr ? character->knowledge : nullptr;
}

TaskController* TaskControllerOf(const Character* character) {
    return character != nullptr ? character->taskController : nullptr;
}

ControllerSlots* ControllerSlotsOf(const Character* character) {
    return character != nullptr ? character->controllerSlots : nullptr;
}

EventTracker* EventTrackerOf(const Character* character) {
    return character != nullptr ? character->eventTracker : nullptr;
}

CharacterComponentTable* ComponentTableOf(const Character* character) {
    return character != nullptr ? character->GetComponentTable() : nullptr;
}

CharacterControlRecord* ControlOf(Character* character) {
    return character != nullptr ? &character->control : nullptr;
}

const CharacterControlRecord* ControlOf(const Character* character) {
    return character != nullptr ? &character->control : nullptr;
}
