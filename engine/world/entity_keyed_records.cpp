#include "engine/world/entity_keyed_records.h"

#include <cstddef>
#include <mutex>

namespace {

// The mount mark is kept as a record under a key of its own.
constexpr uint64_t kMountableKey = ~uint64_t{0};

struct Entry {
    const WorldEntity* entity;
    uint64_t key;
    uint64_t id;
};

constexpr size_t kCapacity = 256;
Entry g_entries[kCapacity];
size_t g_count = 0;
std::mutex g_lock;

}  // namespace

namespace Entity {

uint64_t GetKeyedRecordId(const WorldEntity* entity, uint64_t key) {
    if (entity == nullptr) return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    for (size_t i = 0; i < g_count; ++i)
        if (g_entries[i].entity == entity && g_entries[i].key == key) return g_entries[i].id;
    return 0;
}

bool SetKeyedRecordId(const WorldEntity* entity, uint64_t key, uint64_t id) {
    if (entity == nullptr) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    for (size_t i = 0; i < g_count; ++i) {
        if (g_entries[i].entity != entity || g_entries[i].key != key) continue;
        if (id != 0)
            g_entries[i].id = id;
        else
            g_entries[i] = g_entries[--g_count];
        return true;
    }
    if (id == 0) return true;
    if (g_count >= kCapacity) return false;
    g_entries[g_count++] = Entry{entity, key, id};
    return true;
}

bool IsMountable(const WorldEntity* entity) {
    return GetKeyedRecordId(entity, kMountableKey) != 0;
}

bool SetMountable(const WorldEntity* entity, bool mountable) {
    return SetKeyedRecordId(entity, kMountableKey, mountable ? 1 : 0);
}

void ResetKeyedRecords() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
}

}  // namespace Entity
