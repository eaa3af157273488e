#pragma once

// The status of every point, one 24-byte record per point index behind one reader-writer
// lock: a cover-data flag, a status flag, the last-use stamp (kNeverUsed: never) and three
// bytes of cover codes, each holding four 2-bit cover levels, one per direction quadrant.

#include <cstdint>

#include "engine/points/point_table.h"
#include "engine/sync/sync.h"

struct PointStatus {
    static constexpr int64_t kNeverUsed = INT64_MIN / 2;

    uint8_t coverData;
    uint8_t status;
    uint8_t reserved[6];
    int64_t lastUse;
    uint8_t coverCodes[3];  // layers 0, 1, 2; quadrant q in bits 2q and 2q + 1
    uint8_t spare[5];
};
static_assert(sizeof(PointStatus) == 24);

struct PointStatusTable {
    PointStatus records[PointTable::kCount];
    RwLock lock;

    // A copy of the index's record read under the shared lock; false for a bad index.
    static bool Read(PointStatusTable* table, uint16_t index, PointStatus* out);
    static void Write(PointStatusTable* table, uint16_t index, const PointStatus& status);
    // The point was used at `now`: only its last-use stamp changes; nothing for a bad index.
    static void StampUse(PointStatusTable* table, uint16_t index, int64_t now);
    static void Reset(PointStatusTable* table);
};

PointStatusTable* GetPointStatusTable();
