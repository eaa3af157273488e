/*
 * Keeps recent query results in a ring indexed by a running count of filed records. File writes at
 * the count and then advances it; Query walks back from the newest record, so the latest answer
 * for a place wins.
 */
#include "world/position_query_cache.h"

#include <algorithm>

void PositionQueryCache::File(PositionQueryCache* cache, const Vec4& position, const Vec4* results,
                              int32_t count) {
    Record& record = cache->records[cache->filed % kRecords];
    record.position = position;
    record.count = std::clamp(count, 0, kResults);
    std::copy_n(results, record.count, record.results);
    ++cache->filed;
}

int32_t PositionQueryCache::Query(const PositionQueryCache* cache, const Vec4& position, Vec4* buffer,
                                  int32_t count) {
    const int32_t kept = std::min(cache->filed, kRecords);
    for (int32_t back = 1; back <= kept; ++back) {
        // With filed at 10 this visits slots 1, 0, 7 and so on down to 2.
        const Record& record = cache->records[(cache->filed - back) % kRecords];
        const Vec4 apart = record.position - position;
        if (apart.x * apart.x + apart.y * apart.y + apart.z * apart.z > kSamePlace * kSamePlace) continue;
        // A negative count copies nothing. A near record ends the search even if it holds no
        // results.
        const int32_t written = std::clamp(count, 0, record.count);
        std::copy_n(record.results, written, buffer);
        return written;
    }
    return 0;
}

void PositionQueryCache::Reset(PositionQueryCache* cache) {
    *cache = PositionQueryCache{};
}

PositionQueryCache* GetPositionQueryCache() {
    static PositionQueryCache cache;
    return &cache;
}
