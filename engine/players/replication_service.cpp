/*
 * Keeps a fixed array of records searched by kind and id, with one mutex over the array and an
 * atomic publish counter. Register and Publish rely on the caller's lock, while the counting,
 * reading and reset functions take it themselves and would deadlock if called with it held.
 */
#include "engine/players/replication_service.h"

#include <atomic>

namespace {

struct Record {
    int32_t kind;
    uint32_t id;
    const void* record;
    const uint8_t* value;
    int32_t lastValue;
};

Record g_records[ReplicationService::kCapacity];
int32_t g_count = 0;
std::atomic<int32_t> g_publishes{0};

// Called with the mutex held.
Record* FindRecord(int32_t kind, uint32_t id) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_records[i].kind == kind && g_records[i].id == id) return &g_records[i];
    return nullptr;
}

}  // namespace

std::mutex& ReplicationService::GetMutex() {
    static std::mutex mutex;
    return mutex;
}

bool ReplicationService::Register(int32_t kind, uint32_t id, const void* record, const uint8_t* value) {
    if (g_count >= kCapacity) return false;
    // The last value starts at -1, which no uint8_t can equal, so a published 0 differs from
    // nothing published.
    g_records[g_count++] = Record{kind, id, record, value, -1};
    return true;
}

void ReplicationService::Publish(int32_t kind, uint32_t id, const void* /*record*/, uint8_t value,
                                 bool /*ownerLocal*/) {
    if (Record* record = FindRecord(kind, id)) record->lastValue = value;
    // Counts the call even when no record matches the kind and id.
    g_publishes.fetch_add(1, std::memory_order_relaxed);
}

int32_t ReplicationService::RegistrationCount() {
    const std::lock_guard hold(GetMutex());
    return g_count;
}

int32_t ReplicationService::PublishCount() {
    return g_publishes.load(std::memory_order_relaxed);
}

int32_t ReplicationService::LastValue(int32_t kind, uint32_t id) {
    const std::lock_guard hold(GetMutex());
    const Record* record = FindRecord(kind, id);
    return record != nullptr ? record->lastValue : -1;
}

void ReplicationService::Reset() {
    const std::lock_guard hold(GetMutex());
    // Old records stay in the array, but searches stop at g_count and Register overwrites them.
    g_count = 0;
    g_publishes.store(0, std::memory_order_relaxed);
}
