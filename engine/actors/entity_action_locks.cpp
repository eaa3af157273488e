/*
 * Keeps four independent settings per entity in one map under one mutex. Getters go through Read,
 * which copies the whole record, and setters change a single field in place. Entries are keyed by
 * address and stay until ForgetActionLocks removes them.
 */
#include "engine/actors/entity_action_locks.h"

#include <mutex>
#include <unordered_map>

namespace {

struct LockBits {
    bool locked = false;
    bool suppressed = false;
    bool engaged = false;
    int32_t closeMode = 0;
};

struct LockTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, LockBits> bits;
};

LockTable& Table() {
    // The table is never deleted, so it can still be used by code that runs while static objects
    // are being destroyed.
    static LockTable* const table = new LockTable;
    return *table;
}

LockBits Read(const WorldEntity* entity) {
    LockTable& table = Table();
    const std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.bits.find(entity);
    // Returning by value lets the caller look at the record after the lock is released.
    return found != table.bits.end() ? found->second : LockBits{};
}

}  // namespace

namespace Entity {

bool IsActionLocked(const WorldEntity* entity) {
    return entity != nullptr && Read(entity).locked;
}

void SetActionLocked(const WorldEntity* entity, bool locked) {
    LockTable& table = Table();
    const std::lock_guard<std::mutex> hold(table.mutex);
    // The index operator adds a default record when there is none, so the other three settings
    // stay off. Setting false also leaves an entry behind.
    table.bits[entity].locked = locked;
}

bool IsSuppressed(const WorldEntity* entity) {
    return entity != nullptr && Read(entity).suppressed;
}

void SetSuppressed(const WorldEntity* entity, bool suppressed) {
    LockTable& table = Table();
    const std::lock_guard<std::mutex> hold(table.mutex);
    table.bits[entity].suppressed = suppressed;
}

bool IsInEngageState(const WorldEntity* entity) {
    return entity != nullptr && Read(entity).engaged;
}

void SetInEngageState(const WorldEntity* entity, bool engaged) {
    LockTable& table = Table();
    const std::lock_guard<std::mutex> hold(table.mutex);
    table.bits[entity].engaged = engaged;
}

int32_t GetCloseMode(const WorldEntity* entity) {
    return entity != nullptr ? Read(entity).closeMode : 0;
}

void SetCloseMode(const WorldEntity* entity, int32_t mode) {
    LockTable& table = Table();
    const std::lock_guard<std::mutex> hold(table.mutex);
    table.bits[entity].closeMode = mode;
}

void ForgetActionLocks(const WorldEntity* entity) {
    LockTable& table = Table();
    const std::lock_guard<std::mutex> hold(table.mutex);
    // Needed when an entity ends, since a later one at the same address would otherwise inherit
    // its settings. Erasing an absent entity does nothing.
    table.bits.erase(entity);
}

}  // namespace Entity
