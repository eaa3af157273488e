// What the world-entity family and the engine's player queries take from the character class:
// a character's key context, which is the character itself, and the class whose entities count
// as players and as characters a session may reference. Registered before main.

#include "character/class/character.h"
#include "engine/players/player_entities.h"
#include "engine/players/reference_list.h"
#include "entities/types/world_entity_family.h"

namespace {

void* CharacterKeyContext(WorldEntity* entity) {
    return Character::Cast(entity);
}

[[maybe_unused]] const bool g_registered = [] {
    PlayerEntityClass = Character::Descriptor();
    ReferenceEntityClass = Character::Descriptor();
    return SetKeyContextSource(&CharacterKeyContext);
}();

}  // namespace
