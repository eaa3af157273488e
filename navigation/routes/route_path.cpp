/*
 * Stores a path as parallel arrays of route handles with their entry and exit fractions, filled by
 * Append and turned end for end by Reverse.
 */
#include "navigation/routes/route_path.h"

#include <utility>

#include "engine/core/assert.h"

void RoutePath::Clear() {
    count = 0;
    // An empty path costs the float maximum, so it loses to any path with a lower cost.
    totalCost = FLT_MAX;
}

void RoutePath::Append(const RouteHandle& handle, float entry, float exit, std::source_location loc) {
    Check(count < kCapacity, "count < kCapacity", "a route path holds 64 steps", loc);
    steps[count] = handle;
    entryFraction[count] = entry;
    exitFraction[count] = exit;
    ++count;
}

void RoutePath::Reverse() {
    for (int32_t i = 0, j = count - 1; i < j; ++i, --j) {
        // Only the order of the steps changes; each keeps its own entry and exit fractions.
        std::swap(steps[i], steps[j]);
        std::swap(entryFraction[i], entryFraction[j]);
        std::swap(exitFraction[i], exitFraction[j]);
    }
}

bool RoutePath::SameRoutes(const RoutePath& other) const {
    if (count != other.count) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!steps[i].IsValid() || !other.steps[i].IsValid()) return false;
        uint64_t mine = 0;
        uint64_t theirs = 0;
        steps[i].GetRouteKey(&mine);
        other.steps[i].GetRouteKey(&theirs);
        // A route and its twin share one key, so the direction is compared as well. Fractions and
        // cost are ignored.
        if (mine != theirs || steps[i].reversed != other.steps[i].reversed) return false;
    }
    return true;
}
