// The core's steps of entering and leaving the world.

#include "character/core/character_base.h"
#include "engine/core/phase_result.h"

PhaseResult* CharacterBase::EnterStep(CharacterBase* character, PhaseResult* out, const void* placement) {
    *out = PhaseResult{};
    out->code = character->RunEngineEnterStep(placement);
    if (PhaseSucceeded(*out)) character->OnAfterEnter();
    return out;
}

int32_t CharacterBase::Remove(CharacterBase* character) {
    if (character->removalObject != nullptr) character->removalObject->Release();
    static_cast<WorldEntity*>(character)->Remove();
    return 0;
}
