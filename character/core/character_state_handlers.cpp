#include "character/core/character_state_handlers.h"

#include "character/class/character.h"
#include "engine/world/entity_now.h"

void CharacterStateHandlers::OnEnterState(EntityStateObject* object, int32_t /*state*/) const {
    Character* character = HeldCharacter(object);
    if (character == nullptr) return;
    character->stateEnteredAt = NowOf(character);
    ++character->stateEntries;
}

void CharacterStateHandlers::OnLeaveState(EntityStateObject* /*object*/, int32_t /*state*/) const {}

void CharacterStateHandlers::OnStateStep(EntityStateObject* object) const {
    if (Character* character = HeldCharacter(object)) ++character->stateSteps;
}

Character* CharacterStateHandlers::HeldCharacter(const EntityStateObject* object) {
    return Character::Cast(object->handle.Resolve());
}

const CharacterStateHandlers* CharacterStateHandlers::Base() {
    static const CharacterStateHandlers handlers;
    return &handlers;
}
