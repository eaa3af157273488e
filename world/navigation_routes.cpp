// The world manager's two ways of sending a character's navigation somewhere: toward an entity
// or toward an object with a value. A character whose route is locked keeps its target.

#include "character/class/character.h"
#include "world/world_entity_manager.h"

namespace {

bool RouteLocked(const Character* character) {
    return (character->navFlags & Character::kNavRouteLocked) != 0;
}

}  // namespace

void WorldEntityManager::RouteToEntity(WorldEntityManager* /*manager*/, Character* character,
                                       const WorldEntity* target) {
    if (RouteLocked(character)) return;
    NavigationTarget::SetEntity(&character->navigationTarget,
                                target != nullptr ? target->GetHandle() : EntityHandle{});
    Character::UpdateTargetNavFlag(character);
}

bool WorldEntityManager::RouteToObject(WorldEntityManager* /*manager*/, Character* character,
                                       const void* object, uint64_t value) {
    if (RouteLocked(character)) return false;
    NavigationTarget::SetObject(&character->navigationTarget, object, value);
    return true;
}
