#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>

#include "engine/core/assert.h"
#include "navigation/routes/route_graph.h"
#include "navigation/routes/route_system.h"
#include "navigation/routes/tests/route_fixture.h"

namespace {

constexpr uint64_t kNetwork = 0x5ea7c4;
constexpr uint64_t kAgent = 41;
constexpr uint64_t kOtherAgent = 42;

class RouteSearchTest : public ::testing::Test {
protected:
    std::unique_ptr<RouteGraph> Build(std::initializer_list<TestRoutes::Entry> entries) {
        auto graph = std::make_unique<RouteGraph>();
        graph->Build(kNetwork, routes_.AddNetwork(kNetwork, entries));
        return graph;
    }

    void ExpectStep(const RoutePath& path, int32_t i, int32_t route, float entry, float exit) {
        ASSERT_LT(i, path.count);
        EXPECT_EQ(path.steps[i].index, route) << "step " << i;
        EXPECT_NEAR(path.entryFraction[i], entry, 1e-4f) << "step " << i;
        EXPECT_NEAR(path.exitFraction[i], exit, 1e-4f) << "step " << i;
    }

    // Replaces the junctions the build found, so a search can be shown on links no layout
    // of polylines would make.
    static void Join(RouteGraph* graph, std::initializer_list<RouteJunction> junctions) {
        graph->junctionCount = 0;
        for (const RouteJunction& junction : junctions) graph->junctions[graph->junctionCount++] = junction;
    }

    // Four unlinked routes of length 10 along x, the last an exit: 0/1, 2/3, 4/5 and 6/7.
    std::unique_ptr<RouteGraph> BuildFour() {
        const RouteCarrier* a = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
        const RouteCarrier* b = routes_.Add({P(0, 0, 20), P(10, 0, 20)});
        const RouteCarrier* c = routes_.Add({P(0, 0, 40), P(10, 0, 40)});
        const RouteCarrier* exit = routes_.Add({P(0, 0, 60), P(10, 0, 60)});
        return Build({{a}, {b}, {c}, {exit, 0, 1}});
    }

