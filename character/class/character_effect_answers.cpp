// What the character class answers the entity types' effect code, registered at start-up.

#include "character/class/character.h"
#include "entities/types/character_hooks.h"

namespace {

WorldEntity* CastToCharacter(WorldEntity* entity) {
    return Character::Cast(entity);
}

const bool kCharacterCastHook = RegisterCharacterCastHook(&CastToCharacter);

}  // namespace
