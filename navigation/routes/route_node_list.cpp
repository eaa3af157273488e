/*
 * Keeps route entries in three parallel arrays that change together, so one position describes one
 * entry. Append does not look for duplicates; a caller that needs a route only once asks Contains
 * first.
 */
#include "navigation/routes/route_node_list.h"

#include <cfloat>

#include "engine/core/assert.h"

void RouteNodeList::Append(int32_t r, float f, float e, std::source_location loc) {
    Check(count < kCapacity, "count < kCapacity", "a route node list holds 64 entries", loc);
    route[count] = r;
    fraction[count] = f;
    extra[count] = e;
    ++count;
}

bool RouteNodeList::Contains(int32_t r) const {
    for (int32_t i = 0; i < count; ++i)
        if (route[i] == r) return true;
    return false;
}

void RouteNodeList::Remove(int32_t r) {
    for (int32_t i = 0; i < count; ++i) {
        if (route[i] != r) continue;
        // With entries A, B, C, removing A leaves C, B. Removing the last entry copies it onto
        // itself.
        --count;
        route[i] = route[count];
        fraction[i] = fraction[count];
        extra[i] = extra[count];
        return;
    }
}

int32_t RouteNodeList::FindCheapest(const float* costs, float* outFraction, float* outExtra) const {
    int32_t best = -1;
    float bestCost = FLT_MAX;
    for (int32_t i = 0; i < count; ++i) {
        // Costs are indexed by route, not by list position, so the array must cover each listed
        // route.
        if (!(costs[route[i]] < bestCost)) continue;
        best = i;
        bestCost = costs[route[i]];
    }
    if (best < 0) return -1;
    *outFraction = fraction[best];
    *outExtra = extra[best];
    return route[best];
}
