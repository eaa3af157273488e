#pragma once

// One route network prepared for searching: every route of the network twice, forward as
// route 2i and reversed as 2i+1, the junctions found between route ends and routes, and the
// reservation records in which moving agents mark the segments they will pass next.
// Junction fractions are raw fractions of the underlying routes. Callers hold `lock`: shared
// for searches, exclusive for reservations and for picking a start route.

#include <cstdint>
#include <source_location>

#include "engine/navigation/route_network.h"
#include "engine/sync/sync.h"
#include "navigation/routes/route_handle.h"
#include "navigation/routes/route_node_list.h"
#include "navigation/routes/route_path.h"

struct RouteJunction {
    static constexpr int32_t kEndJoin = 1;  // the end of fromRoute meets toRoute
    static constexpr int32_t kBranch = 2;   // toRoute starts on fromRoute

    int32_t fromRoute;
    float fromFraction;
    int32_t toRoute;
    float toFraction;
    int32_t kind;
};

// Up to three (route, segment) pairs of one agent; an empty pair is (-1, -1), owner 0 is free.
struct RouteReservation {
    static constexpr int32_t kPairCount = 3;

    int32_t segment[kPairCount];
    int32_t route[kPairCount];
    uint64_t owner;
};

// Costs of the route searches. A step costs its distance along the route plus 1.0.
namespace RouteSearch {

constexpr float PerStepCost = 1.0f;
constexpr float UnlinkedStepCost = 10.0f;
constexpr double PenaltyCutoff = 0.01;
constexpr float BlockedCost = 1000.0f;
constexpr float NextBlockedCost = 50.0f;
constexpr float TwinCost = 20.0f;
constexpr float SameSegmentCost = 30.0f;
constexpr float NextSegmentCost = 15.0f;
constexpr float RouteChangeDecay = 0.5f;
// Checks goal candidates against every agent's reservations: no agent has this key.
constexpr uint64_t GoalCheckKey = ~0ull;
constexpr float StartRadiusSq = 625.0f;
constexpr float SameRouteBias = -2.0f;
constexpr float ReverseRouteBias = 8.0f;
constexpr float FarStartSq1 = 4.0f;
constexpr float FarStartCost1 = 2.0f;
constexpr float FarStartSq2 = 100.0f;
constexpr float FarStartCost2 = 10.0f;
constexpr float MinTurnDot = -0.5f;
// Placement: how much a route along the facing outweighs one metre of distance, and the score
// a route must beat to be placed on at all.
constexpr float HeadingWeight = 2.0f;
constexpr float PlaceScoreFloor = -1.0e6f;

}  // namespace RouteSearch

struct RouteGraph {
    static constexpr int32_t kMaxRoutes = 64;
    static constexpr int32_t kMaxDefinitionEntries = 31;
    static constexpr int32_t kMaxJunctions = 512;
    static constexpr int32_t kReservationCount = 8;
    static constexpr float EndJoinDistance = 2.0f;
    static constexpr float EndJoinMaxFraction = 0.1f;
    static constexpr float BranchTolerance = 1.0f;
    static constexpr float ExitBranchTolerance = 3.0f;

    uint64_t key = 0;
    RouteReservation reservations[kReservationCount];
    RouteHandle routes[kMaxRoutes];
    RouteJunction junctions[kMaxJunctions];
    RwLock lock;
    int32_t routeCount = 0;  // even: two handles per definition entry
    int32_t junctionCount = 0;

    // Free reservations and no routes.
    RouteGraph();
    RouteGraph(const RouteGraph&) = delete;
    RouteGraph& operator=(const RouteGraph&) = delete;

    // The partner of route r: the same route travelled the other way.
    static int32_t Twin(int32_t r) { return (r & 1) == 0 ? r + 1 : r - 1; }

    // A null definition, one of 32 or more entries and a 513th junction are failed checks,
    // each before it is written. Unresolvable routes are logged and kept unusable.
    void Build(uint64_t networkKey, const RouteNetworkDefinition* definition,
               std::source_location loc = std::source_location::current());
    void GetKey(uint64_t* out) const { *out = key; }
    bool ContainsRouteKey(uint64_t routeKey) const;
    float DistanceToPoint(int32_t i, float fraction, const Vec4& point) const;

