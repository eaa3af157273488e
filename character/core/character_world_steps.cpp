// The core's steps of entering and leaving the world.

#include "character/core/character_base.h"
#include "engine/core/phase_result.h"

// The engine's own enter step asks nothing of the placement here and cannot fail, so the
// after-enter notice always follows it.
PhaseResult* CharacterBase::EnterStep(CharacterBase* character, PhaseResult* out, const void* /*placement*/) {
    *out = PhaseResult{};
    character->JoinWorld(nullptr, 0);
    if (PhaseSucceeded(*out)) character->OnAfterEnter();
    return out;
}

int32_t CharacterBase::Remove(CharacterBase* character) {
    if (character->removalObject != nullptr) character->removalObject->Release();
    static_cast<WorldEntity*>(character)->Remove();
    return 0;
}
