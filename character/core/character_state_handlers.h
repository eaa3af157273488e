#pragma once

// A character's state handlers: what the engine's state object of a character runs as it enters
// and leaves a state and while it stays in one. A class with handlers of its own runs its step
// and then these.

#include "engine/world/entity_state_object.h"

class Character;

class CharacterStateHandlers : public EntityStateHandlers {
public:
    // Entering: the character keeps when, and counts the entry.
    void OnEnterState(EntityStateObject* object, int32_t state) const override;
    // Leaving changes nothing of the character.
    void OnLeaveState(EntityStateObject* object, int32_t state) const override;
    // Staying: counts the step.
    void OnStateStep(EntityStateObject* object) const override;

    // The character the state object holds, or null when it holds none that lives.
    static Character* HeldCharacter(const EntityStateObject* object);
    // The handlers of a plain character.
    static const CharacterStateHandlers* Base();
};
