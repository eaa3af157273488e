/*
 * Files record pointers by type in one locked map and answers lookups by index, by id or through a
 * visitor. Reads of a single type work on a copy of its list taken under the lock, while the
 * search across types walks the map itself with the lock held. The registry stores bare pointers,
 * so a filed record must stay alive until Reset, as id lookups read its first word.
 */
#include "engine/data/record_registry.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct Records {
    std::mutex mutex;
    std::map<uint64_t, std::vector<const void*>> byType;
};

Records& TheRecords() {
    static Records records;
    return records;
}

std::vector<const void*> Snapshot(uint64_t type) {
    Records& records = TheRecords();
    std::lock_guard<std::mutex> hold(records.mutex);
    const auto it = records.byType.find(type);
    return it != records.byType.end() ? it->second : std::vector<const void*>{};
}

// Copies the id out bytewise, so the record needs eight readable bytes but no particular type or
// alignment.
uint64_t IdOf(const void* record) {
    uint64_t id;
    std::memcpy(&id, record, sizeof(id));
    return id;
}

}  // namespace

namespace RecordRegistry {

void Register(uint64_t type, const void* record) {
    if (record == nullptr) return;
    Records& records = TheRecords();
    std::lock_guard<std::mutex> hold(records.mutex);
    records.byType[type].push_back(record);
}

void Reset() {
    Records& records = TheRecords();
    std::lock_guard<std::mutex> hold(records.mutex);
    records.byType.clear();
}

int32_t Count(uint64_t type) {
    return static_cast<int32_t>(Snapshot(type).size());
}

const void* GetAt(uint64_t type, int32_t index) {
    const std::vector<const void*> all = Snapshot(type);
    if (index < 0 || static_cast<size_t>(index) >= all.size()) return nullptr;
    return all[static_cast<size_t>(index)];
}

const void* FindById(uint64_t type, uint64_t id) {
    for (const void* record : Snapshot(type)) {
        if (IdOf(record) == id) return record;
    }
    return nullptr;
}

const void* Find(const void** out, uint64_t id, bool spawnable) {
    *out = nullptr;
    // FindById takes the registry's lock itself, so this branch must return before the lock below
    // is taken; the mutex is not recursive.
    if (spawnable) {
        *out = FindById(kSpawnableRecordType, id);
        return *out;
    }
    Records& records = TheRecords();
    std::lock_guard<std::mutex> hold(records.mutex);
    // The map is ordered by type: with one id filed under types 5 and 9, the record of type 5 is
    // returned.
    for (const auto& [type, filed] : records.byType) {
        if (type == kSpawnableRecordType) continue;
        for (const void* record : filed)
            if (IdOf(record) == id) return *out = record;
    }
    return nullptr;
}

}  // namespace RecordRegistry

void ForEachRecordOfType(uint64_t type, RecordVisitor visitor, void* context) {
    // Visited from a copy: a visitor may read the registry again.
    for (const void* record : Snapshot(type)) visitor(kRegistryRecordKind, record, context);
}
