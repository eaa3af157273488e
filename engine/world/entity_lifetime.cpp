/*
 * Handles the end of an entity's life and keeps its placement record, physics mode and part
 * reports in a mutex-guarded map keyed by address. Expire and Finish both go through
 * RequestRemoval, but only Expire is counted. ReleaseLifetime drops the entry and must run before
 * another entity takes the address. The expiry count and the direct query switch are atomics
 * outside that lock.
 */
#include "engine/world/entity_lifetime.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

struct Entry {
    PlacementRecord* placement = nullptr;
    int32_t physicsMode = 0;
    float physicsArgument = 0.0f;
    uint32_t partStateReports = 0;
};

struct Table {
    std::mutex lock;
    std::unordered_map<const WorldEntity*, Entry> byEntity;
};

Table& All() {
    static auto* table = new Table;
    return *table;
}

std::atomic<int32_t> g_expiries{0};
std::atomic<bool> g_directQuery{false};

}  // namespace

namespace Entity {

PlacementRecord* GetPlacementRecord(const WorldEntity* entity) {
    Table& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? it->second.placement : nullptr;
}

void SetPlacementRecord(const WorldEntity* entity, PlacementRecord* record) {
    if (entity == nullptr) return;
    Table& all = All();
    const std::lock_guard hold(all.lock);
    // Detaching with null clears only this field; the entry stays, with its physics mode and
    // report count.
    all.byEntity[entity].placement = record;
}

void MarkPlacementGone(const WorldEntity* entity) {
    // GetPlacementRecord takes the lock itself, and std::mutex is not recursive, so this must not
    // be called with the lock held. The flag is written after the lock is released.
    if (PlacementRecord* record = GetPlacementRecord(entity)) record->flags |= kPlacementGoneBit;
}

void Expire(WorldEntity* entity) {
    if (entity == nullptr) return;
    // Relaxed order is enough because no other data depends on the count. It counts calls, so
    // expiring one entity twice adds two.
    g_expiries.fetch_add(1, std::memory_order_relaxed);
    RequestRemoval(entity);
}

TypedValue Finish(WorldEntity* entity) {
    if (entity != nullptr) RequestRemoval(entity);
    // The answer is true for a null entity as well.
    return TypedValue::MakeBool(true);
}

int32_t GetExpiryCount() {
    return g_expiries.load(std::memory_order_relaxed);
}

void ResetExpiryCount() {
    g_expiries = 0;
}

void SetPhysicsMode(const WorldEntity* entity, int32_t mode, int32_t /*zero*/, float argument) {
    if (entity == nullptr) return;
    Table& all = All();
    const std::lock_guard hold(all.lock);
    // Both fields are written under one hold of the lock, so a mode is always stored together with
    // its own argument.
    Entry& entry = all.byEntity[entity];
    entry.physicsMode = mode;
    entry.physicsArgument = argument;
}

int32_t GetPhysicsMode(const WorldEntity* entity) {
    Table& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? it->second.physicsMode : 0;
}

void ReportPartState(const WorldEntity* entity, const void* /*record*/) {
    if (entity == nullptr) return;
    Table& all = All();
    const std::lock_guard hold(all.lock);
    ++all.byEntity[entity].partStateReports;
}

uint32_t GetPartStateReports(const WorldEntity* entity) {
    Table& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? it->second.partStateReports : 0;
}

void SetDefinition(WorldEntity* entity, const EntityDefinition* definition) {
    if (entity != nullptr) entity->definition = definition;
}

float GetWatchedValue(const WorldEntity* entity, int32_t /*zero*/, int32_t /*zero2*/) {
    // Besides null, this catches a maximum of zero, which would otherwise be divided by.
    if (entity == nullptr || entity->vitals.maxPoints <= 0) return 0.0f;
    // With 30 of 120 points left the answer is 1 - 0.25 = 0.75. It is not clamped: 150 of 100
    // gives -0.5.
    return 1.0f - static_cast<float>(entity->vitals.points) / static_cast<float>(entity->vitals.maxPoints);
}

void ReleaseLifetime(const WorldEntity* entity) {
    Table& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity.erase(entity);
}

}  // namespace Entity

// Only stores the switch. GetWatchedValue answers the same either way, so the choice between
// reading and asking is the watcher's.
void SetDirectQueryFlag(bool on) {
    g_directQuery = on;
}

bool GetDirectQueryFlag() {
    return g_directQuery.load();
}
