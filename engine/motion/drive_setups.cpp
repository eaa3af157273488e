/*
 * Keeps one record per entity id in a fixed table whose first g_count slots are the live ones, in
 * no lasting order. The public functions take the lock before touching the table, and a search is
 * linear over the live slots.
 */
#include "engine/motion/drive_setups.h"

#include <mutex>

#include "engine/world/entity.h"
#include "engine/world/world.h"

namespace {

std::mutex g_lock;
DriveSetup g_setups[DriveSetups::kCapacity];
int32_t g_count = 0;

// The caller must hold g_lock, and the pointer is good only while it does, since a release can
// move records.
DriveSetup* FindLocked(int32_t id) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_setups[i].entityId == id) return &g_setups[i];
    return nullptr;
}

}  // namespace

namespace DriveSetups {

bool SetUp(const WorldEntity* entity, const SpawnParameterSet* description) {
    if (entity == nullptr) return false;
    const std::lock_guard hold(g_lock);
    DriveSetup* setup = FindLocked(entity->id);
    if (setup == nullptr) {
        // Reached only for an entity without a record, so a full table still accepts repeats.
        if (g_count == kCapacity) return false;
        setup = &g_setups[g_count++];
        *setup = DriveSetup{entity->id, 0, 0};
    }
    setup->descriptionName = description != nullptr ? description->name : 0;
    ++setup->setUpCount;
    return true;
}

DriveSetup Find(const WorldEntity* entity) {
    if (entity == nullptr) return DriveSetup{};
    const std::lock_guard hold(g_lock);
    const DriveSetup* setup = FindLocked(entity->id);
    return setup != nullptr ? *setup : DriveSetup{};
}

void Release(const WorldEntity* entity) {
    if (entity == nullptr) return;
    const std::lock_guard hold(g_lock);
    DriveSetup* setup = FindLocked(entity->id);
    if (setup == nullptr) return;
    *setup = g_setups[--g_count];  // the last record fills the gap
}

int32_t Count() {
    const std::lock_guard hold(g_lock);
    return g_count;
}

void Reset() {
    const std::lock_guard hold(g_lock);
    g_count = 0;
}

}  // namespace DriveSetups
