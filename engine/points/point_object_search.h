#pragma once

// The engine's search for a point object near a position: the nearest free point of the
// global point table that belongs to a live point object, of the kind the filter names.

#include <cstdint>

#include "engine/points/point_object.h"
#include "engine/points/point_table.h"

struct PointObjectHit {
    uint16_t index;             // the point's index in the table
    const PointEntry* entry;    // the point
    const PointObject* object;  // the object the point belongs to
};

namespace PointObjectSearch {

// How far from the position a point may lie.
constexpr float kRadius = 10.0f;

// The nearest point within kRadius of `position` whose kind is `kindFilter` (0: any kind),
// that is neither blocked nor excluded and whose object is a valid point object. False, with
// out untouched, when there is none.
bool FindNearest(PointTable* table, const Vec4& position, uint8_t kindFilter, PointObjectHit* out);

}  // namespace PointObjectSearch
