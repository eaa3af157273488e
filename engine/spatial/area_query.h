#pragma once

// The engine's area query: spheres filed under a query key (the level or a test files them),
// and a query that answers, around a point, the areas of one key that hold it. The answer's
// first result record keeps the list of those areas by index, so a caller can hold it by value.

#include <cstdint>

#include "engine/world/transform.h"

struct AreaQueryArea {
    uint64_t key;
    Vec4 centre;
    float radius;
};

// The first result record of a query: the areas found, in the order they were filed; past
// the list's room an area is counted in `found` but not listed.
struct AreaQueryResult {
    static constexpr int32_t kListCapacity = 4;

    int16_t areas[kListCapacity];
    int16_t count;
    int16_t found;

    bool HoldsAny() const { return count > 0; }
};

namespace AreaQuery {

constexpr int32_t kCapacity = 64;

// False when every place is taken or the radius is not above 0.
bool Add(uint64_t key, const Vec4& centre, float radius);
// out := the areas of `key` that hold `point` (border included); returns how many were found.
int32_t Run(uint64_t key, const Vec4& point, AreaQueryResult* out);
// False for an index no area has.
bool AreaAt(int32_t index, AreaQueryArea* out);
// Queries run and queries that found an area, since the last Reset.
uint64_t RunCount();
uint64_t FoundCount();
void Reset();

}  // namespace AreaQuery
