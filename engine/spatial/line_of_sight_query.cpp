/*
 * Casts the line inside Submit but withholds the answer until the scene's batch number changes.
 * IsFinished must be polled, as it alone turns a running query into a finished one, and IsBlocked
 * stays false before that.
 */
#include "engine/spatial/line_of_sight_query.h"

#include <algorithm>

void LineOfSightQuery::Reset(LineOfSightQuery* query) {
    query->flags = 0;
    query->batch = 0;
    query->hitCount = 0;
}

void LineOfSightQuery::SetOptions(LineOfSightQuery* query, uint64_t optionFlags, uint32_t capacity) {
    query->optionFlags = optionFlags;
    query->capacity = capacity;
}

bool LineOfSightQuery::Submit(LineOfSightQuery* query, const Vec4& start, const Vec4& end,
                              std::source_location loc) {
    if (IsRunning(query)) return false;
    query->start = start;
    query->end = end;
    query->submittedAt = loc;
    query->hitCount = 0;
    // Without result room no cast is made, and the query later finishes as not blocked.
    const uint32_t room = std::min(query->capacity, kMaxHits);
    // The scene stand-in has no see-through surfaces: whatever the line meets stops the sight.
    ProbeHit nearest{};
    if (room > 0 &&
        SpatialScene::CastNearest(start, end, static_cast<uint32_t>(query->optionFlags), nullptr, &nearest)) {
        query->hits[0] = Hit{nearest.point, nearest.fraction, 1};
        query->hitCount = 1;
    }
    // Remembers the batch of the cast, so IsFinished can tell when it has flipped.
    query->batch = SpatialScene::BatchNumber();
    query->flags = kRunning;
    return true;
}

bool LineOfSightQuery::IsFinished(LineOfSightQuery* query) {
    if ((query->flags & kFinished) != 0) return true;
    if (!IsRunning(query) || SpatialScene::BatchNumber() == query->batch) return false;
    // Overwriting the whole word also drops kRunning, which lets Submit take the next line.
    query->flags = kFinished | (query->hitCount > 0 ? kHasHits : 0u);
    return true;
}

bool LineOfSightQuery::IsBlocked(const LineOfSightQuery* query) {
    return (query->flags & kFinished) != 0 && (query->flags & kHasHits) != 0 && query->hits[0].blocking != 0;
}
