#include "engine/points/world_query_registry.h"

namespace {

WorldQueryRecord g_records[WorldQueryRegistry::kCapacity];
int32_t g_count = 0;

const WorldQueryRecord* Find(uint64_t key) {
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_records[i].key == key) return &g_records[i];
    }
    return nullptr;
}

}  // namespace

bool WorldQueryRegistry::Add(const WorldQueryRecord& record) {
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_records[i].key != record.key) continue;
        g_records[i] = record;
        return true;
    }
    if (g_count >= kCapacity) return false;
    g_records[g_count++] = record;
    return true;
}

void WorldQueryRegistry::QueryRecord(uint64_t key, uint8_t, uint8_t, uint8_t out[3]) {
    const WorldQueryRecord* record = Find(key);
    out[0] = record != nullptr ? 1 : 0;
    out[1] = record != nullptr ? record->farFlag : 0;
    out[2] = 0;
}

bool WorldQueryRegistry::TestRecord(uint64_t key) {
    const WorldQueryRecord* record = Find(key);
    return record != nullptr && record->registryFlag != 0;
}

void WorldQueryRegistry::Reset() {
    g_count = 0;
}
