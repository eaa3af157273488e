// The world's answer to the entity interface's named team-set lookup, registered before main.

#include "entities/base/named_team_sets.h"
#include "world/team_entity_sets.h"
#include "world/world_entity_manager.h"

namespace {

// Sets A, C, D, E, F and G, in the order of the names; reached through service 16.
constexpr int32_t kSetOfName[kNamedTeamSetCount] = {0, 2, 3, 4, 5, 6};

void* ResolveNamedTeamSet(int32_t index) {
    if (GetWorldEntityManager() == nullptr || index < 0 || index >= kNamedTeamSetCount) return nullptr;
    return TeamEntitySets::GetSet(kSetOfName[index]);
}

[[maybe_unused]] const bool g_registered = SetNamedTeamSetResolver(&ResolveNamedTeamSet);

}  // namespace
