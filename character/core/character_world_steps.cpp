// The core's steps of entering and leaving the world.

#include "character/core/character_base.h"
#include "engine/core/log.h"
#include "engine/core/phase_result.h"
#include "engine/world/world.h"

PhaseResult* CharacterBase::EnterStep(CharacterBase* character, PhaseResult* out, const void* placement) {
    *out = PhaseResult{};
    // The result lands in the caller's record, and the after-enter hook runs only when it counts
    // as success.
    out->code = character->RunEngineEnterStep(placement);
    if (PhaseSucceeded(*out)) character->OnAfterEnter();
    return out;
}

int32_t CharacterBase::Remove(CharacterBase* character) {
    if (character->removalObject != nullptr) character->removalObject->Release();
    // The cast reaches the engine's Remove, which this class's static Remove hides.
    static_cast<WorldEntity*>(character)->Remove();
    return 0;
}

void CharacterBase::PostStep(CharacterBase* character) {
    Transform world;
    // The fall is judged by world height, not by the transform's own; exactly at the limit the
    // character stays.
    Transform::GetWorld(&character->transform, &world);
    if (world.position.y >= kFallLimit) return;
    LogError("%s fell out of the level (height %.1f); it leaves the world", character->GetNameText(),
             static_cast<double>(world.position.y));
    Entity::RequestRemoval(character);
}