    // Into the agent's record, its highest empty pair; else a new record, the free one with
    // the highest index. A full record, or no free one, ignores the reservation.
    void Reserve(int32_t route, int32_t segment, uint64_t agent);
    void ClearReservations(uint64_t agent);
    // False when another agent holds this segment, or any segment of the route's twin.
    bool IsSegmentFree(int32_t route, int32_t segment, uint64_t agent) const;
    bool IsReservedBy(int32_t route, int32_t segment, uint64_t agent) const;
    // The nearest forward, non-exit route no other agent holds, with its raw fraction (the
    // float maximum when none qualifies); the null handle when none qualifies.
    const RouteHandle& NearestFreeRoute(const Vec4& point, float* outFraction, uint64_t agent) const;

    // ---- searches (route_search.cpp); fractions given and returned are handle fractions ----

    // From the start handle at its fraction to the cheapest reachable exit route, to its end.
    bool FindPathToExit(float startFraction, uint64_t agent, RoutePath* path,
                        const RouteHandle& startHandle) const;
    // From the start handle at its fraction to the goal route chosen for the target point;
    // side 0 asks for a forward goal route, 1 for a reversed one.
    bool FindPathToPoint(const RouteHandle& start, float startFraction, const Vec4& target, uint64_t agent,
                         RoutePath* path, int32_t side) const;
    // Tries each route near the position as a start and keeps the best-ranked path.
    bool FindBestPath(const Vec4& position, const Vec4& target, uint64_t agent, RoutePath* path,
                      const RouteHandle& current) const;
    const RouteHandle& SelectGoalRoute(int32_t startRoute, float startFraction, const Vec4& target,
                                       float* outFraction, int32_t side, uint64_t agent) const;
    // Adds the routes reached forwards from `route`, depth first, each once with the smallest
    // fraction it is entered at.
    void CollectReachable(int32_t route, float fraction, int32_t* reached, float* fractions,
                          int32_t* count) const;
    // The neighbours of a route entered at a fraction: each with the fraction it is entered at
    // and, as its extra value, the fraction at which `route` is left for it.
    void GatherLinks(int32_t route, float fraction, RouteNodeList* list) const;
    float StepCost(int32_t fromRoute, float entryFraction, int32_t toRoute) const;
    // The cost of moving along a from fa to fb (or onto b) past other agents' reservations,
    // scaled by *factor, which then decays.
    float ReservationPenalty(int32_t routeA, int32_t routeB, float fractionA, float fractionB, uint64_t agent,
                             float* factor) const;

    // The source carried `distance` along the route that best fits its position and facing,
    // switching routes at junctions; `outHandle` gets the route the walk ends on.
    Transform* PlaceAlong(Transform* out, const Transform* source, float distance, RouteHandle* outHandle,
                          const RouteHandle& preferred) const;

    // ---- what a character travelling the network asks (route_travel.cpp) ----

    // The best path from the position to the target (FindBestPath from no current route) and
    // its first route; false, with `first` null, when none is found.
    bool FindPathTo(const Vec4& from, const Vec4& target, uint64_t agent, RoutePath* plan,
                    RouteHandle* first) const;
    // Onwards from `point` at the raw distance `start` along it, to the cheapest exit route.
    bool FindPathAlong(float start, uint64_t agent, RoutePath* plan, const RouteHandle& point) const;
    // The nearest forward route that no other agent holds, with its raw fraction.
    const RouteHandle& FindNearestPoint(const Vec4& position, float* outFraction, uint64_t agent) const {
        return NearestFreeRoute(position, outFraction, agent);
    }
    void ReleaseAll(uint64_t agent) { ClearReservations(agent); }

    // A junction's fraction on one of its routes as that route's handle fraction.
    float HandleFraction(int32_t route, float rawFraction) const;

private:
    void FindJunctions(std::source_location loc);
    void AppendJunction(const RouteJunction& junction, std::source_location loc);
    void EmptyReservations();
    bool HeldByOther(const RouteReservation& record, uint64_t agent) const;
};

// A placement's orientation: facing along the route's direction (of any length), upright.
void OrientAlongRoute(Transform* out, const Vec4& direction);
