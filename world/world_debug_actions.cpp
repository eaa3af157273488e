/*
 * Runs the debug action on the whole pool or on the selected entities, started from two menu
 * callbacks. Both paths share one routine that differs only in its accept test: it gathers handles
 * during a locked walk, then acts on the characters among them.
 */
#include "world/world_debug_actions.h"

#include "character/character_fwd.h"
#include "character/class/entity_controller.h"
#include "character/pool_walks.h"
#include "engine/menu/menu.h"
#include "engine/world/developer_selection.h"
#include "options/frame_state.h"
#include "world/character_reads.h"
#include "world/entity_lookup.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

// The handle must lead back to this same entity before its script id is looked up in the
// selection.
bool IsSelectedEntity(const WorldEntity* entity) {
    return entity->GetHandle().Resolve() == entity &&
           DebugContext::IsSelected(GetDebugContext(), entity->scriptId);
}

// Taking handles under the lock and acting after it lets an action enter or remove entities
// (which takes the lock exclusive); an entity removed meanwhile no longer resolves.
template <typename Accept>
void RunDebugAction(WorldEntityManager* m, Accept&& accept, std::source_location loc) {
    PoolHandleList list;
    WalkEntityPool(
        &m->entityPool, &m->worldLock, EntityFilter::All,
        [&](WorldEntity* entity) { return !accept(entity) || list.Add(entity); }, loc);
    ForEachCharacter(list, [](Character* character) {
        if (EntityOf(character)->IsOutOfAction()) return;
        // Arming comes before the action and needs a controller; the action itself runs without
        // one too.
        if (EntityController* controller = EntityControllerOf(character)) controller->Arm(true);
        OnDebugActionOf(character);
    });
}

}  // namespace

void WorldEntityManager::RunDebugActionOnAll(WorldEntityManager* m, std::source_location loc) {
    RunDebugAction(
        m, [](const WorldEntity*) { return true; }, loc);
}

void WorldEntityManager::RunDebugActionOnSelected(WorldEntityManager* m, std::source_location loc) {
    RunDebugAction(m, IsSelectedEntity, loc);
}

void WorldEntityManager::StampHookTime(WorldEntityManager* m) {
    m->hookTime = GetFrameTime();
}

namespace WorldDebugActions {

// Other menu events are ignored, and activation without a manager does nothing.
void OnAll(MenuItem* /*item*/, int32_t event) {
    if (event != kMenuEventActivate) return;
    if (WorldEntityManager* manager = GetWorldEntityManager())
        WorldEntityManager::RunDebugActionOnAll(manager);
}

void OnSelected(MenuItem* /*item*/, int32_t event) {
    if (event != kMenuEventActivate) return;
    if (WorldEntityManager* manager = GetWorldEntityManager())
        WorldEntityManager::RunDebugActionOnSelected(manager);
}

}  // namespace WorldDebugActions
