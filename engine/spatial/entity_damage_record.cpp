/*
 * Keeps one mutex-guarded table from entity address to a record pointer and an on/off switch.
 * Attaching and enabling each create the entry when it is absent and leave the other half alone,
 * so they work in either order. The lookups insert nothing and answer null or false for an unknown
 * entity.
 */
#include "engine/spatial/entity_damage_record.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Entry {
    EntityDamageRecord* record = nullptr;
    bool enabled = false;
};

struct Records {
    std::mutex lock;
    std::unordered_map<const WorldEntity*, Entry> byEntity;
};

Records& All() {
    // Allocated once and not deleted, so the table stays usable while other statics are destroyed
    // at exit.
    static auto* records = new Records;
    return *records;
}

}  // namespace

void EntityDamageRecord::Construct(EntityDamageRecord* record) {
    *record = EntityDamageRecord{};
}

void EntityDamageRecord::SetMode(EntityDamageRecord* record, int32_t mode) {
    record->mode = mode;
}

void EntityDamageRecord::SetLimit(EntityDamageRecord* record, int32_t index, float value) {
    record->limitIndex = index;
    record->limit = value;
}

namespace Entity {

void AttachDamageRecord(const WorldEntity* entity, EntityDamageRecord* record) {
    if (entity == nullptr) return;
    Records& all = All();
    const std::lock_guard hold(all.lock);
    // A null record clears only the pointer; the entry and its enabled switch stay until
    // ReleaseDamage.
    all.byEntity[entity].record = record;
}

EntityDamageRecord* GetDamageRecord(const WorldEntity* entity) {
    Records& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? it->second.record : nullptr;
}

void EnableDamage(const WorldEntity* entity, bool enabled) {
    if (entity == nullptr) return;
    Records& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity[entity].enabled = enabled;
}

bool IsDamageEnabled(const WorldEntity* entity) {
    Records& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() && it->second.enabled;
}

void ReleaseDamage(const WorldEntity* entity) {
    Records& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity.erase(entity);
}

}  // namespace Entity
