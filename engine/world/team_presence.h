#pragma once

// Which team bytes name a team of the world: the first 15; 255 is the "no team" of a failed
// validation.

#include <cstdint>

#include "engine/world/world.h"

namespace TeamRelations {

constexpr int32_t kWorldTeamCount = 15;

// True for a team byte below the world's team count; the table holds relations of all 256.
bool HasTeam(const TeamRelationTable* table, uint8_t team);

}  // namespace TeamRelations
