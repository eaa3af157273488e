#include "engine/world/placement_table.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<uint32_t> g_refused{0};

// Records are filed at set-up and read by the frame's work; a filed record never moves.
std::mutex g_recordLock;
PlacementRecord g_records[PlacementTable::kCapacity];
PlacementState g_states[PlacementTable::kCapacity];
std::atomic<int32_t> g_recordCount{0};

constexpr int32_t kHoldCapacity = 64;
HoldRecord g_holds[kHoldCapacity];
std::atomic<int32_t> g_holdCount{0};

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
    g_states[index] = PlacementState{};
    g_recordCount.store(index + 1, std::memory_order_release);
    return index;
}

const PlacementRecord* PlacementTable::GetRecord(int32_t index) {
    if (index < 0 || index >= g_recordCount.load(std::memory_order_acquire)) return nullptr;
    return &g_records[index];
}

PlacementState* PlacementTable::GetState(int32_t index) {
    if (index < 0 || index >= g_recordCount.load(std::memory_order_acquire)) return nullptr;
    return &g_states[index];
}

void PlacementTable::ResetRecords() {
    const std::lock_guard hold(g_recordLock);
    g_recordCount.store(0, std::memory_order_release);
    g_holdCount.store(0, std::memory_order_release);
}

bool PlacementTable::AddHoldRecord(const HoldRecord& record) {
    const std::lock_guard hold(g_recordLock);
    const int32_t count = g_holdCount.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < count; ++i) {
        if (g_holds[i].key != record.key) continue;
        g_holds[i] = record;
        return true;
    }
    if (count == kHoldCapacity) return false;
    g_holds[count] = record;
    g_holdCount.store(count + 1, std::memory_order_release);
    return true;
}

const HoldRecord* PlacementTable::FindHoldRecord(uint64_t key) {
    if (key == 0) return nullptr;
    const int32_t count = g_holdCount.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i)
        if (g_holds[i].key == key) return &g_holds[i];
    return nullptr;
}

int32_t PlacementRecord::GetSpeedClass(int32_t code) {
    return code >= 0 && code <= 2 ? code : 1;
}
