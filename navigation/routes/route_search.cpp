/*
 * Finds paths over the junctions of a route graph, to the cheapest exit or to a point. A
 * best-first loop fills one SearchState, indexed by route, and the path is read back from the goal
 * through the parents. For a point, the goal route is chosen first among those reachable from the
 * start, and priorities include the distance to the target; an exit search ranks by cost alone.
 * Reservations of other agents add to the costs. FindBestPath tries the point search from nearby
 * routes and keeps the lowest rank.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/assert.h"
#include "navigation/routes/route_graph.h"
#include "navigation/routes/route_math.h"
#include "navigation/routes/route_system.h"

// Searches compare and store handle fractions throughout: a junction's raw fraction is read
// as its route's handle fraction, so a reversed route is left at the place it reaches in its
// own direction, and path fractions mean what path followers take them to mean.

namespace {

constexpr int32_t kRoutes = RouteGraph::kMaxRoutes;

struct SearchState {
    // The route each one was reached from; -1 marks the start, where BuildPath stops.
    int32_t parent[kRoutes];
    float entry[kRoutes];
    float g[kRoutes];
    // The weight left for reservation penalties on the way to the route; it is 1 at the start.
    float factor[kRoutes];
    float exitOnParent[kRoutes];
    float f[kRoutes];
    RouteNodeList open;
    RouteNodeList closed;
    RouteNodeList neighbours;

    void Start(int32_t s, float startFraction, float priority) {
        std::fill(std::begin(parent), std::end(parent), -1);
        std::fill(std::begin(entry), std::end(entry), 0.0f);
        std::fill(std::begin(g), std::end(g), 0.0f);
        std::fill(std::begin(factor), std::end(factor), 0.0f);
        std::fill(std::begin(exitOnParent), std::end(exitOnParent), 0.0f);
        // FLT_MAX marks a route without a priority; an open route has to lie below it, or the
        // check in RunSearch fails.
        std::fill(std::begin(f), std::end(f), FLT_MAX);
        entry[s] = startFraction;
        factor[s] = 1.0f;
        f[s] = priority;
        open.Clear();
        closed.Clear();
        open.Append(s, startFraction, 0.0f);
    }
};

// What differs between the exit search and the point search.
struct SearchGoal {
    int32_t goalRoute;   // -1: any exit route
    const Vec4* target;  // the point search's heuristic target, or null
};

float DirectionDot(const RouteHandle& a, float fa, const RouteHandle& b, float fb) {
    Vec4 da;
    Vec4 db;
    a.DirectionAt(&da, fa);
    b.DirectionAt(&db, fb);
    return Dot3(RouteUnit(da), RouteUnit(db));
}

// Runs the loop until a goal route is selected; returns it, or -1 when the open list ran empty.
int32_t RunSearch(const RouteGraph* graph, SearchState* s, const SearchGoal& goal, uint64_t agent) {
    while (s->open.count > 0) {
        float h = 0.0f;
        float unused = 0.0f;
        const int32_t v = s->open.FindCheapest(s->f, &h, &unused);
        Check(v >= 0, "v >= 0", "no open route has a priority below the float maximum");
        // Tested when a route is selected, not when it is first seen, since a cheaper way to it
        // can still turn up while it is open.
        const bool reached = goal.goalRoute < 0 ? graph->routes[v].exit != 0 : v == goal.goalRoute;
        if (reached) return v;
        s->open.Remove(v);
        s->closed.Append(v, h, 0.0f);
        s->neighbours.Clear();
        graph->GatherLinks(v, h, &s->neighbours);
        for (int32_t k = 0; k < s->neighbours.count; ++k) {
            const int32_t n = s->neighbours.route[k];
            const float e = s->neighbours.fraction[k];
            const float x = s->neighbours.extra[k];
            // A closed route gets no new parent, so the parents form no loop and lead back to the
            // start.
            if (s->closed.Contains(n)) continue;
            if (goal.target != nullptr && graph->routes[n].exit != 0) continue;
            const float step = graph->StepCost(v, h, n);
            float fac = s->factor[v];
            const float pen = graph->ReservationPenalty(v, v, h, x, agent, &fac);
            // The same three terms in two groupings. Float sums round by order, so one shared form
            // could change the last bits and with them which route wins a near tie.
            const float newG = goal.target != nullptr ? step + s->g[v] + pen : pen + (step + s->g[v]);
            const bool open = s->open.Contains(n);
            if (open && s->g[n] <= newG) continue;
            s->parent[n] = v;
            s->factor[n] = fac;
            s->entry[n] = e;
            s->exitOnParent[n] = x;
            s->g[n] = newG;
            s->f[n] = newG;
            if (goal.target != nullptr) s->f[n] = newG + graph->DistanceToPoint(n, e, *goal.target);
            // An improved route already open keeps the fraction recorded when it was added.
            if (!open) s->open.Append(n, e, 0.0f);
        }
    }
    return -1;
}

int32_t Search(const RouteGraph* graph, SearchState* s, const SearchGoal& goal, uint64_t agent) {
    const int32_t reached = RunSearch(graph, s, goal, agent);
    RouteSystem::CountSearch(reached >= 0);
    return reached;
}

// From the goal route back to the start, then reversed; false when some route would be left
// before it is entered (the partial path stays in `path`).
bool BuildPath(const RouteGraph* graph, const SearchState& s, int32_t v, float goalExit, RoutePath* path) {
    path->count = 0;
    path->totalCost = 0.0f;
    path->Append(graph->routes[v], s.entry[v], goalExit);
    path->totalCost +=
        std::fabs(goalExit - s.entry[v]) * graph->routes[v].GetLength() + RouteSearch::PerStepCost;
    while (s.parent[v] != -1) {
        const int32_t p = s.parent[v];
        const float x = s.exitOnParent[v];
        path->Append(graph->routes[p], s.entry[p], x);
        path->totalCost +=
            std::fabs(s.entry[p] - x) * graph->routes[p].GetLength() + RouteSearch::PerStepCost;
        // The open list keeps the fraction of the first link while entry takes that of a cheaper
        // later one, so an exit can lie before its entry; with entry 0.6 and exit 0.4 the path is
        // given up.
        if (s.entry[p] > x) return false;
        v = p;
    }
    path->Reverse();
    return true;
}

}  // namespace

// Junctions serve both ways: from either side the other route is listed with the fraction where it
// is entered and, as the extra value, the fraction where this route is left. Exits before the
// given fraction lie behind and are left out.
void RouteGraph::GatherLinks(int32_t route, float fraction, RouteNodeList* list) const {
    for (int32_t j = 0; j < junctionCount; ++j) {
        const RouteJunction& junction = junctions[j];
        const float from = HandleFraction(junction.fromRoute, junction.fromFraction);
        const float to = HandleFraction(junction.toRoute, junction.toFraction);
        if (junction.fromRoute == route && from >= fraction) {
            list->Append(junction.toRoute, to, from);
        } else if (junction.toRoute == route && to >= fraction) {
            list->Append(junction.fromRoute, from, to);
        }
    }
}

// The length travelled on fromRoute up to the first junction that leads to toRoute: entered at
// 0.25 and left at 0.75, a route 20 long costs 10. A link that GatherLinks took from its far side
// may have no junction in this direction and then costs UnlinkedStepCost.
float RouteGraph::StepCost(int32_t fromRoute, float entryFraction, int32_t toRoute) const {
    for (int32_t j = 0; j < junctionCount; ++j) {
        const RouteJunction& junction = junctions[j];
        if (junction.fromRoute != fromRoute || junction.toRoute != toRoute) continue;
        return std::fabs(HandleFraction(fromRoute, junction.fromFraction) - entryFraction) *
               routes[fromRoute].GetLength();
    }
    return RouteSearch::UnlinkedStepCost;
}

// What the reservations of other agents add to a stretch from fractionA on routeA to fractionB on
// routeB. With factor below the cutoff nothing is charged; a segment that is not free returns
// BlockedCost at once and leaves factor as it was.
float RouteGraph::ReservationPenalty(int32_t routeA, int32_t routeB, float fractionA, float fractionB,
                                     uint64_t agent, float* factor) const {
    if (static_cast<double>(*factor) < RouteSearch::PenaltyCutoff) return 0.0f;
    // Reservations name polyline segments, so they are located at raw fractions.
    RouteLocation a;
    RouteLocation b;
    Route::LocateFraction(routes[routeA].Resolve(), &a, HandleFraction(routeA, fractionA));
    Route::LocateFraction(routes[routeB].Resolve(), &b, HandleFraction(routeB, fractionB));
    const int32_t sa = static_cast<int32_t>(a.segment);
    const int32_t sb = static_cast<int32_t>(b.segment);
    int32_t sn = sb;
    // On one route this is the next segment towards fractionB: from 2 to 5 it is 3, from 5 to 2 it
    // is 4. A reversed route runs through falling segment numbers.
    if (routeA == routeB) sn = sb == sa ? sa : (sb > sa ? sa + 1 : sa - 1);
    if (!IsSegmentFree(routeA, sa, agent)) return RouteSearch::BlockedCost;

    float p = 0.0f;
    // Set, not added, so several matches cost NextBlockedCost once. This loop has to come before
    // the adding one, or it would wipe the sums.
    for (const RouteReservation& record : reservations) {
        if (!HeldByOther(record, agent)) continue;
        for (int32_t j = 0; j < RouteReservation::kPairCount; ++j) {
            if (record.route[j] == Twin(routeB) || (record.route[j] == routeB && record.segment[j] == sn))
                p = RouteSearch::NextBlockedCost;
        }
    }
    for (const RouteReservation& record : reservations) {
        if (!HeldByOther(record, agent)) continue;
        for (int32_t j = 0; j < RouteReservation::kPairCount; ++j) {
            if (record.segment[j] < 0) continue;
            const int32_t r = record.route[j];
            if (r == Twin(routeA) || r == Twin(routeB)) p += RouteSearch::TwinCost;
            if (r == routeA && record.segment[j] == sa) p += RouteSearch::SameSegmentCost;
            if (r == routeB && record.segment[j] == sn) p += RouteSearch::NextSegmentCost;
        }
    }
    // The charge uses the factor as it came in. On one route the factor then falls to 0, as 1 - 1
    // * 1; on a change of route it loses the share RouteChangeDecay.
    const float result = p * *factor;
    const float m = routeA == routeB ? 1.0f : RouteSearch::RouteChangeDecay;
    *factor = std::clamp(*factor - m * *factor, 0.0f, 1.0f);
    return result;
}

bool RouteGraph::FindPathToExit(float startFraction, uint64_t agent, RoutePath* path,
                                const RouteHandle& startHandle) const {
    path->Clear();
    if (routeCount == 0) return false;
    const int32_t s = startHandle.index;
    Check(s != -1, "startHandle.index != -1", "an exit search needs a start route");
    if (s < 0 || s >= routeCount) return false;
    SearchState state;
    state.Start(s, startFraction, 0.0f);
    const int32_t v = Search(this, &state, SearchGoal{-1, nullptr}, agent);
    if (v < 0) return false;
    // The end of an exit route in its own direction.
    return BuildPath(this, state, v, 1.0f, path);
}

// Goes depth first over junctions in their forward sense and lists each route once, with the
// lowest fraction found for it. A listed route is not followed again, which ends the recursion on
// a ring of routes.
void RouteGraph::CollectReachable(int32_t route, float, int32_t* reached, float* fractions,
                                  int32_t* count) const {
    for (int32_t j = 0; j < junctionCount; ++j) {
        const RouteJunction& junction = junctions[j];
        if (junction.fromRoute != route) continue;
        const int32_t to = junction.toRoute;
        const float fraction = HandleFraction(to, junction.toFraction);
        int32_t listed = -1;
        for (int32_t k = 0; k < *count; ++k)
            if (reached[k] == to) listed = k;
        if (listed >= 0) {
            fractions[listed] = std::min(fractions[listed], fraction);
            continue;
        }
        Check(*count < kMaxRoutes, "*count < kMaxRoutes", "more reachable routes than a graph holds");
        reached[*count] = to;
        fractions[*count] = fraction;
        ++*count;
        CollectReachable(to, fraction, reached, fractions, count);
    }
}

// Of the routes reachable from the start, the start included, picks the one whose part after its
// entry comes closest to the target. When none fits it returns the null handle and leaves
// outFraction untouched. With an agent of 0, reservations are not looked at.
const RouteHandle& RouteGraph::SelectGoalRoute(int32_t startRoute, float startFraction, const Vec4& target,
                                               float* outFraction, int32_t side, uint64_t agent) const {
    int32_t reached[kMaxRoutes];
    float fractions[kMaxRoutes];
    int32_t count = 1;
    reached[0] = startRoute;
    fractions[0] = startFraction;
    CollectReachable(startRoute, startFraction, reached, fractions, &count);

    int32_t best = -1;
    float bestDistance = FLT_MAX;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t r = reached[k];
        const RouteHandle& handle = routes[r];
        if (!handle.IsValid() || handle.exit != 0 || handle.noGoal != 0) continue;
        if (handle.IsReversed() != (side == 1)) continue;
        // The goal cannot be left before it is entered: entered at 0.5 with the target beside 0.3,
        // it is left at 0.5.
        const float u = std::max(fractions[k], handle.FractionOf(target));
        const float distance = DistanceToPoint(r, u, target);
        if (!(distance < bestDistance)) continue;
        if (agent != 0) {
            float fac = 1.0f;
            if (ReservationPenalty(r, r, u, u, agent, &fac) > 0.0f) continue;
        }
        best = r;
        bestDistance = distance;
        *outFraction = u;
    }
    return best >= 0 ? routes[best] : RouteHandle::Null();
}

bool RouteGraph::FindPathToPoint(const RouteHandle& start, float startFraction, const Vec4& target,
                                 uint64_t agent, RoutePath* path, int32_t side) const {
    path->Clear();
    if (routeCount == 0) return false;
    if (start.index < 0 || start.index >= routeCount) return false;
    const float h = start.FractionOf(target);
    Vec4 near;
    start.PointAt(&near, h);
    float goalExit = 0.0f;
    const RouteHandle& goal =
        SelectGoalRoute(start.index, startFraction, target, &goalExit, side, RouteSearch::GoalCheckKey);
    if (goal.index < 0) return false;

    const float nearDistance = Distance3(near, target);
    // With side 0 the first test holds when the target lies ahead on the start route, with another
    // side when it does not. If the goal is a different route and the target lies off this one,
    // the path is the start route alone, from startFraction to h, and no search is run or counted.
    if ((h > startFraction) != (side != 0) && goal.index != start.index && std::isfinite(nearDistance) &&
        nearDistance != 0.0f) {
        path->count = 0;
        path->Append(routes[start.index], startFraction, h);
        path->totalCost =
            std::fabs(h - startFraction) * routes[start.index].GetLength() + RouteSearch::PerStepCost;
        return true;
    }

    SearchState state;
    state.Start(start.index, startFraction, DistanceToPoint(start.index, startFraction, target));
    const int32_t v = Search(this, &state, SearchGoal{goal.index, &target}, agent);
    if (v < 0) return false;
    if (!BuildPath(this, state, v, goalExit, path)) return false;
    // Shared by the steps: the first that is not blocked takes it from 1 to 0, so later charges
    // scaled by it vanish.
    float fac = 1.0f;
    for (int32_t i = 0; i < path->count; ++i) {
        const int32_t r = path->steps[i].index;
        path->totalCost +=
            ReservationPenalty(r, r, path->entryFraction[i], path->exitFraction[i], agent, &fac);
    }
    return true;
}

// Tries the usable routes near the position as starts and ranks their paths by bias, cost and 2
// per step: a cost of 12 over three steps without bias ranks 18. The path stays cleared when none
// qualifies.
bool RouteGraph::FindBestPath(const Vec4& position, const Vec4& target, uint64_t agent, RoutePath* path,
                              const RouteHandle& current) const {
    path->Clear();
    const bool currentUsable = current.IsValid();
    const RouteEntry* currentEntry = current.Resolve();
    float best = FLT_MAX;
    RoutePath candidate;
    for (int32_t i = 0; i < routeCount; ++i) {
        const RouteHandle& handle = routes[i];
        if (!handle.IsValid()) continue;
        const float u = handle.FractionOf(position);
        Vec4 at;
        handle.PointAt(&at, u);
        const float q2 = DistanceSquared3(at, position);
        if (!(q2 < RouteSearch::StartRadiusSq)) continue;

        float bias = 0.0f;
        if (handle.SameRoute(current)) {
            bias = RouteSearch::SameRouteBias;
        } else if (currentEntry != nullptr && handle.Resolve() == currentEntry) {
            bias = RouteSearch::ReverseRouteBias;
        }
        if (q2 >= RouteSearch::FarStartSq1) bias += RouteSearch::FarStartCost1;
        if (q2 > RouteSearch::FarStartSq2) bias += RouteSearch::FarStartCost2;
        // A start whose bias alone is above the best rank is dropped before its search runs.
        if (bias > best) continue;

        if (!FindPathToPoint(handle, u, target, agent, &candidate, 0)) continue;
        if (candidate.count >= 2 &&
            DirectionDot(candidate.steps[0], candidate.exitFraction[0], candidate.steps[1],
                         candidate.entryFraction[1]) < RouteSearch::MinTurnDot)
            continue;
        if (currentUsable && candidate.count >= 1 &&
            DirectionDot(current, current.FractionOf(position), candidate.steps[0],
                         candidate.entryFraction[0]) < RouteSearch::MinTurnDot)
            continue;
        const float rank = bias + candidate.totalCost + 2.0f * static_cast<float>(candidate.count);
        if (!(rank < best)) continue;
        *path = candidate;
        best = rank;
    }
    return best < FLT_MAX;
}
