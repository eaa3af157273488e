/*
 * Maps entity ids to borrowed record pointers, with one mutex held for each lookup, change and
 * clear. The lock guards the map, not the records, so a record must outlive both its entry and any
 * pointer a lookup handed out.
 */
#include "engine/animation/performance_record.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Records {
    std::mutex lock;
    std::unordered_map<int64_t, const PerformanceRecord*> byId;
};

// Allocated once and never deleted, so the table stays usable by code that runs during static
// destruction.
Records& All() {
    static Records* const records = new Records;
    return *records;
}

}  // namespace

namespace Entity {

const PerformanceRecord* GetPerformanceRecord(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    Records& all = All();
    const std::lock_guard hold(all.lock);
    const auto found = all.byId.find(entity->id);
    return found != all.byId.end() ? found->second : nullptr;
}

void SetPerformanceRecord(const WorldEntity* entity, const PerformanceRecord* record) {
    if (entity == nullptr) return;
    Records& all = All();
    const std::lock_guard hold(all.lock);
    if (record == nullptr) {
        // Null removes the entry, so a stored pointer is never null.
        all.byId.erase(entity->id);
    } else {
        all.byId[entity->id] = record;
    }
}

void ResetPerformanceRecords() {
    Records& all = All();
    const std::lock_guard hold(all.lock);
    all.byId.clear();
}

}  // namespace Entity
