// The coordinators' frame steps: each group's update and post-update, run once a frame by the
// world for every coordinator given out.

#include <bit>

#include "character/character_fwd.h"
#include "engine/world/team_presence.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_reads.h"
#include "knowledge/events/event_post.h"
#include "knowledge/relation_table.h"
#include "options/team_index.h"

void ActorCoordinator::Update(ActorCoordinator* /*coordinator*/) {
    EventPost::UpdateSubjects();
}

void ActorCoordinator::PostUpdate(ActorCoordinator* coordinator) {
    uint8_t team2 = 0;
    GetTeamConst2(&team2);
    // Worked out afresh on each post-update, so a change of either team or of their relation shows
    // here the next time round.
    coordinator->alliedWithLocalPlayer = TeamRelations::AreAllied(coordinator->team, team2) ? 1 : 0;
    coordinator->moduleMemberPresent = 0;
    // One member in the marking module is enough, so the walk stops at the first. Members that are
    // no characters or are out of action do not count.
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h) {
        const Character* member = CastToCharacter(h->ResolveAndTouch());
        if (member == nullptr || EntityOf(member)->IsOutOfAction()) continue;
        uint64_t id = 0;
        if (*ActiveModuleIdOf(member, &id) == kMarkingModuleId) {
            coordinator->moduleMemberPresent = 1;
            break;
        }
    }
    RelationTable::AssignTargets(&coordinator->relations);
    EventPost::Update(&coordinator->post);
}

void CoordinatorRegistry::StepAll(CoordinatorRegistry* registry) {
    // Clearing the lowest set bit each turn visits only the occupied slots, in rising order:
    // occupancy 0b1010 gives slot 1, then slot 3, then ends.
    for (uint64_t bits = registry->occupancy; bits != 0; bits &= bits - 1) {
        if (ActorCoordinator* coordinator = registry->slots[std::countr_zero(bits)])
            ActorCoordinator::Update(coordinator);
    }
    // A second walk, not one shared loop, so that each PostUpdate runs after the Update of every
    // coordinator is done.
    for (uint64_t bits = registry->occupancy; bits != 0; bits &= bits - 1) {
        if (ActorCoordinator* coordinator = registry->slots[std::countr_zero(bits)])
            ActorCoordinator::PostUpdate(coordinator);
    }
}
