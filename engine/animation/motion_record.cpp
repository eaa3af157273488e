/*
 * Keeps one motion record per entity in a mutex-guarded table and hands out copies of it. A holder
 * of a copy later passes it to IsTransitionValid to learn whether it still matches the stored one.
 */
#include "engine/animation/motion_record.h"

#include <mutex>
#include <unordered_map>

namespace {

struct RecordTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, MotionRecord> records;
};
// Never destroyed, as the other per-entity engine tables.
RecordTable& Table() {
    static RecordTable* const table = new RecordTable;
    return *table;
}

}  // namespace

namespace Entity {

bool GetTransitionRecord(const WorldEntity* entity, MotionRecord* out) {
    const std::lock_guard hold(Table().mutex);
    const auto found = Table().records.find(entity);
    if (found == Table().records.end()) return false;
    *out = found->second;
    return true;
}

bool IsTransitionValid(const MotionRecord& record, const WorldEntity* entity) {
    const std::lock_guard hold(Table().mutex);
    const auto found = Table().records.find(entity);
    // Only the serials are compared: a stored serial of 8 rejects a copy taken at 7, while other
    // changes under the same serial go unnoticed. A forgotten entity matches nothing.
    return found != Table().records.end() && found->second.serial == record.serial;
}

void SetTransitionRecord(const WorldEntity* entity, const MotionRecord& record) {
    const std::lock_guard hold(Table().mutex);
    Table().records[entity] = record;
}

void ForgetTransitionRecord(const WorldEntity* entity) {
    const std::lock_guard hold(Table().mutex);
    Table().records.erase(entity);
}

}  // namespace Entity