    ScopedAssertThrow assertThrow_;
    TestRoutes routes_;
};

constexpr int32_t kJoin = RouteJunction::kEndJoin;

TEST_F(RouteSearchTest, AnExitSearchFollowsTheJoinToTheExitsEnd) {
    // Route 0/1 from x = 0 to 10; the exit route 2/3 from x = 10.5 to 20.5.
    const RouteCarrier* road = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* exit = routes_.Add({P(10.5f, 0, 0), P(20.5f, 0, 0)});
    const auto graph = Build({{road}, {exit, 0, 1}});
    RoutePath path;

    ASSERT_TRUE(graph->FindPathToExit(0.25f, kAgent, &path, graph->routes[2]));
    ASSERT_EQ(path.count, 1) << "starting on an exit route";
    ExpectStep(path, 0, 2, 0.25f, 1.0f);
    EXPECT_NEAR(path.totalCost, 0.75f * 10.0f + 1.0f, 1e-4f);

    ASSERT_TRUE(graph->FindPathToExit(0.2f, kAgent, &path, graph->routes[0]));
    ASSERT_EQ(path.count, 2);
    ExpectStep(path, 0, 0, 0.2f, 1.0f);
    ExpectStep(path, 1, 2, 0.0f, 1.0f);
    EXPECT_NEAR(path.totalCost, 8.0f + 1.0f + 10.0f + 1.0f, 1e-4f);

    EXPECT_FALSE(graph->FindPathToExit(0.2f, kAgent, &path, graph->routes[1])) << "no exit ahead";
    EXPECT_EQ(path.count, 0);
    EXPECT_THROW(graph->FindPathToExit(0.2f, kAgent, &path, RouteHandle::Null()), AssertionFailure);
}

TEST_F(RouteSearchTest, OfTwoEquallyCostlyWaysToARouteTheFirstFoundIsKept) {
    // Routes 2/3 and 4/5 lie on the same line from the end of route 0 to the exit 6/7, so
    // the exit is reached at the same cost through either; the first that reached it stays.
    const RouteCarrier* road = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* left = routes_.Add({P(10.5f, 0, 0), P(20, 0, 0)});
    const RouteCarrier* right = routes_.Add({P(10.5f, 0, 0), P(20, 0, 0)});
    const RouteCarrier* exit = routes_.Add({P(20.5f, 0, 0), P(30, 0, 0)});
    const auto graph = Build({{road}, {left}, {right}, {exit, 0, 1}});
    RoutePath path;
    ASSERT_TRUE(graph->FindPathToExit(0.0f, kAgent, &path, graph->routes[0]));
    ASSERT_EQ(path.count, 3);
    EXPECT_EQ(path.steps[1].index, 2);
    EXPECT_EQ(path.steps[2].index, 6);
}

TEST_F(RouteSearchTest, AReversedRouteIsLeftWhereItReachesItsOwnEnd) {
    // The exit starts beside the first point of route 0/1, so only its reversed twin joins it.
    const RouteCarrier* road = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* exit = routes_.Add({P(-0.5f, 0, 0), P(-10.5f, 0, 0)});
    const auto graph = Build({{road}, {exit, 0, 1}});
    RoutePath path;

    ASSERT_TRUE(graph->FindPathToExit(0.3f, kAgent, &path, graph->routes[1]));
    ASSERT_EQ(path.count, 2);
    ExpectStep(path, 0, 1, 0.3f, 1.0f);
    ExpectStep(path, 1, 2, 0.0f, 1.0f);
    EXPECT_NEAR(path.totalCost, 7.0f + 1.0f + 10.0f + 1.0f, 1e-4f);
    Vec4 leave;
    path.steps[0].PointAt(&leave, path.exitFraction[0]);
    EXPECT_NEAR(leave.x, 0.0f, 1e-4f) << "path fractions are handle fractions";

    // The reversed exit ends at its own raw start.
    ASSERT_TRUE(graph->FindPathToExit(0.0f, kAgent, &path, graph->routes[3]));
    ExpectStep(path, 0, 3, 0.0f, 1.0f);
}

TEST_F(RouteSearchTest, ABackwardJunctionCostsTheUnlinkedStep) {
    const RouteCarrier* road = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* next = routes_.Add({P(10.5f, 0, 0), P(20.5f, 0, 0)});
    const auto graph = Build({{road}, {next}});

    EXPECT_NEAR(graph->StepCost(0, 0.2f, 2), 8.0f, 1e-4f);
    EXPECT_EQ(graph->StepCost(2, 0.0f, 0), RouteSearch::UnlinkedStepCost);

    RouteNodeList links;
    graph->GatherLinks(2, 0.0f, &links);
    ASSERT_EQ(links.count, 1) << "the join is used backwards too";
    EXPECT_EQ(links.route[0], 0);
    EXPECT_EQ(links.fraction[0], 1.0f);
    links.Clear();
    graph->GatherLinks(0, 1.0f, &links);
    EXPECT_EQ(links.count, 1) << "a route is left at or after the fraction it is entered at";
}

TEST_F(RouteSearchTest, ARouteEnteredWhereItIsLeftIsAStepOfThePath) {
    const RouteCarrier* road = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* exit = routes_.Add({P(10.5f, 0, 0), P(20.5f, 0, 0)});
    const auto graph = Build({{road}, {exit, 0, 1}});
    RoutePath path;

    ASSERT_TRUE(graph->FindPathToExit(1.0f, kAgent, &path, graph->routes[0]));
    ASSERT_EQ(path.count, 2);
    ExpectStep(path, 0, 0, 1.0f, 1.0f);
    ExpectStep(path, 1, 2, 0.0f, 1.0f);
    EXPECT_NEAR(path.totalCost, 1.0f + 10.0f + 1.0f, 1e-4f);
}

TEST_F(RouteSearchTest, TheSearchTotalsCountEachSearchRunAndEachThatReachedItsGoal) {
    // Route 0/1 is the exit; route 2/3 leads onto it.
    const RouteCarrier* exit = routes_.Add({P(10.5f, 0, 0), P(20.5f, 0, 0)});
    const RouteCarrier* road = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const auto graph = Build({{exit, 0, 1}, {road}});
    const RouteGraph empty;
    RouteHandle beyond = graph->routes[0];
    beyond.index = graph->routeCount;
    RoutePath path;
    struct Case {
        const char* what;
        std::function<bool()> search;
        bool found;
        uint64_t searches;
        uint64_t reached;
    };
    const Case cases[] = {
        {"the goal is route 0", [&] { return graph->FindPathToExit(0.5f, kAgent, &path, graph->routes[2]); },
         true, 1, 1},
        {"no exit ahead", [&] { return graph->FindPathToExit(0.5f, kAgent, &path, graph->routes[3]); }, false,
         1, 0},
        {"a start past the graph's routes",
         [&] { return graph->FindPathToExit(0.5f, kAgent, &path, beyond); }, false, 0, 0},
        {"a point search from past the graph's routes",
         [&] { return graph->FindPathToPoint(beyond, 0.5f, P(5, 0, 0), kAgent, &path, 0); }, false, 0, 0},
        {"an empty graph", [&] { return empty.FindPathToExit(0.5f, kAgent, &path, RouteHandle::Null()); },
         false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RouteSystem::ResetSearchTotals();
        EXPECT_EQ(c.search(), c.found);
        const RouteSystem::SearchTotals totals = RouteSystem::GetSearchTotals();
        EXPECT_EQ(totals.searches, c.searches);
        EXPECT_EQ(totals.reached, c.reached);
    }
    RouteSystem::ResetSearchTotals();
}

// Route 0/1 along x in two segments; route 2/3 branches off at x = 5, ahead and to +z; route
// 4/5 continues from the end of route 0 and comes back above it at z = 5.
class PointSearchTest : public RouteSearchTest {
protected:
    void SetUp() override {
        const RouteCarrier* road = routes_.Add({P(0, 0, 0), P(5, 0, 0), P(10, 0, 0)});
        const RouteCarrier* branch = routes_.Add({P(5, 0, 0.5f), P(10, 0, 10.5f)});
        const RouteCarrier* back = routes_.Add({P(10.5f, 0, 0), P(12.5f, 0, 0), P(12.5f, 0, 5), P(0, 0, 5)});
        graph_ = Build({{road}, {branch}, {back}});
    }

    static constexpr float kBackLength = 2.0f + 5.0f + 12.5f;
    std::unique_ptr<RouteGraph> graph_;
};

TEST_F(PointSearchTest, APointAheadOnTheStartRouteIsOneStepAndOneBehindIsSearched) {
    ASSERT_EQ(graph_->junctionCount, 3);
    RoutePath path;
    ASSERT_TRUE(graph_->FindPathToPoint(graph_->routes[0], 0.2f, P(6, 0, 2), kAgent, &path, 0));
    ASSERT_EQ(path.count, 1) << "the goal route is the branch, but the point lies ahead";
    ExpectStep(path, 0, 0, 0.2f, 0.6f);
    EXPECT_NEAR(path.totalCost, 5.0f, 1e-4f);

    ASSERT_TRUE(graph_->FindPathToPoint(graph_->routes[0], 0.6f, P(2, 0, 5.5f), kAgent, &path, 0));
    ASSERT_EQ(path.count, 2);
    ExpectStep(path, 0, 0, 0.6f, 1.0f);
    ExpectStep(path, 1, 4, 0.0f, 17.5f / kBackLength);
    EXPECT_NEAR(path.totalCost, 4.0f + 1.0f + 17.5f + 1.0f, 1e-3f);

    // The branch starts behind 0.6, so it cannot be reached.
    EXPECT_FALSE(graph_->FindPathToPoint(graph_->routes[0], 0.6f, P(5, 0, 9), kAgent, &path, 0));
    EXPECT_EQ(path.count, 0) << "a failed search keeps nothing of the path before it";
    EXPECT_FALSE(graph_->FindPathToPoint(RouteHandle::Null(), 0.6f, P(5, 0, 9), kAgent, &path, 0));
}

TEST_F(PointSearchTest, ReservationsOfOtherAgentsAddToTheCost) {
    RoutePath path;
    ASSERT_TRUE(graph_->FindPathToPoint(graph_->routes[0], 0.6f, P(2, 0, 5.5f), kAgent, &path, 0));
    const float free = path.totalCost;

    graph_->Reserve(0, 1, kOtherAgent);  // the second segment of route 0, where the agent stands
    ASSERT_TRUE(graph_->FindPathToPoint(graph_->routes[0], 0.6f, P(2, 0, 5.5f), kAgent, &path, 0));
    EXPECT_NEAR(path.totalCost, free + RouteSearch::BlockedCost, 1e-2f);

    float factor = 1.0f;
    EXPECT_EQ(graph_->ReservationPenalty(0, 0, 0.6f, 1.0f, kOtherAgent, &factor), 0.0f)
        << "its own reservation";
    EXPECT_EQ(factor, 0.0f) << "the factor is spent on the route it starts on";
    EXPECT_EQ(graph_->ReservationPenalty(0, 0, 0.4f, 0.6f, kAgent, &factor), 0.0f) << "below the cutoff";

    struct Case {
        const char* what;
        int32_t route;
        float from;
        float to;
        float penalty;
    };
    // Another agent holds segment 0 of route 0, then segment 0 of route 1, then segment 1 of
    // route 0.
    const Case first[] = {
        {"the twin is held: every segment is blocked", 1, 0.6f, 0.6f, RouteSearch::BlockedCost},
        {"the second segment is free", 0, 0.6f, 0.6f, 0.0f},
        {"the first segment is taken", 0, 0.4f, 0.4f, RouteSearch::BlockedCost},
    };
    const Case second[] = {
        {"a reversed handle at 0.6 stands in the raw first segment", 1, 0.6f, 0.6f, RouteSearch::BlockedCost},
        {"a reversed handle at 0.4 stands in the raw second segment", 1, 0.4f, 0.4f, 0.0f},
        {"a reversed handle going from 0.4 to 0.6 moves on to the raw first segment", 1, 0.4f, 0.6f,
         RouteSearch::NextBlockedCost + RouteSearch::NextSegmentCost},
    };
    const Case third[] = {
        {"the next segment is taken", 0, 0.4f, 0.6f,
         RouteSearch::NextBlockedCost + RouteSearch::NextSegmentCost},
    };
    auto run = [&](int32_t route, int32_t segment, const Case* cases, size_t count) {
        graph_->ClearReservations(kOtherAgent);
        graph_->Reserve(route, segment, kOtherAgent);
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(cases[i].what);
            float f = 1.0f;
            EXPECT_EQ(graph_->ReservationPenalty(cases[i].route, cases[i].route, cases[i].from, cases[i].to,
                                                 kAgent, &f),
                      cases[i].penalty);
        }
    };
    run(0, 0, first, std::size(first));
    run(1, 0, second, std::size(second));
    run(0, 1, third, std::size(third));
}

TEST_F(PointSearchTest, AStepOntoAnotherRouteCostsTheTwinOfTheNextRouteBeingHeld) {
    graph_->Reserve(3, 0, kOtherAgent);  // the branch's reversed twin
    float factor = 1.0f;
    EXPECT_EQ(graph_->ReservationPenalty(0, 2, 0.5f, 0.0f, kAgent, &factor),
              RouteSearch::NextBlockedCost + RouteSearch::TwinCost);
    EXPECT_EQ(factor, 1.0f - RouteSearch::RouteChangeDecay);
}

TEST_F(PointSearchTest, AnExitRouteIsNeverTheGoalOfAPointSearch) {
    // The branch off route 0 at x = 5 is an exit and the target lies on it; the agent stands
    // past it, and the route back may not be a goal.
    graph_->routes[2].exit = 1;
    graph_->routes[3].exit = 1;
    graph_->routes[4].noGoal = 1;
    RoutePath path;
    ASSERT_TRUE(graph_->FindPathToPoint(graph_->routes[0], 0.95f, P(5.75f, 0, 2), kAgent, &path, 0));
    ASSERT_EQ(path.count, 1);
    ExpectStep(path, 0, 0, 0.95f, 0.95f);
}

TEST_F(RouteSearchTest, OfTwoGoalRoutesAsNearTheTargetThePointSearchTakesTheFirstReached) {
    // The target lies halfway across the gap between route 0's end and route 2's start.
    const RouteCarrier* road = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* next = routes_.Add({P(10.5f, 0, 0), P(20, 0, 0)});
    const auto graph = Build({{road}, {next}});
    RoutePath path;
    ASSERT_TRUE(graph->FindPathToPoint(graph->routes[0], 1.0f, P(10.25f, 0, 0), kAgent, &path, 0));
    ASSERT_EQ(path.count, 1);
    ExpectStep(path, 0, 0, 1.0f, 1.0f);
}

TEST_F(RouteSearchTest, TheBestPathRanksBiasCostAndSteps) {
    // Two parallel routes at the same distance from the agent.
    const RouteCarrier* left = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* right = routes_.Add({P(0, 0, 1), P(10, 0, 1)});
    const auto graph = Build({{left}, {right}});
    const Vec4 position = P(2, 0, 0.5f);
    const Vec4 target = P(8, 0, 0.5f);
    struct Case {
        const char* what;
        RouteHandle current;
        int32_t chosen;
    };
    const Case cases[] = {
        {"no current route: the first of equal ranks", RouteHandle::Null(), 0},
        {"the current route is preferred", graph->routes[2], 2},
        {"no start may turn back against the current route", graph->routes[1], -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutePath path;
        const bool found = graph->FindBestPath(position, target, kAgent, &path, c.current);
        ASSERT_EQ(found, c.chosen >= 0);
        if (!found) continue;
        ASSERT_EQ(path.count, 1);
        ExpectStep(path, 0, c.chosen, 0.2f, 0.8f);
        EXPECT_NEAR(path.totalCost, 7.0f, 1e-4f);
    }

    RoutePath path;
    EXPECT_FALSE(graph->FindBestPath(P(2, 0, 40), target, kAgent, &path, RouteHandle::Null()))
        << "no route starts within reach";
}

TEST_F(RouteSearchTest, EachStepOfABestPathRanksTwoOverItsCost) {
    // Two ways from the origin to T = (0, 0, 30): along route 0 to its end and onto route 1,
    // which bends back to T (two steps, cost 94.5), or along the longer route 2, which ends at T
    // (one step, cost 95.5). Route 1 lies too far from the origin to start on.
    const RouteCarrier* out = routes_.Add({P(-1, 0, 0), P(30, 0, 0)});
    const RouteCarrier* back = routes_.Add({P(30.5f, 0, 0), P(31.5f, 0, 0), P(31.5f, 0, 30), P(0, 0, 30)});
    const RouteCarrier* around =
        routes_.Add({P(0, 0, -1.5f), P(0, 0, -13), P(-20, 0, -13), P(-20, 0, 30), P(0, 0, 30)});
    const auto graph = Build({{out}, {back}, {around}});
    const Vec4 target = P(0, 0, 30);

    RoutePath twoSteps;
    ASSERT_TRUE(graph->FindPathToPoint(graph->routes[0], 1.0f / 31.0f, target, kAgent, &twoSteps, 0));
    ASSERT_EQ(twoSteps.count, 2);
    EXPECT_NEAR(twoSteps.totalCost, 30.0f + 1.0f + 62.5f + 1.0f, 1e-3f);

    // Ranks 94.5 + 4 against 95.5 + 2: the path with fewer steps wins although it costs more.
    RoutePath path;
    ASSERT_TRUE(graph->FindBestPath(P(0, 0, 0), target, kAgent, &path, RouteHandle::Null()));
    ASSERT_EQ(path.count, 1);
    ExpectStep(path, 0, 4, 0.0f, 1.0f);
    EXPECT_NEAR(path.totalCost, 94.5f + 1.0f, 1e-3f);
}

TEST_F(RouteSearchTest, AFarStartRanksHigherAndOneWhoseBiasAloneLosesIsNotSearched) {
    // Three parallel routes 0.5, 2.5 and 14.5 from the agent; every one leads to the target
    // at the same cost.
    const RouteCarrier* two = routes_.Add({P(0, 0, 3), P(10, 0, 3)});
    const RouteCarrier* near = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* far = routes_.Add({P(0, 0, 15), P(10, 0, 15)});
    const auto graph = Build({{two}, {near}, {far}});
    RouteSystem::ResetSearchTotals();
    RoutePath path;
    ASSERT_TRUE(graph->FindBestPath(P(2, 0, 0.5f), P(8, 0, 0.5f), kAgent, &path, RouteHandle::Null()));
    ASSERT_EQ(path.count, 1);
    ExpectStep(path, 0, 2, 0.2f, 0.8f);
    EXPECT_EQ(RouteSystem::GetSearchTotals().searches, 2u) << "the far route is not searched";
    RouteSystem::ResetSearchTotals();
}

TEST_F(RouteSearchTest, TheBestPathStartsOnlyFromARouteNearTheAgent) {
    // The only route lies far from the origin; the agent stands near the origin.
    const RouteCarrier* far = routes_.Add({P(100, 0, 0), P(110, 0, 0)});
    const auto graph = Build({{far}});
    RoutePath path;
    EXPECT_FALSE(graph->FindBestPath(P(0, 0, 3), P(105, 0, 0), kAgent, &path, RouteHandle::Null()));
    EXPECT_TRUE(graph->FindBestPath(P(101, 0, 3), P(105, 0, 0), kAgent, &path, RouteHandle::Null()));
}

TEST_F(PointSearchTest, NoRouteThatMayBeAGoalFindsNoPath) {
    for (int32_t i = 0; i < graph_->routeCount; ++i) graph_->routes[i].noGoal = 1;
    RoutePath path;
    EXPECT_FALSE(graph_->FindPathToPoint(graph_->routes[0], 0.6f, P(2, 0, 5.5f), kAgent, &path, 0));
    EXPECT_EQ(path.count, 0);
}

TEST_F(RouteSearchTest, AWayThroughAnExitRouteIsNoWayToAPoint) {
    const RouteCarrier* road = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* middle = routes_.Add({P(10.5f, 0, 0), P(20, 0, 0)});
    const RouteCarrier* last = routes_.Add({P(20.5f, 0, 0), P(30, 0, 0)});
    const auto graph = Build({{road}, {middle}, {last}});
    RoutePath path;
    ASSERT_TRUE(graph->FindPathToPoint(graph->routes[0], 1.0f, P(25, 0, 0), kAgent, &path, 0));
    EXPECT_EQ(path.count, 3);

    graph->routes[2].exit = 1;
    graph->routes[3].exit = 1;
    EXPECT_FALSE(graph->FindPathToPoint(graph->routes[0], 1.0f, P(25, 0, 0), kAgent, &path, 0));
}

TEST_F(RouteSearchTest, APathThatWouldLeaveARouteBeforeItIsEnteredIsNoPath) {
    // Route 4 is first reached at 0 from route 0, then more cheaply at 0.5 through route 2
    // while it is still open; it is expanded from 0, so its way to the exit may lie behind 0.5.
    struct Case {
        const char* what;
        float leaveTowardsExit;
        bool found;
    };
    const Case cases[] = {{"left at 0.3, behind where it is entered", 0.3f, false},
                          {"left at 0.6", 0.6f, true}};
    const auto graph = BuildFour();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Join(graph.get(), {{0, 0.9f, 4, 0.0f, kJoin},
                           {0, 0.1f, 2, 0.0f, kJoin},
                           {2, 0.2f, 4, 0.5f, kJoin},
                           {4, c.leaveTowardsExit, 6, 0.0f, kJoin}});
        RoutePath path;
        ASSERT_EQ(graph->FindPathToExit(0.0f, kAgent, &path, graph->routes[0]), c.found);
        if (!c.found) continue;
        ASSERT_EQ(path.count, 4);
        ExpectStep(path, 2, 4, 0.5f, 0.6f);
    }
}

// Routes 2 and 4 lie side by side near the far end of route 6, so the estimate does not
// tell them apart, and route 6 is entered far from that end.
class TwoWaysTest : public RouteSearchTest {
protected:
    void SetUp() override {
        const RouteCarrier* start = routes_.Add({P(0, 0, 0), P(5, 0, 0), P(10, 0, 0)});
        const RouteCarrier* b = routes_.Add({P(-100, 0, 50), P(-90, 0, 50)});
        const RouteCarrier* c = routes_.Add({P(-100, 0, 50), P(-90, 0, 50)});
        const RouteCarrier* last = routes_.Add({P(0, 0, 60), P(-100, 0, 60)});
        graph_ = Build({{start}, {b}, {c}, {last}});
    }

