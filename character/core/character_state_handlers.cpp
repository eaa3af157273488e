/*
 * Keeps the time and the counts of a character's states; entering and staying first resolve the
 * state object's handle through HeldCharacter and do nothing when it yields no character.
 */
#include "character/core/character_state_handlers.h"

#include "character/character_fwd.h"
#include "character/core/character_reads.h"
#include "engine/world/entity_now.h"

void CharacterStateHandlers::OnEnterState(EntityStateObject* object, int32_t /*state*/) const {
    Character* character = HeldCharacter(object);
    if (character == nullptr) return;
    SetStateEnteredAtOf(character, NowOf(EntityOf(character)));
    CountStateEntryOf(character);
}

void CharacterStateHandlers::OnLeaveState(EntityStateObject* /*object*/, int32_t /*state*/) const {}

void CharacterStateHandlers::OnStateStep(EntityStateObject* object) const {
    if (Character* character = HeldCharacter(object)) CountStateStepOf(character);
}

Character* CharacterStateHandlers::HeldCharacter(const EntityStateObject* object) {
    return CastToCharacter(object->handle.Resolve());
}

const CharacterStateHandlers* CharacterStateHandlers::Base() {
    // Built once, on the first call, and shared by everyone who asks, so the pointer stays good
    // and is not the caller's to delete.
    static const CharacterStateHandlers handlers;
    return &handlers;
}
