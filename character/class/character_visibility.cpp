// The character's visibility to the local player, as the perception of a class that hides
// characters asks it.

#include <cmath>

#include "character/class/character.h"
#include "engine/world/world.h"

bool Character::VisibilityQuery(int32_t /*mode*/, float* distance) const {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr || player == this) return false;
    const float away = std::sqrt(DistanceSquared3(player->transform.position, transform.position));
    if (away > *distance) return false;
    *distance = away;
    return true;
}
