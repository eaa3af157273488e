#include "navigation/sight/character_reads.h"

#include "character/class/character.h"

bool HasSpecialTeamFlag(const Character* character) {
    return (character->sightTeamFlags & Character::kSpecialTeam) != 0;
}
