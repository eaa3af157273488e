/*
 * Maps index 0 to the world's player character, ignoring kind.
 */
#include "engine/players/player_index.h"

#include "engine/world/world.h"

WorldEntity* GetPlayerCharacterByIndex(int32_t index, int32_t /*kind*/) {
    return index == 0 ? GetPlayerCharacter() : nullptr;
}
