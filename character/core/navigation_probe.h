#pragma once

// Moving a point along the navigation surface: three moves (the displacement turned to each
// side and straight ahead), keeping the one that gets farthest.

#include <cstdint>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/point_sequence.h"

// Marks that no goal position is set yet: the empty location's position, which a probe without
// a surface answers.
constexpr Vec4 kNoGoalPosition = kNoPosition;

// out is the location reached from `start` by `displacement` on the surface of `mesh` and
// `polygon` (either may be null: the empty location at kNoGoalPosition). *reached, when
// given, is 1 only when the chosen move was completed. Returns out.
LocationRef* ProbeNavigationMove(LocationRef* out, const NavMesh* mesh, const NavPolygon* polygon,
                                 const Vec4& start, const Vec4& displacement, uint8_t* reached);

// A route the navigation answered, read as a point sequence: a usable route ran to its end, so
// its index stands past its last point; an unusable one holds no points.
class RouteSequence : public PointSequence {
public:
    explicit RouteSequence(const NavPath* route) : route_(route) {
        count = NavPath::IsValid(route) ? route->count : 0;
        index = count;
    }
    Vec4* GetPoint(uint32_t i, Vec4* out) const override {
        *out = route_->PointAt(i);
        return out;
    }

private:
    const NavPath* route_;
};
