/*
 * Empties the world of characters in four steps: gather, count, remove, count again. One locked
 * walk records each character with its handle, navigation agent index, coordinator and two areas.
 * The removals then run with that walk finished, and the same records are put to the pool, the
 * registry, the coordinators and the areas. The order matters because the second count asks about
 * links that the removal is meant to clear from the character.
 */
#include "character/class/world_passage.h"

#include <vector>

#include "character/class/character.h"
#include "character/pool_walks.h"
#include "engine/core/log.h"
#include "engine/navigation/agent_registry.h"
#include "engine/spatial/area_volume.h"
#include "knowledge/actor_coordinator.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kSummaryChannel = 1;

// What a character held before it left, to ask afterwards whether anything still holds it.
struct Held {
    // Dereferenced up to the removal; afterwards only its address is compared with the characters
    // still in the pool.
    Character* character;
    EntityHandle handle;
    // -1 for a character that was not in the registry; both counts skip it before asking the
    // registry.
    int32_t agentIndex;
    ActorCoordinator* coordinator;
    AreaVolumeRef areas[2];
};

// A linear search by handle, so it can still be asked once the character has left. A null
// coordinator holds nobody.
bool CoordinatorHolds(const ActorCoordinator* coordinator, const EntityHandle& handle) {
    if (coordinator == nullptr) return false;
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h)
        if (*h == handle) return true;
    return false;
}

}  // namespace

namespace WorldPassage {

std::string RemoveCharactersAtShutdown() {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return "";
    std::vector<Held> held;
    // Gathered first: a character leaves the world only outside a walk of it.
    WalkCharacters(manager, &manager->worldLock, [&](Character* character) {
        // The walk takes the world lock, so the lambda only copies.
        held.push_back({character,
                        character->GetHandle(),
                        character->navAgentInRegistry != 0 ? character->navAgent.index : -1,
                        Character::GetCoordinator(character),
                        {character->probeArea, character->interactionArea}});
    });
    if (held.empty()) return "";
    int64_t agentsBefore = 0, membersBefore = 0, areasBefore = 0;
    for (const Held& h : held) {
        agentsBefore += h.agentIndex != -1 && NavAgentRegistry::IsRegistered(h.agentIndex) ? 1 : 0;
        membersBefore += CoordinatorHolds(h.coordinator, h.handle) ? 1 : 0;
        // Counts area references, not distinct areas: two characters sharing one area add 2 here.
        for (const AreaVolumeRef& area : h.areas) areasBefore += area.IsNone() ? 0 : 1;
    }
    for (const Held& h : held) h.character->OnRemoveFromWorld(0, 0, 0);

    int64_t inPool = 0;
    WalkCharacters(manager, &manager->worldLock, [&](Character* character) {
        // Each pool character is compared with every record, so a character that stayed adds 1.
        for (const Held& h : held) inPool += h.character == character ? 1 : 0;
    });
    int64_t agents = 0, members = 0, areaMembers = 0;
    std::vector<AreaVolumeRef> areas;
    for (const Held& h : held) {
        agents += h.agentIndex != -1 && NavAgentRegistry::IsRegistered(h.agentIndex) ? 1 : 0;
        members += CoordinatorHolds(h.coordinator, h.handle) ? 1 : 0;
        for (const AreaVolumeRef& area : h.areas) {
            // A none reference starts as seen and is never added. Areas A, A and B leave A and B
            // in the list, so the members of A are summed once.
            bool seen = area.IsNone();
            for (const AreaVolumeRef& other : areas) seen = seen || other == area;
            if (!seen) areas.push_back(area);
        }
    }
    for (const AreaVolumeRef& area : areas) areaMembers += AreaVolumes::MemberCount(area);
    const std::string line = "characters at shutdown: " + std::to_string(held.size()) +
                             " left the world with " + std::to_string(agentsBefore) + " navigation agents, " +
                             std::to_string(membersBefore) + " coordinator members and " +
                             std::to_string(areasBefore) + " areas; still held: " + std::to_string(inPool) +
                             " in the pool, " + std::to_string(agents) + " navigation agents, " +
                             std::to_string(members) + " coordinator members, " +
                             std::to_string(areaMembers) + " area members";
    LogToChannel(kSummaryChannel, "%s", line.c_str());
    return line;
}

}  // namespace WorldPassage
