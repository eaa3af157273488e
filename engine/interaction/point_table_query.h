#pragma once

// The interaction-point table's box query: the placed points inside a box that the caller's
// filter keeps, in point-id order. Each answer says whether the point is set apart, which point
// it is (0xffff in an empty answer), the object it belongs to and where it is.

#include <cstdint>

#include "engine/world/transform.h"

struct InteractionPointQuery;

// True rejects the point.
using InteractionPointFilter = bool (*)(const InteractionPointQuery& query, uint16_t pointId);

struct InteractionPointQuery {
    Vec4 min;
    Vec4 max;
    Vec4 centre;  // w: the radius filters may test against
    uint32_t flags = 0;
    InteractionPointFilter filter = nullptr;
    // The facing a filter may test against (unit; zero when the query has none), and the
    // squared range it keeps points within.
    Vec4 direction{};
    float rangeSquared = 0.0f;
};

struct InteractionPointAnswer {
    static constexpr uint16_t kEmpty = 0xffff;
    uint8_t setApart;   // the point's flag word has kSetApartFlag
    uint16_t pointId;   // kEmpty: no point
    uint32_t objectId;  // 0: on no object
    Vec4 position;
};

namespace InteractionPointTable {
// A point placed with this flag is set apart: a search takes it only at its distance.
constexpr uint32_t kSetApartFlag = 0x80000000;
// The engine's pre-filter: true (reject) when the query names flags and the point's flag word
// shares none of them.
bool PreFilterRejects(const InteractionPointQuery& query, uint16_t pointId);
// Up to `capacity` answers for the points inside the box; the count written.
int32_t Query(const InteractionPointQuery& query, InteractionPointAnswer* out, int32_t capacity);
}  // namespace InteractionPointTable