    bool Search(bool toExit, RoutePath* path) {
        graph_->routes[6].exit = toExit ? 1 : 0;
        return toExit ? graph_->FindPathToExit(0.0f, kAgent, path, graph_->routes[0])
                      : graph_->FindPathToPoint(graph_->routes[0], 0.0f, P(-100, 0, 60), kAgent, path, 0);
    }

    std::unique_ptr<RouteGraph> graph_;
};

TEST_F(TwoWaysTest, EachSearchKeepsTheWayOfLeastTotalCost) {
    // To route 6 through route 4 (1 + 4) or through route 2 (2 + 3.5).
    Join(graph_.get(), {{0, 0.2f, 2, 0.0f, kJoin},
                        {0, 0.1f, 4, 0.0f, kJoin},
                        {4, 0.4f, 6, 0.0f, kJoin},
                        {2, 0.35f, 6, 0.0f, kJoin}});
    for (const bool toExit : {true, false}) {
        SCOPED_TRACE(toExit ? "to the exit" : "to the point");
        RoutePath path;
        ASSERT_TRUE(Search(toExit, &path));
        ASSERT_EQ(path.count, 3);
        ExpectStep(path, 1, 4, 0.0f, 0.4f);
        EXPECT_NEAR(path.totalCost, 2.0f + 5.0f + 101.0f, 1e-3f);
    }
}

TEST_F(TwoWaysTest, AHeldSegmentOnTheStartRouteMakesTheWayThroughItDearer) {
    // Leaving route 0 at 0.3 for route 2 costs 3 + 9; at 0.8 for route 4, 8 + 1, unless another
    // agent holds route 0's second segment.
    Join(graph_.get(), {{0, 0.3f, 2, 0.0f, kJoin},
                        {0, 0.8f, 4, 0.0f, kJoin},
                        {2, 0.9f, 6, 0.0f, kJoin},
                        {4, 0.1f, 6, 0.0f, kJoin}});
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "free");
        graph_->ClearReservations(kOtherAgent);
        if (held) graph_->Reserve(0, 1, kOtherAgent);
        RoutePath path;
        ASSERT_TRUE(Search(false, &path));
        ASSERT_EQ(path.count, 3);
        EXPECT_EQ(path.steps[1].index, held ? 2 : 4);
    }
}

