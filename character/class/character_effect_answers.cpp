// What the character class answers the entity types' effect code, registered at start-up.

#include "character/class/character.h"
#include "character/core/hit_result.h"
#include "entities/types/character_hooks.h"

namespace {

WorldEntity* CastToCharacter(WorldEntity* entity) {
    return Character::Cast(entity);
}

// The amount the hit would deal, for the impact effects' question whether it is decisive.
bool ProcessHit(WorldEntity* entity, const void* event, float* scratch) {
    Character* character = Character::Cast(entity);
    if (character == nullptr || event == nullptr) return false;
    HitResult result;
    Character::ProcessHitEvent(character, static_cast<const EventMessage*>(event), &result);
    scratch[0] = result.amount;
    return true;
}

const bool kCharacterCastHook = RegisterCharacterCastHook(&CastToCharacter);
const bool kCharacterHitHook = RegisterCharacterHitHook(&ProcessHit);

}  // namespace
