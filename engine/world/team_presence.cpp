/*
 * Accepts team bytes 0 to 14, and only with a table.
 */
#include "engine/world/team_presence.h"

namespace TeamRelations {

bool HasTeam(const TeamRelationTable* table, uint8_t team) {
    return table != nullptr && team < kWorldTeamCount;
}

}  // namespace TeamRelations