TEST_F(RouteSearchTest, TheStraightLineEstimateTakesAGoalEnteredAtTheTargetBeforeACheaperWayRound) {
    // Route 0 enters the goal 4 at the target for 9, or reaches route 2 for 1, which enters the
    // goal for 1 more; route 2 lies far from the target, so the goal is selected first.
    const RouteCarrier* start = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* far = routes_.Add({P(100, 0, -50), P(110, 0, -50)});
    const RouteCarrier* goal = routes_.Add({P(-10, 0, 20), P(0, 0, 20)});
    const auto graph = Build({{start}, {far}, {goal}});
    Join(graph.get(), {{0, 0.1f, 2, 0.0f, kJoin}, {0, 0.9f, 4, 0.5f, kJoin}, {2, 0.1f, 4, 0.0f, kJoin}});
    RoutePath path;
    ASSERT_TRUE(graph->FindPathToPoint(graph->routes[0], 0.0f, P(-5, 0, 20), kAgent, &path, 0));
    ASSERT_EQ(path.count, 2);
    ExpectStep(path, 0, 0, 0.0f, 0.9f);
    ExpectStep(path, 1, 4, 0.5f, 0.5f);
    EXPECT_NEAR(path.totalCost, 10.0f + 1.0f, 1e-4f);
}

