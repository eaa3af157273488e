#include "engine/actors/presence_pool.h"

#include <mutex>

namespace {

std::mutex g_lock;
PresencePoolRecord g_records[PresencePool::kCapacity];

}  // namespace

namespace PresencePool {

PresencePoolRecord* Take() {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (PresencePoolRecord& record : g_records) {
        if ((record.words[0] & PresencePoolRecord::kTakenBit) != 0) continue;
        record = PresencePoolRecord{};
        record.words[0] = PresencePoolRecord::kTakenBit;
        return &record;
    }
    return nullptr;
}

void Give(PresencePoolRecord* record) {
    if (record == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    *record = PresencePoolRecord{};
}

int32_t TakenCount() {
    const std::lock_guard<std::mutex> hold(g_lock);
    int32_t taken = 0;
    for (const PresencePoolRecord& record : g_records)
        if ((record.words[0] & PresencePoolRecord::kTakenBit) != 0) ++taken;
    return taken;
}

bool Refresh(const uint64_t* words, float level, const Vec4& vector, uint8_t team) {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (PresencePoolRecord& record : g_records) {
        if (record.words != words || (record.words[0] & PresencePoolRecord::kTakenBit) == 0) continue;
        record.level = level;
        record.vector = vector;
        record.team = team;
        return true;
    }
    return false;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (PresencePoolRecord& record : g_records) record = PresencePoolRecord{};
}

}  // namespace PresencePool
