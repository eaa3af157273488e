/*
 * Checks a path for obstacles in short sphere casts, in two stages. Advance cuts the path into
 * armed casts; the next Reset runs them and makes them the current results, which IsBlocked and
 * GetFirstHitObject read. Until that Reset, the readers still answer for the earlier set.
 */
#include "engine/spatial/cue_path_query.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kCastRadius = 0.1f;

}  // namespace

void CuePathQuery::Reset(CuePathQuery* query) {
    query->castCount = query->armedCount;
    for (int32_t i = 0; i < query->armedCount; ++i) {
        query->cast[i] = query->armed[i];
        query->hit[i] = StaticLevel::CastSphere(query->armed[i].start, query->armed[i].end, kCastRadius,
                                                kCastMask, &query->hits[i])
                            ? 1
                            : 0;
    }
    // A second Reset with no Advance between finds nothing armed and so empties the results.
    query->armedCount = 0;
}

bool CuePathQuery::Advance(CuePathQuery* query, const Vec4& origin, const Vec4& target, int32_t first,
                           int32_t last, float stepLength, float rate) {
    query->armedCount = 0;
    query->rate = rate;
    const Vec4 along = target - origin;
    const float length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
    // Written as a negation so that a NaN step length is refused too.
    if (!(stepLength > 0.0f) || length <= 0.0f || last < first) return false;
    const Vec4 unit = along * (1.0f / length);
    for (int32_t step = std::max(first, 1); step <= last && query->armedCount < kCapacity; ++step) {
        // Steps count from 1. With a step length of 2 and a path of 5, steps 1 to 3 cover 0 to 2,
        // 2 to 4 and 4 to 5; step 4 would start at 6 and ends the loop.
        const float from = stepLength * static_cast<float>(step - 1);
        if (from >= length) break;
        const float to = std::min(length, stepLength * static_cast<float>(step));
        query->armed[query->armedCount++] = Cast{origin + unit * from, origin + unit * to};
    }
    return query->armedCount > 0;
}

bool CuePathQuery::IsBlocked(const CuePathQuery* query, const Vec4& target, float radius) {
    for (int32_t i = 0; i < query->castCount; ++i) {
        if (query->hit[i] == 0) continue;
        const Cast& c = query->cast[i];
        const Vec4 at = c.start + (c.end - c.start) * query->hits[i].fraction;
        const Vec4 off = at - target;
        // Only the first hit in path order decides. A hit within the radius counts as reaching the
        // target: with radius 1, a hit 3 away gives 9 > 1 and blocks, one 0.5 away does not.
        return off.x * off.x + off.y * off.y + off.z * off.z > radius * radius;
    }
    return false;
}

const void* CuePathQuery::GetFirstHitObject(const CuePathQuery* query) {
    for (int32_t i = 0; i < query->castCount; ++i) {
        if (query->hit[i] != 0) return query->hits[i].object;
    }
    return nullptr;
}
