#pragma once

// The world's ring of recent position queries: each record keeps where a query was asked and
// the positions it found, so a later query at the same place reads them back. Nothing is
// answered before a query has filed its results.

#include <cstdint>

#include "engine/world/transform.h"

struct PositionQueryCache {
    static constexpr int32_t kRecords = 8;
    static constexpr int32_t kResults = 16;
    // A query this near a filed one (three components) reads its results.
    static constexpr float kSamePlace = 0.25f;

    struct Record {
        Vec4 position;
        Vec4 results[kResults];
        int32_t count;
    };
    Record records[kRecords] = {};
    int32_t filed = 0;  // records filed so far; the newest is records[(filed - 1) % kRecords]

    // Files the results of a query at `position` (at most kResults), over the oldest record
    // once every record is used.
    static void File(PositionQueryCache* cache, const Vec4& position, const Vec4* results, int32_t count);
    // Copies up to `count` results of the newest record filed at the place into `buffer` and
    // answers how many; 0 when no record is near.
    static int32_t Query(const PositionQueryCache* cache, const Vec4& position, Vec4* buffer, int32_t count);
    static void Reset(PositionQueryCache* cache);
};

PositionQueryCache* GetPositionQueryCache();
