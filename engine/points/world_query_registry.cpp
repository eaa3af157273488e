/*
 * Keeps two small arrays, one of querier records and one of point flags, each searched from the
 * front by key. Adding replaces a record with the same key, so a key occurs at most once and the
 * first match is the only one. Queries write a full answer even when the key is unknown.
 */
#include "engine/points/world_query_registry.h"

namespace {

WorldQueryRecord g_records[WorldQueryRegistry::kCapacity];
int32_t g_count = 0;
WorldQueryPointRecord g_points[WorldQueryRegistry::kCapacity];
int32_t g_pointCount = 0;
uint8_t g_lastOptions[4] = {};

const WorldQueryRecord* Find(uint64_t key) {
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_records[i].key == key) return &g_records[i];
    }
    return nullptr;
}

}  // namespace

bool WorldQueryRegistry::Add(const WorldQueryRecord& record) {
    // The search comes before the capacity check, so a known key can still be replaced when all 64
    // places are taken.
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

bool WorldQueryRegistry::AddPoint(const WorldQueryPointRecord& record) {
    for (int32_t i = 0; i < g_pointCount; ++i) {
        if (g_points[i].pointKey != record.pointKey) continue;
        g_points[i] = record;
        return true;
    }
    if (g_pointCount >= kCapacity) return false;
    g_points[g_pointCount++] = record;
    return true;
}

void WorldQueryRegistry::QueryPoint(uint64_t pointKey, const uint8_t options[4], uint8_t out[4]) {
    // Zeroed before the search, so an unknown point leaves four zeros. The options are kept
    // whether or not the point is found.
    for (int32_t i = 0; i < 4; ++i) {
        g_lastOptions[i] = options[i];
        out[i] = 0;
    }
    for (int32_t i = 0; i < g_pointCount; ++i) {
        if (g_points[i].pointKey != pointKey) continue;
        out[0] = g_points[i].flagA;
        out[1] = g_points[i].flagB;
        out[2] = g_points[i].reject;
        out[3] = g_points[i].flagC;
        return;
    }
}

void WorldQueryRegistry::LastPointOptions(uint8_t out[4]) {
    for (int32_t i = 0; i < 4; ++i) out[i] = g_lastOptions[i];
}

void WorldQueryRegistry::Reset() {
    // Dropping the counts is enough, since no search reads past them; old records are overwritten
    // as new ones are added.
    g_count = 0;
    g_pointCount = 0;
    for (uint8_t& option : g_lastOptions) option = 0;
}
