/*
 * Swaps one entity handle for another in the references held by pool entities. HandleReplacement
 * is given ReplaceInWorld, which passes the current manager to ReplaceHandleEverywhere, and that
 * walks the pool with the world lock.
 */
#include "world/world_services.h"

#include "engine/world/handle_replacement.h"
#include "world/world_entity_manager.h"

uint32_t ReplaceHandleInPool(const SlotPool* pool, SharedMutex* lock, const EntityHandle& from,
                             const EntityHandle& to, std::source_location loc) {
    constexpr uint32_t kEveryRecord = EntityFilter::All | EntityFilter::IncludePending;
    // The callback returns true for each entity so that the walk goes on to the end; the walk's
    // own count is the result.
    return WalkEntityPool(
        pool, lock, kEveryRecord,
        [&](WorldEntity* entity) {
            entity->ReplaceHandle(from, to);
            return true;
        },
        loc);
}

void ReplaceHandleEverywhere(WorldEntityManager* manager, const EntityHandle& from, const EntityHandle& to,
                             std::source_location loc) {
    if (manager == nullptr) return;
    ReplaceHandleInPool(&manager->entityPool, &manager->worldLock, from, to, loc);
}

namespace {

// A successor entity redirects the world's references through the engine, which reaches the
// manager of service 16 this way.
void ReplaceInWorld(const EntityHandle& from, const EntityHandle& to) {
    ReplaceHandleEverywhere(GetWorldEntityManager(), from, to);
}

// Registers during static initialisation; the constant exists to run that call.
const bool kReplacementRegistered = HandleReplacement::Register(&ReplaceInWorld);

}  // namespace
