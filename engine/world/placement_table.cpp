#include "engine/world/placement_table.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<uint32_t> g_refused{0};

// Records are filed at set-up and read by the frame's work; a filed record never moves.
std::mutex g_recordLock;
PlacementRecord g_records[PlacementTable::kCapacity];
std::atomic<int32_t> g_recordCount{0};

}  // namespace

bool PlacementTable::Rejects(uint32_t flags) {
    return (flags & g_refused.load(std::memory_order_relaxed)) != 0;
}

void PlacementTable::SetRefusedBits(uint32_t bits) {
    g_refused.store(bits, std::memory_order_relaxed);
}

int32_t PlacementTable::AddRecord(const PlacementRecord& record) {
    const std::lock_guard hold(g_recordLock);
    const int32_t index = g_recordCount.load(std::memory_order_relaxed);
    if (index == kCapacity) return -1;
    g_records[index] = record;
    g_recordCount.store(index + 1, std::memory_order_release);
    return index;
}

const PlacementRecord* PlacementTable::GetRecord(int32_t index) {
    if (index < 0 || index >= g_recordCount.load(std::memory_order_acquire)) return nullptr;
    return &g_records[index];
}

void PlacementTable::ResetRecords() {
    const std::lock_guard hold(g_recordLock);
    g_recordCount.store(0, std::memory_order_release);
}
