/*
 * Refills the doors' shared list with handles of characters on a path of at least two points. The
 * count is cleared before the manager check, so without a manager the list is left empty and not
 * stale.
 */
#include "world/door_path_checks.h"

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "engine/navigation/point_sequence.h"
#include "entities/types/door/door_hooks.h"
#include "world/character_reads.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

int32_t FillDoorPathChecks(WorldEntityManager* manager) {
    PathCheckList& list = GetPathCheckList();
    list.count = 0;
    if (manager == nullptr) return 0;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                   [&](WorldEntity* entity) {
                       const Character* character = CastAnyToCharacter(entity);
                       const PointSequence* path = character != nullptr ? MovementPathOf(character) : nullptr;
                       if (path != nullptr && path->count >= 2)
                           list.entries[list.count++] = entity->GetHandle();
                       // Stops the walk as soon as the last slot is filled, which keeps the next
                       // write inside `entries`.
                       return list.count < PathCheckList::kCapacity;
                   });
    return static_cast<int32_t>(list.count);
}
