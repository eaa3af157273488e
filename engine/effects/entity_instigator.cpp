#include "engine/effects/entity_instigator.h"

#include <mutex>
#include <unordered_map>

namespace {

// Keyed by the entity's memory; the entity's own handle tells a later entity in the same
// memory from the one the record was made for.
struct InstigatorRecord {
    EntityHandle self;
    EntityHandle instigator;
};

std::mutex g_lock;
std::unordered_map<const WorldEntity*, InstigatorRecord> g_records;

}  // namespace

namespace EntityInstigator {

void Set(const WorldEntity* entity, const EntityHandle& instigator) {
    if (entity == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    if (!instigator.IsSet()) {
        g_records.erase(entity);
        return;
    }
    g_records[entity] = InstigatorRecord{EntityHandle::FromEntity(entity), instigator};
}

WorldEntity* Get(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    EntityHandle instigator;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        const auto found = g_records.find(entity);
        if (found == g_records.end() || found->second.self != EntityHandle::FromEntity(entity))
            return nullptr;
        instigator = found->second.instigator;
    }
    return instigator.Resolve();
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_records.clear();
}

}  // namespace EntityInstigator
