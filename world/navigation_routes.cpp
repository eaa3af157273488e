// The world manager's two ways of sending a character's navigation somewhere: toward an entity
// or toward an object with a value. A character whose route is locked keeps its target.

#include "character/character_fwd.h"
#include "character/class/character_flags.h"
#include "engine/navigation/navigation_target.h"
#include "world/character_reads.h"
#include "world/world_entity_manager.h"

namespace {

bool RouteLocked(const Character* character) {
    return (NavFlagsOf(character) & kNavRouteLocked) != 0;
}

}  // namespace

void WorldEntityManager::RouteToEntity(WorldEntityManager* /*manager*/, Character* character,
                                       const WorldEntity* target) {
    if (RouteLocked(character)) return;
    NavigationTarget::SetEntity(NavigationTargetOf(character),
                                target != nullptr ? target->GetHandle() : EntityHandle{});
    UpdateTargetNavFlagOf(character);
}

bool WorldEntityManager::RouteToObject(WorldEntityManager* /*manager*/, Character* character,
                                       const void* object, uint64_t value) {
    if (RouteLocked(character)) return false;
    NavigationTarget::SetObject(NavigationTargetOf(character), object, value);
    return true;
}
