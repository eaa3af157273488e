#pragma once

// What a character in paired mode scans of the interaction-point table: a fixed set of point
// indices, the table's reader-writer lock and the scan lock the scan takes inside it, the
// visibility test each kept point passes and the consumer the visible set is handed to.

#include <cstdint>

#include "engine/interaction/point_table_query.h"
#include "engine/sync/sync.h"

// 135 words of 64 bits: one bit per point index below kCapacity. Filling never allocates.
struct PointIndexSet {
    static constexpr int32_t kWords = 135;
    static constexpr int32_t kCapacity = kWords * 64;
    uint64_t words[kWords];

    static void Clear(PointIndexSet* set);
    // False, and nothing set, for an index outside the set.
    static bool Add(PointIndexSet* set, int32_t index);
    static bool Contains(const PointIndexSet* set, int32_t index);
    static int32_t Count(const PointIndexSet* set);
};

namespace PairedPointScan {

// Readers of the table's entries hold this shared; the scan lock is taken inside it.
RwLock* TableLock();
RwLock* ScanLock();

// The points of the box that the query's filter keeps; false when there were more than the set
// holds (the set keeps those that fit).
bool CollectPoints(const InteractionPointQuery& query, PointIndexSet* out);
// Whether the table's entry of the index is in use: its point id word is not the empty 0xffff.
bool IsEntryInUse(int32_t index);
// The engine's visibility test of the entry's bounds: the main camera sees its point. Tests may
// install their own (null restores the camera's).
using VisibilityTest = bool (*)(int32_t index);
bool IsEntryVisible(int32_t index);
void SetVisibilityTest(VisibilityTest test);

// The consumer: keeps the last set handed to it and counts the hand-overs.
void Consume(const PointIndexSet& visible);
const PointIndexSet& LastConsumed();
uint32_t ConsumedCount();
void Reset();

}  // namespace PairedPointScan
