/*
 * Keeps a fixed array of 64 records behind one lock. Acquire fills the first slot whose live is 0
 * and hands out its address; Release and Reset clear slots so that later calls can take them
 * again.
 */
#include "engine/interaction/giver_record.h"

#include <mutex>

namespace {

std::mutex g_lock;
GiverRecord g_records[GiverRecords::kCapacity];

}  // namespace

GiverRecord* GiverRecords::Acquire(const EntityHandle& receiver, const EntityHandle& player, uint16_t value) {
    const std::lock_guard hold(g_lock);
    for (GiverRecord& record : g_records) {
        if (record.live != 0) continue;
        record = GiverRecord{receiver, player, value, 1};
        return &record;
    }
    return nullptr;
}

void GiverRecords::Release(GiverRecord* record) {
    if (record == nullptr) return;
    const std::lock_guard hold(g_lock);
    *record = GiverRecord{};
}

int32_t GiverRecords::LiveCount() {
    const std::lock_guard hold(g_lock);
    int32_t live = 0;
    // live is 0 or 1 in every record written here, so the sum is the count.
    for (const GiverRecord& record : g_records) live += record.live;
    return live;
}

void GiverRecords::Reset() {
    const std::lock_guard hold(g_lock);
    for (GiverRecord& record : g_records) record = GiverRecord{};
}
