/*
 * Turns a network definition into paired route handles and the junctions between them, and keeps
 * the agents' reservations. Build fills the routes first, since the junction search reads them,
 * and then empties the reservations, whose route indexes belonged to the previous network.
 * Geometry is worked out in handle fractions and converted to raw ones when a junction is stored.
 * The methods take no lock themselves, so the caller's hold must cover both the call and the use
 * of a returned handle reference.
 */
#include "navigation/routes/route_graph.h"

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "navigation/routes/route_math.h"

namespace {

constexpr int32_t kRouteErrorLevel = 3;

void EmptyRecord(RouteReservation* record) {
    for (int32_t j = 0; j < RouteReservation::kPairCount; ++j) {
        record->segment[j] = -1;
        record->route[j] = -1;
    }
    record->owner = 0;
}

}  // namespace

RouteGraph::RouteGraph() {
    EmptyReservations();
    for (RouteHandle& handle : routes) handle.Init();
}

// The same formula converts both ways: on a reversed route handle fraction 0.25 gives raw 0.75,
// and raw 0.75 gives 0.25 back.
float RouteGraph::HandleFraction(int32_t route, float rawFraction) const {
    return routes[route].IsReversed() ? 1.0f - rawFraction : rawFraction;
}

void RouteGraph::Build(uint64_t networkKey, const RouteNetworkDefinition* definition,
                       std::source_location loc) {
    Check(definition != nullptr, "definition != nullptr", "a route network without a definition", loc);
    if (definition->count < 0 || definition->count > kMaxDefinitionEntries) {
        char message[96];
        std::snprintf(message, sizeof(message),
                      "route network %#" PRIx64 " has %d entries, at most %d are kept", networkKey,
                      definition->count, kMaxDefinitionEntries);
        AssertFail("definition->count <= kMaxDefinitionEntries", message, loc);
    }
    // The key comes last, so that a graph whose build failed is never found under it.
    key = 0;
    // Entry i fills slots 2i and 2i+1, so the 31 entries allowed use slots 0 to 61 of the 64.
    routeCount = 2 * definition->count;
    for (int32_t i = 0; i < definition->count; ++i) {
        const RouteNetworkEntry& entry = definition->entries[i];
        RouteRef ref;
        RouteRef::FromEntry(&ref, RouteRegistry::FindForObject(GetRouteRegistry(), entry.object, 0));
        routes[2 * i] = RouteHandle(ref, 0, entry.noGoal, entry.exit, 2 * i);
        RouteRef::FromEntry(&ref, RouteRegistry::FindForObject(GetRouteRegistry(), entry.object, 0));
        routes[2 * i + 1] = RouteHandle(ref, 1, entry.noGoal, entry.exit, 2 * i + 1);
        // Both handles come from the same lookup, so testing the forward one reports the pair
        // once. The slots stay occupied, which keeps the even and odd numbering that Twin relies
        // on.
        if (!routes[2 * i].IsValid()) {
            char text[64];
            std::snprintf(text, sizeof(text), "entry %d of route network %#" PRIx64, i, networkKey);
            Log::Begin(kRouteErrorLevel);
            Log::Printf("error: a route cannot be resolved: %s", text);
        }
    }
    // A rebuilt graph may have held more routes before, and the slots past the new count must stop
    // resolving to them.
    for (int32_t r = routeCount; r < kMaxRoutes; ++r) routes[r].Init();
    FindJunctions(loc);
    EmptyReservations();
    key = networkKey;
}

// Tests each ordered pair of usable routes from different entries, so a junction from w to s says
// nothing about s to w. A pair yields at most one junction: an end join if the end of w lies near
// the beginning of s, otherwise a branch if s starts on w.
void RouteGraph::FindJunctions(std::source_location loc) {
    junctionCount = 0;
    for (int32_t w = 0; w < routeCount; ++w) {
        const RouteHandle& from = routes[w];
        // An exit route leads out of the network, so no junction leaves it, though it can still be
        // entered.
        if (!from.IsValid() || from.exit != 0) continue;
        Vec4 end;
        from.GetPoint(&end, from.GetPointCount() - 1);
        for (int32_t s = 0; s < routeCount; ++s) {
            const RouteHandle& to = routes[s];
            // Halving an index gives its definition entry: 4 and 5 both give 2. This skips the
            // route itself and its twin.
            if (s / 2 == w / 2 || !to.IsValid()) continue;
            const float o = to.FractionOf(end);
            Vec4 q;
            to.PointAt(&q, o);
            // The end must lie within 2.0 of the other route and in its first tenth. A meeting
            // point at 0.4 falls through to the branch test instead.
            if (Distance3(end, q) < EndJoinDistance && o < EndJoinMaxFraction) {
                Vec4 d1;
                Vec4 d2;
                from.DirectionAtDistance(&d1, from.GetLength());
                to.DirectionAt(&d2, o);
                // A positive dot product means the directions differ by less than a right angle,
                // so a route is not joined to one running back against it.
                if (Dot3(RouteUnit(d1), RouteUnit(d2)) > 0.0f) {
                    // The end is handle fraction 1, which is raw 0 on a reversed route.
                    AppendJunction({w, from.IsReversed() ? 0.0f : 1.0f, s, HandleFraction(s, o),
                                    RouteJunction::kEndJoin},
                                   loc);
                }
                // A close end whose direction did not fit is dropped here too, without being tried
                // as a branch.
                continue;
            }
            Vec4 start;
            to.GetPoint(&start, 0);
            const float u = from.FractionOf(start);
            Vec4 p;
            from.PointAt(&p, u);
            // A start 2.0 away from the route is accepted for an exit route and refused for any
            // other.
            const float tolerance = to.exit != 0 ? ExitBranchTolerance : BranchTolerance;
            // Written as a negated less-than so that a distance that is not a number is rejected
            // too.
            if (!(Distance3(start, p) < tolerance)) continue;
            Vec4 d1;
            Vec4 d2;
            from.DirectionAt(&d1, u);
            to.DirectionAt(&d2, 0.0f);
            if (Dot3(RouteUnit(d1), RouteUnit(d2)) > 0.0f) {
                AppendJunction(
                    {w, HandleFraction(w, u), s, to.IsReversed() ? 1.0f : 0.0f, RouteJunction::kBranch}, loc);
            }
        }
    }
}

