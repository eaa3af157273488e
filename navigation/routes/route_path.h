#pragma once

// A route path: up to 64 directed routes in order, each with the fraction at which it is
// entered and left, and the cost of the whole path. A plain value, copied whole.

#include <cfloat>
#include <cstdint>
#include <source_location>

#include "navigation/routes/route_handle.h"

struct RoutePath {
    static constexpr int32_t kCapacity = 64;

    int32_t count = 0;
    RouteHandle steps[kCapacity];
    float entryFraction[kCapacity] = {};
    float exitFraction[kCapacity] = {};
    float totalCost = FLT_MAX;

    // No steps, and the cost a search starts from.
    void Clear();
    // A 65th step is a failed check.
    void Append(const RouteHandle& handle, float entry, float exit,
                std::source_location loc = std::source_location::current());
    // The last step comes first; each step keeps its own fractions.
    void Reverse();
    // The same count, and step by step usable handles of the same route key and direction.
    bool SameRoutes(const RoutePath& other) const;
};