TEST_F(PointSearchTest, TheGoalIsTheNearestReachableRouteOfTheSideNoOtherAgentHolds) {
    // Reachable from route 0: the branch 2 (4.9 from the first target) and the route back 4
    // (0.5 from it); from the reversed route back 5, the reversed road 1.
    struct Case {
        const char* what;
        int32_t start;
        int32_t side;
        uint64_t holder;  // holds the route back where it passes the target; 0 for nobody
        uint64_t agent;
        Vec4 target;
        int32_t goal;
    };
    const Case cases[] = {
        {"the nearest", 0, 0, 0, kAgent, P(2, 0, 5.5f), 4},
        {"held by another agent", 0, 0, kOtherAgent, kAgent, P(2, 0, 5.5f), 2},
        {"held by the agent itself", 0, 0, kAgent, kAgent, P(2, 0, 5.5f), 4},
        {"no agent to check for", 0, 0, kOtherAgent, 0, P(2, 0, 5.5f), 4},
        {"no reversed route reachable", 0, 1, 0, kAgent, P(2, 0, 5.5f), -1},
        {"the nearest reversed route", 5, 1, 0, kAgent, P(2, 0, -0.5f), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graph_->ClearReservations(kAgent);
        graph_->ClearReservations(kOtherAgent);
        if (c.holder != 0) graph_->Reserve(4, 2, c.holder);
        float fraction = -1.0f;
        const RouteHandle& goal =
            graph_->SelectGoalRoute(c.start, 0.0f, c.target, &fraction, c.side, c.agent);
        EXPECT_EQ(goal.index, c.goal);
    }
}

TEST_F(RouteSearchTest, ABestPathMayNotTurnBackWhereItChangesRoute) {
    // Route 2 runs along x, then back: entered at 0.2 it goes on from route 0's heading, at
    // 0.75 against it. Route 2 lies too far from the agent to start on.
    const RouteCarrier* road = routes_.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* bend = routes_.Add({P(-20, 0, 30), P(0, 0, 30), P(-20, 0, 31)});
    const auto graph = Build({{road}, {bend}});
    struct Case {
        const char* what;
        float entry;
        bool found;
    };
    const Case cases[] = {{"onwards", 0.2f, true}, {"back", 0.75f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Join(graph.get(), {{0, 1.0f, 2, c.entry, kJoin}});
        RoutePath path;
        ASSERT_EQ(graph->FindBestPath(P(0, 0, 0), P(-20, 0, 31), kAgent, &path, RouteHandle::Null()),
                  c.found);
        if (c.found) {
            EXPECT_EQ(path.count, 2);
        }
    }
}

TEST_F(RouteSearchTest, TheTurnIsMeasuredWhereTheFirstRouteIsLeft) {
    // Route 0 goes out along x and comes back; it is left at its end, heading as route 2 does,
    // although its first half heads the other way.
    const RouteCarrier* hairpin = routes_.Add({P(0, 0, 0), P(10, 0, 0), P(0, 0, 1)});
    const RouteCarrier* onwards = routes_.Add({P(-30, 0, -5), P(-70, 0, -5)});
    const auto graph = Build({{hairpin}, {onwards}});
    Join(graph.get(), {{0, 1.0f, 2, 0.1f, kJoin}});
    RoutePath path;
    ASSERT_TRUE(graph->FindBestPath(P(0, 0, 0), P(-40, 0, -5), kAgent, &path, RouteHandle::Null()));
    ASSERT_EQ(path.count, 2);
    ExpectStep(path, 1, 2, 0.1f, 0.25f);
}

}  // namespace