void RouteGraph::AppendJunction(const RouteJunction& junction, std::source_location loc) {
    Check(junctionCount < kMaxJunctions, "junctionCount < kMaxJunctions", "a route graph holds 512 junctions",
          loc);
    junctions[junctionCount++] = junction;
}

void RouteGraph::EmptyReservations() {
    for (RouteReservation& record : reservations) EmptyRecord(&record);
}

// For agent 0 every taken record counts as another's, since a nonzero owner cannot equal it.
bool RouteGraph::HeldByOther(const RouteReservation& record, uint64_t agent) const {
    return record.owner != 0 && record.owner != agent;
}

bool RouteGraph::ContainsRouteKey(uint64_t routeKey) const {
    for (int32_t i = 0; i < routeCount; ++i) {
        // An unresolved handle reports key 0, so without this skip a search for key 0 would match
        // it.
        if (!routes[i].IsValid()) continue;
        uint64_t k = 0;
        routes[i].GetRouteKey(&k);
        if (k == routeKey) return true;
    }
    return false;
}

// The fraction runs in the route's own direction: on a reversed route 0 is the raw end.
float RouteGraph::DistanceToPoint(int32_t i, float fraction, const Vec4& point) const {
    Vec4 at;
    routes[i].PointAt(&at, fraction);
    return Distance3(at, point);
}

void RouteGraph::Reserve(int32_t route, int32_t segment, uint64_t agent) {
    // Owner 0 marks a free record, so agent 0 could never tell its record from a free one.
    if (agent == 0) return;
    for (RouteReservation& record : reservations) {
        if (record.owner != agent) continue;
        // The agent's first reservation went to pair 0, so the next ones fill pair 2 and then pair
        // 1. A fourth finds no empty pair and is dropped.
        for (int32_t j = RouteReservation::kPairCount - 1; j >= 0; --j) {
            if (record.segment[j] >= 0 && record.route[j] >= 0) continue;
            record.segment[j] = segment;
            record.route[j] = route;
            return;
        }
        // An agent owns at most one record. Going on from here would give an agent with a full
        // record a second one.
        return;
    }
    for (int32_t r = kReservationCount - 1; r >= 0; --r) {
        RouteReservation& record = reservations[r];
        if (record.owner != 0) continue;
        record.owner = agent;
        record.route[0] = route;
        record.segment[0] = segment;
        return;
    }
}

void RouteGraph::ClearReservations(uint64_t agent) {
    for (RouteReservation& record : reservations)
        if (record.owner == agent) EmptyRecord(&record);
}

// The twin covers the same ground the opposite way, so one reservation anywhere on it blocks the
// whole route, while on the route itself only the same segment conflicts. When route 4, segment 2
// is asked for, another agent's pair of route 5, segment 7 blocks it, but route 4, segment 3 does
// not.
bool RouteGraph::IsSegmentFree(int32_t route, int32_t segment, uint64_t agent) const {
    const int32_t twin = Twin(route);
    for (const RouteReservation& record : reservations) {
        if (!HeldByOther(record, agent)) continue;
        for (int32_t j = 0; j < RouteReservation::kPairCount; ++j) {
            if (record.route[j] == twin) return false;
            if (record.route[j] == route && record.segment[j] == segment) return false;
        }
    }
    return true;
}

bool RouteGraph::IsReservedBy(int32_t route, int32_t segment, uint64_t agent) const {
    for (const RouteReservation& record : reservations) {
        if (record.owner != agent || agent == 0) continue;
        for (int32_t j = 0; j < RouteReservation::kPairCount; ++j)
            if (record.route[j] == route && record.segment[j] == segment) return true;
    }
    return false;
}

// Measures each eligible route and keeps the smallest squared distance, with no limit on how far
// away it may be. Only forward routes take part, so the raw fraction found is also the handle
// fraction.
const RouteHandle& RouteGraph::NearestFreeRoute(const Vec4& point, float* outFraction, uint64_t agent) const {
    // One held segment rules out the whole route. Only this exact index is compared, so a hold on
    // the twin does not count.
    auto heldByOther = [&](int32_t index) {
        for (const RouteReservation& record : reservations) {
            if (!HeldByOther(record, agent)) continue;
            for (int32_t j = 0; j < RouteReservation::kPairCount; ++j)
                if (record.route[j] == index) return true;
        }
        return false;
    };
    int32_t best = -1;
    float bestSquared = FLT_MAX;
    *outFraction = FLT_MAX;
    for (int32_t i = 0; i < routeCount; ++i) {
        const RouteHandle& handle = routes[i];
        if (!handle.IsValid() || handle.IsReversed() || handle.exit != 0 || heldByOther(i)) continue;
        Vec4 nearest;
        float raw = 0.0f;
        Route::NearestDistance(handle.Resolve(), point, &nearest, &raw);
        const float squared = DistanceSquared3(nearest, point);
        // Equal distances keep the route with the lower index.
        if (!(squared < bestSquared)) continue;
        best = i;
        bestSquared = squared;
        *outFraction = raw;
    }
    return best >= 0 ? routes[best] : RouteHandle::Null();
}
