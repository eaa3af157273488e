// What an owner actor (entities/types/owner_actor_entity.h) takes over from the character it
// succeeds: the name the character goes by and its keyed values.

#include "character/class/character.h"
#include "entities/types/character_hooks.h"

namespace {

bool EffectiveName(const WorldEntity* entity, uint64_t* out) {
    const Character* character = Character::Cast(const_cast<WorldEntity*>(entity));
    if (character == nullptr) return false;
    Character::GetEffectiveNameHash(character, out);
    return true;
}

LockedKeyVector* NamedValues(WorldEntity* entity) {
    Character* character = Character::Cast(entity);
    return character != nullptr ? character->GetNamedValues() : nullptr;
}

const bool kSuccessionHooks = RegisterCharacterSuccessionHooks(&EffectiveName, &NamedValues);

}  // namespace
