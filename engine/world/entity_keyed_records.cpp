/*
 * Files ids by entity and key in one LockedTable. Mount marks pass through the same get and set
 * calls under a reserved key, so they share the table's room and are cleared along with the
 * records.
 */
#include "engine/world/entity_keyed_records.h"

#include "engine/sync/locked_table.h"

namespace {

// The mount mark is kept as a record under a key of its own.
constexpr uint64_t kMountableKey = ~uint64_t{0};

struct Entry {
    const WorldEntity* entity;
    uint64_t key;
    uint64_t id;
};

LockedTable<Entry, 256> g_records;

// Captures by value, so the predicate stays valid after this function returns.
auto Of(const WorldEntity* entity, uint64_t key) {
    return [entity, key](const Entry& entry) { return entry.entity == entity && entry.key == key; };
}

}  // namespace

namespace Entity {

uint64_t GetKeyedRecordId(const WorldEntity* entity, uint64_t key) {
    if (entity == nullptr) return 0;
    uint64_t id = 0;
    g_records.With(Of(entity, key), [&](const Entry& entry) { id = entry.id; });
    return id;
}

bool SetKeyedRecordId(const WorldEntity* entity, uint64_t key, uint64_t id) {
    if (entity == nullptr) return false;
    // Zero already means no record, so it is never stored; removal answers true even when nothing
    // was filed.
    if (id == 0) {
        g_records.Remove(Of(entity, key));
        return true;
    }
    return g_records.Put(Of(entity, key), Entry{entity, key, id});
}

bool IsMountable(const WorldEntity* entity) {
    return GetKeyedRecordId(entity, kMountableKey) != 0;
}

bool SetMountable(const WorldEntity* entity, bool mountable) {
    return SetKeyedRecordId(entity, kMountableKey, mountable ? 1 : 0);
}

void ResetKeyedRecords() {
    g_records.Clear();
}

}  // namespace Entity
