/*
 * Collects the entities of a team by passing the engine's entity walk a filter on the team byte.
 */
#include "engine/world/team_roster.h"

#include "engine/world/entity.h"

namespace {

bool IsOfTeam(const WorldEntity* entity, const void* team) {
    return entity->team == *static_cast<const uint8_t*>(team);
}

}  // namespace

uint32_t TeamRoster::CollectMembers(const TeamRoster* /*roster*/, uint8_t team, WorldEntity** out,
                                    uint32_t capacity) {
    if (out == nullptr) return 0;
    // The filter reads the team through the address of this parameter, which is good only until
    // the call returns.
    return CollectEntities(&IsOfTeam, &team, out, capacity);
}

const TeamRoster* GetTeamRoster() {
    static const TeamRoster roster{};
    return &roster;
}
