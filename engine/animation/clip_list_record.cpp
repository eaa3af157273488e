/*
 * Stores one record per entity id in a locked, process-wide map that is created on first use and
 * not freed.
 */
#include "engine/animation/clip_list_record.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Records {
    std::mutex lock;
    // Node-based: a record handed out stays where it is while others are added.
    std::unordered_map<int64_t, ClipListRecord> byId;
};

Records& All() {
    static Records* const records = new Records;
    return *records;
}

}  // namespace

namespace Entity {

// The pointer stays valid until ResetClipListRecords clears the map.
const ClipListRecord* GetClipListRecord(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    Records& all = All();
    const std::lock_guard hold(all.lock);
    const auto found = all.byId.find(entity->id);
    return found != all.byId.end() ? &found->second : nullptr;
}

void SetClipListRecord(const WorldEntity* entity, const ClipListRecord& record) {
    if (entity == nullptr) return;
    Records& all = All();
    const std::lock_guard hold(all.lock);
    // Setting an id again overwrites the record in place, so a pointer handed out earlier sees the
    // new values.
    all.byId[entity->id] = record;
}

void ResetClipListRecords() {
    Records& all = All();
    const std::lock_guard hold(all.lock);
    all.byId.clear();
}

}  // namespace Entity
