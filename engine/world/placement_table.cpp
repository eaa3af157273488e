/*
 * Holds placement records in fixed arrays where one index names a record, its state and its
 * activity together. Entries come from AddRecord or AllocateRecord, are reached by index, and go
 * back through FreeRecord. Writers take the record lock, while index look-ups go without it and
 * rely on the published count and the freed marks. Hold records sit in an array of their own and
 * are found by key.
 */
#include "engine/world/placement_table.h"

#include <atomic>
#include <mutex>

#include "engine/data/activity_postings.h"

namespace {

std::atomic<uint32_t> g_refused{0};

// Records are filed at set-up and read by the frame's work; a filed record never moves.
std::mutex g_recordLock;
PlacementRecord g_records[PlacementTable::kCapacity];
PlacementState g_states[PlacementTable::kCapacity];
std::atomic<int32_t> g_recordCount{0};
ActivityRecord g_activities[PlacementTable::kCapacity];
// Set for an entry given back; it names nothing until it is handed out again.
std::atomic<bool> g_freed[PlacementTable::kCapacity] = {};

// The acquire loads pair with the release stores of the count and the freed mark, so a reader that
// sees an entry become live also sees what Fill wrote to it.
bool IsLive(int32_t index) {
    return index >= 0 && index < g_recordCount.load(std::memory_order_acquire) &&
           !g_freed[index].load(std::memory_order_acquire);
}

// Fills the entry at `index` afresh; the caller holds the record lock.
void Fill(int32_t index, const PlacementRecord& record) {
    g_records[index] = record;
    g_states[index] = PlacementState{};
    g_activities[index] = ActivityRecord{};
    // Cleared last: while a reused slot is being rewritten, its mark still makes IsLive turn the
    // index away.
    g_freed[index].store(false, std::memory_order_release);
}

constexpr int32_t kHoldCapacity = 64;
HoldRecord g_holds[kHoldCapacity];
std::atomic<int32_t> g_holdCount{0};

}  // namespace

// One shared bit is enough: flags 0x6 are rejected when 0x4 is refused, but not when only 0x1 is.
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
    Fill(index, record);
    // Raised only after Fill, because the count is what makes a new index live.
    g_recordCount.store(index + 1, std::memory_order_release);
    return index;
}

int32_t PlacementTable::AllocateRecord() {
    {
        const std::lock_guard hold(g_recordLock);
        const int32_t count = g_recordCount.load(std::memory_order_relaxed);
        for (int32_t i = 0; i < count; ++i) {
            if (!g_freed[i].load(std::memory_order_relaxed)) continue;
            Fill(i, PlacementRecord{});
            return i;
        }
    }
    // The inner block has released the lock by now; AddRecord takes it again, and a std::mutex
    // still held by this thread would deadlock.
    return AddRecord(PlacementRecord{});
}

// The count does not shrink, so other indices keep their meaning. The contents stay in place until
// the slot is filled again.
void PlacementTable::FreeRecord(int32_t index) {
    const std::lock_guard hold(g_recordLock);
    if (index >= 0 && index < g_recordCount.load(std::memory_order_relaxed))
        g_freed[index].store(true, std::memory_order_release);
}

const PlacementRecord* PlacementTable::GetRecord(int32_t index) {
    return IsLive(index) ? &g_records[index] : nullptr;
}

PlacementState* PlacementTable::GetState(int32_t index) {
    return IsLive(index) ? &g_states[index] : nullptr;
}

ActivityRecord* PlacementTable::GetActivity(int32_t index) {
    return IsLive(index) ? &g_activities[index] : nullptr;
}

void PlacementTable::ResetRecords() {
    const std::lock_guard hold(g_recordLock);
    // Only the counts drop to 0. Old entries and freed marks remain in the arrays, and Fill
    // overwrites them as indices are handed out from 0 again.
    g_recordCount.store(0, std::memory_order_release);
    g_holdCount.store(0, std::memory_order_release);
}

bool PlacementTable::AddHoldRecord(const HoldRecord& record) {
    const std::lock_guard hold(g_recordLock);
    const int32_t count = g_holdCount.load(std::memory_order_relaxed);
    // Looking for the key before testing the capacity lets a known key be replaced even when the
    // table is full.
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

// A list whose count is 0 is not read, so its pointer may be null.
bool PlacementRecord::ListsEntry(const PlacementRecord* record, uint32_t entry) {
    for (int32_t list = 0; list < 2; ++list)
        for (uint32_t i = 0; i < record->entryCounts[list]; ++i)
            if (record->entryLists[list][i].entry == entry) return true;
    return false;
}

// Code 2 stays 2, while -1 and 5 both fall back to 1.
int32_t PlacementRecord::GetSpeedClass(int32_t code) {
    return code >= 0 && code <= 2 ? code : 1;
}
