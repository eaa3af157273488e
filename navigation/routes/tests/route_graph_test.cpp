/*
 * Checks how a graph is built from a network, how reservations block routes, how the cache reuses
 * its slots, and where PlaceAlong puts a transform. The tests register their own polylines through
 * TestRoutes, build graphs from them and compare route indices, junctions or positions with values
 * worked out from the coordinates. Entry n of a network becomes routes 2n (forward) and 2n + 1
 * (reversed), which is how the expected indices are to be read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "navigation/routes/graph_cache.h"
#include "navigation/routes/tests/route_fixture.h"

namespace {

constexpr uint64_t kNetwork = 0x5e7a11;

// Fractions are raw, measured along the points as given, so a reversed route ends at 0.
struct Expected {
    int32_t from;
    float fromFraction;
    int32_t to;
    float toFraction;
    int32_t kind;
};

void ExpectJunctions(const RouteGraph& graph, const std::vector<Expected>& expected) {
    // Has to stop here on a mismatch, as the loop indexes the junctions by the expected size. It
    // ends this helper only, not the calling test.
    ASSERT_EQ(graph.junctionCount, static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const RouteJunction& j = graph.junctions[i];
        EXPECT_EQ(j.fromRoute, expected[i].from) << i;
        EXPECT_NEAR(j.fromFraction, expected[i].fromFraction, 1e-5f) << i;
        EXPECT_EQ(j.toRoute, expected[i].to) << i;
        EXPECT_NEAR(j.toFraction, expected[i].toFraction, 1e-5f) << i;
        EXPECT_EQ(j.kind, expected[i].kind) << i;
    }
}

// Routes that all run side by side from x = 0 to x = 10: every forward route branches into
// every other forward one at its start, and every reversed into every other reversed.
std::vector<const RouteCarrier*> SideBySide(TestRoutes& routes, int32_t count) {
    // n routes give 2n(n - 1) junctions, 480 for 16. The spacing of 0.01 keeps them all within
    // branch reach of each other.
    std::vector<const RouteCarrier*> carriers;
    for (int32_t i = 0; i < count; ++i)
        carriers.push_back(routes.Add({P(0, 0, 0.01f * i), P(10, 0, 0.01f * i)}));
    return carriers;
}

TEST(RouteGraph, EachEntryGivesAForwardAndAReversedTwin) {
    TestRoutes routes;
    const RouteCarrier* a = routes.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* missing = routes.Add({P(0, 0, 5), P(10, 0, 5)}, false);
    const RouteCarrier* last = routes.Add({P(0, 0, 50), P(10, 0, 50)});
    // Entry 0 is barred as a goal and entry 1 is an exit without data. The flags are checked on
    // the reversed routes 1 and 3, which shows that the twin carries them too.
    const RouteNetworkDefinition* definition =
        routes.AddNetwork(kNetwork, {{a, 1, 0}, {missing, 0, 1}, {last}});
    auto graph = std::make_unique<RouteGraph>();

    ScopedLogCapture log;
    graph->Build(kNetwork, definition);

    ASSERT_EQ(graph->routeCount, 6);
    for (int32_t r = 0; r < 4; ++r) {
        EXPECT_EQ(graph->routes[r].index, r);
        EXPECT_EQ(graph->routes[r].IsReversed(), r % 2 == 1);
        EXPECT_EQ(graph->routes[r].ref, graph->routes[RouteGraph::Twin(r)].ref);
    }
    EXPECT_EQ(graph->routes[1].noGoal, 1);
    EXPECT_EQ(graph->routes[3].exit, 1);
    EXPECT_FALSE(graph->routes[2].IsValid()) << "an unresolvable route is kept, unusable";
    ASSERT_EQ(log.Lines().size(), 1u) << "one line, for the one route that cannot be resolved";
    EXPECT_NE(log.Lines()[0].text.find("entry 1 of route network"), std::string::npos) << log.Lines()[0].text;
    EXPECT_TRUE(graph->ContainsRouteKey(routes.Record(a)->data->routeKey));
    EXPECT_FALSE(graph->ContainsRouteKey(0));
    uint64_t key = 0;
    graph->GetKey(&key);
    EXPECT_EQ(key, kNetwork);
}

TEST(RouteGraph, TooManyEntriesOrJunctionsAreFatalBeforeTheyAreWritten) {
    // Turns a failed check into a thrown AssertionFailure, which EXPECT_THROW can see.
    ScopedAssertThrow assertThrow;
    TestRoutes routes;
    auto graph = std::make_unique<RouteGraph>();

    const RouteNetworkDefinition* most = routes.AddNetwork(1, SideBySide(routes, 16));
    graph->Build(1, most);
    EXPECT_EQ(graph->routeCount, 32);
    EXPECT_EQ(graph->junctionCount, 2 * 16 * 15);

    // 32 entries are refused before the graph is touched, so the route count and key of the first
    // build still stand.
    const RouteNetworkDefinition* tooMany = routes.AddNetwork(2, SideBySide(routes, 32));
    EXPECT_THROW(graph->Build(2, tooMany), AssertionFailure);
    EXPECT_EQ(graph->routeCount, 32) << "nothing was written";
    uint64_t key = 0;
    graph->GetKey(&key);
    EXPECT_EQ(key, 1u);

    // 17 side-by-side routes would need 544 junctions.
    const RouteNetworkDefinition* crowded = routes.AddNetwork(3, SideBySide(routes, 17));
    // Here the failure comes later, while junctions are being added: the list is left full and the
    // old key is gone.
    EXPECT_THROW(graph->Build(3, crowded), AssertionFailure);
    EXPECT_EQ(graph->junctionCount, RouteGraph::kMaxJunctions);
    graph->GetKey(&key);
    EXPECT_EQ(key, 0u) << "a graph whose build failed answers to no network";

    // 31 entries give 62 routes, which are written, but they would need 1860 junctions.
    const RouteNetworkDefinition* widest = routes.AddNetwork(4, SideBySide(routes, 31));
    EXPECT_THROW(graph->Build(4, widest), AssertionFailure)
        << "31 entries are taken; their junctions are not";
    EXPECT_EQ(graph->routeCount, 62);
}

TEST(RouteGraph, EndJoinsNeedANearEndAnEarlyFractionAndAgreeingDirections) {
    // The expected junctions come as a link and its mirror between the reversed twins. Ends less
    // than 2 apart join if the directions agree. In the branch case route 0 passes x = 7, where
    // route 2 starts, at 0.7; route 3, running from 17 back to 7, passes x = 10, where route 1
    // starts, at raw fraction 0.3. In the last case route 1 ends at x = 0, 1 away from the start
    // of route 2, both heading along -x.
    struct Case {
        const char* what;
        Vec4 start;
        Vec4 end;
        std::vector<Expected> junctions;
    };
    // Route 0/1 runs from (0,0,0) to (10,0,0); the case's route is 2/3.
    const std::vector<Case> cases = {
        {"an end 1.5 from the start",
         P(11.5f, 0, 0),
         P(21.5f, 0, 0),
         {{0, 1.0f, 2, 0.0f, RouteJunction::kEndJoin}, {3, 0.0f, 1, 1.0f, RouteJunction::kEndJoin}}},
        {"an end 2.5 from the start", P(12.5f, 0, 0), P(22.5f, 0, 0), {}},
        {"an end exactly 2 from the start", P(12, 0, 0), P(22, 0, 0), {}},
        {"a crossing direction", P(10.5f, 0, 0), P(10.5f, 0, 10), {}},
        {"the end at 30% of the route, within branch reach",
         P(7, 0, 0.5f),
         P(17, 0, 0.5f),
         {{0, 0.7f, 2, 0.0f, RouteJunction::kBranch}, {3, 0.3f, 1, 1.0f, RouteJunction::kBranch}}},
        {"a reversed end meets a forward start",
         P(-1, 0, 0),
         P(-11, 0, 0),
         {{1, 0.0f, 2, 0.0f, RouteJunction::kEndJoin}, {3, 0.0f, 0, 0.0f, RouteJunction::kEndJoin}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the former case's routes, and its network under the same
        // key, are gone before these are added.
        TestRoutes routes;
        const RouteCarrier* a = routes.Add({P(0, 0, 0), P(10, 0, 0)});
        const RouteCarrier* b = routes.Add({c.start, c.end});
        auto graph = std::make_unique<RouteGraph>();
        graph->Build(kNetwork, routes.AddNetwork(kNetwork, {a, b}));
        ExpectJunctions(*graph, c.junctions);
    }
}

TEST(RouteGraph, ARouteNeverJoinsItsOwnTwin) {
    TestRoutes routes;
    // A loop whose end comes back beside its start.
    const RouteCarrier* loop =
        routes.Add({P(0, 0, 0), P(10, 0, 0), P(10, 0, 10), P(0, 0, 10), P(0, 0, 0.5f)});
    auto graph = std::make_unique<RouteGraph>();
    graph->Build(kNetwork, routes.AddNetwork(kNetwork, {loop}));
    // The two ends lie 0.5 apart, closer than the 2 that bounds an end join between different
    // routes, and still nothing is joined.
    EXPECT_EQ(graph->junctionCount, 0);
}

TEST(RouteGraph, ReservationsFillTheHighestEmptyPairAndBlockTheTwin) {
    TestRoutes routes;
    auto graph = std::make_unique<RouteGraph>();
    graph->Build(kNetwork, routes.AddNetwork(kNetwork, SideBySide(routes, 3)));
    constexpr uint64_t kMe = 11;
    constexpr uint64_t kOther = 22;

    // A new record starts at pair 0 and then fills from the top: (0, 0) goes to pair 0, (0, 1) to
    // pair 2 and (2, 0) to pair 1, which leaves no room for a fourth.
    graph->Reserve(0, 0, kMe);
    graph->Reserve(0, 1, kMe);
    graph->Reserve(2, 0, kMe);
    graph->Reserve(2, 1, kMe);  // the record is full: ignored
    // The first agent gets the last record, the next agent the one before it. This is a reference,
    // so it shows the later clearing too.
    const RouteReservation& mine = graph->reservations[RouteGraph::kReservationCount - 1];
    EXPECT_EQ(mine.owner, kMe);
    EXPECT_EQ(mine.route[0], 0);
    EXPECT_EQ(mine.segment[0], 0);
    EXPECT_EQ(mine.segment[2], 1);
    EXPECT_EQ(mine.route[1], 2);
    EXPECT_TRUE(graph->IsReservedBy(2, 0, kMe));
    EXPECT_FALSE(graph->IsReservedBy(2, 1, kMe));

    graph->Reserve(5, 0, kOther);
    EXPECT_EQ(graph->reservations[RouteGraph::kReservationCount - 2].owner, kOther);
    // Route 5 is held at segment 0, yet its twin 4 is closed even at segment 3; on route 5 itself
    // segment 1 stays free.
    EXPECT_FALSE(graph->IsSegmentFree(4, 3, kMe)) << "another agent is on the twin";
    EXPECT_FALSE(graph->IsSegmentFree(5, 0, kMe));
    EXPECT_TRUE(graph->IsSegmentFree(5, 1, kMe));
    EXPECT_TRUE(graph->IsSegmentFree(4, 0, kOther)) << "an agent never blocks itself";
    EXPECT_FALSE(graph->IsSegmentFree(1, 0, kOther));

    float fraction = 0.0f;
    // The point lies on route 2, at z = 0.01. The first agent may use it, being the one that holds
    // it; for the other the choice falls to route 4, which is 0.01 away.
    EXPECT_EQ(graph->NearestFreeRoute(P(5, 0, 0.01f), &fraction, kMe).index, 2);
    EXPECT_EQ(graph->NearestFreeRoute(P(5, 0, 0.01f), &fraction, kOther).index, 4)
        << "routes 0 and 2 are held by the first agent";
    EXPECT_NEAR(fraction, 0.5f, 1e-5f);

    graph->ClearReservations(kMe);
    EXPECT_EQ(mine.owner, 0u);
    EXPECT_EQ(mine.route[1], -1);
    EXPECT_EQ(graph->NearestFreeRoute(P(5, 0, 0.01f), &fraction, kOther).index, 2);
}

TEST(GraphCache, KeepsSevenGraphsAndReplacesThemInTurn) {
    TestRoutes routes;
    const std::vector<const RouteCarrier*> carriers = SideBySide(routes, 1);
    for (uint64_t key = 1; key <= 9; ++key) routes.AddNetwork(key, carriers);
    auto cache = std::make_unique<GraphCache>();

    // A key with no registered network builds nothing and takes up no slot.
    EXPECT_EQ(cache->GetOrBuild(99), nullptr);
    EXPECT_EQ(cache->GetNewest(), nullptr);
    for (uint64_t key = 1; key <= 7; ++key) EXPECT_EQ(cache->GetOrBuild(key), &cache->graphs[key - 1]);
    EXPECT_EQ(cache->GetNewest(), &cache->graphs[6]);

    // The reservation serves as a mark: a rebuild would empty it, so finding it again shows that
    // the cached graph was returned.
    cache->graphs[2].Reserve(0, 0, 5);
    EXPECT_EQ(cache->GetOrBuild(3), &cache->graphs[2]);
    EXPECT_EQ(cache->graphs[2].reservations[7].owner, 5u) << "a cached graph is not rebuilt";

    // With seven slots full, replacement goes round from slot 0: 8 replaces 1, 9 replaces 2, and
    // asking for 1 again replaces 3.
    EXPECT_EQ(cache->GetOrBuild(8), &cache->graphs[0]);
    EXPECT_EQ(cache->GetOrBuild(9), &cache->graphs[1]);
    EXPECT_EQ(cache->GetOrBuild(1), &cache->graphs[2]) << "the evicted key is built into the next slot";
    EXPECT_EQ(cache->graphs[2].reservations[7].owner, 0u);

    // After a reset every key is built afresh from slot 0, the one a slot held before too,
    // and replacement starts again at slot 0.
    cache->graphs[0].Reserve(0, 0, 5);
    cache->Reset();
    EXPECT_EQ(cache->GetNewest(), nullptr);
    // Slot 0 held key 8 before the reset, so the address alone cannot show a rebuild; the emptied
    // reservation does.
    EXPECT_EQ(cache->GetOrBuild(8), &cache->graphs[0]);
    EXPECT_EQ(cache->count, 1);
    EXPECT_EQ(cache->GetNewest(), &cache->graphs[0]);
    EXPECT_EQ(cache->graphs[0].reservations[7].owner, 0u) << "rebuilt with empty reservations";
    cache->graphs[0].Reserve(0, 0, 5);
    EXPECT_EQ(cache->GetOrBuild(8), &cache->graphs[0]);
    EXPECT_EQ(cache->graphs[0].reservations[7].owner, 5u) << "found, not built again";
    // Keys 1 to 6 fill slots 1 to 6, so 7 wraps round and replaces key 8 in slot 0.
    for (uint64_t key = 1; key <= 6; ++key) EXPECT_EQ(cache->GetOrBuild(key), &cache->graphs[key]);
    EXPECT_EQ(cache->GetOrBuild(7), &cache->graphs[0]);
}

}  // namespace

namespace {

Transform At(const Vec4& position, const Quat& rotation = Quat{}) {
    Transform t;
    t.position = position;
    t.rotation = rotation;
    return t;
}

}  // namespace

TEST(RoutePlacement, AWalkFollowsTheFacingRouteAndCarriesOnAtItsEndJoin) {
    // Route 0/1 along +z from the origin to z = 10; route 2/3 continues from z = 10.5.
    TestRoutes routes;
    const RouteCarrier* first = routes.Add({P(0, 0, 0), P(0, 0, 10)});
    const RouteCarrier* second = routes.Add({P(0, 0, 10.5f), P(0, 0, 20.5f)});
    auto joined = std::make_unique<RouteGraph>();
    joined->Build(kNetwork, routes.AddNetwork(kNetwork, {{first}, {second}}));
    // The same first route in a network of its own, under a second key because both networks are
    // registered at once.
    auto alone = std::make_unique<RouteGraph>();
    alone->Build(kNetwork + 1, routes.AddNetwork(kNetwork + 1, {{first}}));
    const Quat back{0.0f, 1.0f, 0.0f, 0.0f};  // half a turn about +y: faces -z

    struct Case {
        const char* what;
        const RouteGraph* graph;
        Transform source;
        float distance;
        int32_t route;
        Vec4 position;
    };
    // The gap between the routes is not walked: 15 from z = 0 uses 10 on the first route and 5 on
    // the second, ending at 10.5 + 5 = 15.5. From z = 8, a distance of 5 leaves 3 for the second
    // and ends at 13.5.
    const Case cases[] = {
        {"along the first route", joined.get(), At(P(0.5f, 0, 0)), 5.0f, 0, P(0, 0, 5)},
        {"past its end onto the joined route", joined.get(), At(P(0.5f, 0, 0)), 15.0f, 2, P(0, 0, 15.5f)},
        {"no join: the end of the route", alone.get(), At(P(0.5f, 0, 0)), 15.0f, 0, P(0, 0, 10)},
        {"from midway, only the rest of the route counts", joined.get(), At(P(0.5f, 0, 8)), 5.0f, 2,
         P(0, 0, 13.5f)},
        {"facing back picks the reversed twin", joined.get(), At(P(0, 0, 8), back), 3.0f, 1, P(0, 0, 5)},
        {"no distance: only the handle", joined.get(), At(P(0, 0, 8), back), 0.0f, 1, P(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a position no case expects, so the case without distance shows that the result
        // is reset to the origin.
        Transform out = At(P(9, 9, 9), back);
        RouteHandle handle;
        EXPECT_EQ(c.graph->PlaceAlong(&out, &c.source, c.distance, &handle, RouteHandle::Null()), &out);
        EXPECT_EQ(handle.index, c.route);
        EXPECT_NEAR(out.position.x, c.position.x, 1e-4f);
        EXPECT_NEAR(out.position.z, c.position.z, 1e-4f);
    }

    // Placed along +z the transform faces +z; placed along -z it faces -z.
    Transform out;
    RouteHandle handle;
    const Transform ahead = At(P(0.5f, 0, 0));
    joined->PlaceAlong(&out, &ahead, 5.0f, &handle, RouteHandle::Null());
    EXPECT_NEAR(Transform::Forward(&out).z, 1.0f, 1e-4f);
    const Transform behind = At(P(0, 0, 8), back);
    joined->PlaceAlong(&out, &behind, 3.0f, &handle, RouteHandle::Null());
    EXPECT_NEAR(Transform::Forward(&out).z, -1.0f, 1e-4f);
    // Square to both twins, this facing favours neither direction, so the check takes the absolute
    // value and tests only the alignment with the route.
    const Transform across = At(P(0.5f, 0, 2), Quat{0.0f, 0.7071068f, 0.0f, 0.7071068f});  // faces +x
    alone->PlaceAlong(&out, &across, 1.0f, &handle, RouteHandle::Null());
    EXPECT_NEAR(std::fabs(Transform::Forward(&out).z), 1.0f, 1e-4f) << "along the route, not across it";
}

TEST(RoutePlacement, ThePreferredRouteOutweighsAShortDistanceAndNoUsableRouteLeavesTheHandle) {
    // Two parallel routes along +z, one metre apart; the source lies 0.25 from the first.
    TestRoutes routes;
    const RouteCarrier* near = routes.Add({P(0, 0, 0), P(0, 0, 10)});
    const RouteCarrier* far = routes.Add({P(1, 0, 0), P(1, 0, 10)});
    const RouteCarrier* missing = routes.Add({P(0, 0, 0), P(0, 0, 10)}, false);
    auto graph = std::make_unique<RouteGraph>();
    graph->Build(kNetwork, routes.AddNetwork(kNetwork, {{near}, {far}}));
    // Both routes run along the facing, so distance decides: 0.25 against 0.75 favours route 0.
    // Passing route 2 as preferred adds HeadingWeight to its score, which makes up for the 0.5
    // between them.
    const Transform source = At(P(0.25f, 0, 2));
    Transform out;
    RouteHandle handle;
    graph->PlaceAlong(&out, &source, 1.0f, &handle, RouteHandle::Null());
    EXPECT_EQ(handle.index, 0);
    graph->PlaceAlong(&out, &source, 1.0f, &handle, graph->routes[2]);
    EXPECT_EQ(handle.index, 2);
    EXPECT_NEAR(out.position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(out.position.z, 3.0f, 1e-4f);

    ScopedLogCapture log;
    auto none = std::make_unique<RouteGraph>();
    none->Build(kNetwork + 1, routes.AddNetwork(kNetwork + 1, {{missing}}));
    out = At(P(9, 9, 9));
    // An index the call could not store itself, since the graph it runs on has only routes 0 and
    // 1.
    handle = graph->routes[3];
    none->PlaceAlong(&out, &source, 1.0f, &handle, RouteHandle::Null());
    EXPECT_EQ(handle.index, 3) << "the handle is left as it was";
    EXPECT_EQ(out.position.x, 0.0f);
    EXPECT_EQ(out.position.z, 0.0f);
}

TEST(RoutePlacement, PastTheEndOfARouteTheWalkTakesItsLatestBranch) {
    // Route 0/1 along +z to z = 20; branches 2/3 and 4/5 start on it at z = 5 and z = 15.
    TestRoutes routes;
    const RouteCarrier* road = routes.Add({P(0, 0, 0), P(0, 0, 20)});
    const RouteCarrier* early = routes.Add({P(0.5f, 0, 5), P(10.5f, 0, 15)});
    const RouteCarrier* late = routes.Add({P(0.5f, 0, 15), P(10.5f, 0, 25)});
    auto graph = std::make_unique<RouteGraph>();
    graph->Build(kNetwork, routes.AddNetwork(kNetwork, {{road}, {early}, {late}}));
    // The road is 20 long with branches at 0.25 and 0.75. At its end the walk has 5 to go and
    // takes the later branch, whose diagonal adds 5 * 0.7071 = 3.54 to z, giving 18.54.
    const Transform source = At(P(0, 0, 0));
    Transform out;
    RouteHandle handle;
    graph->PlaceAlong(&out, &source, 25.0f, &handle, RouteHandle::Null());
    EXPECT_EQ(handle.index, 4);
    EXPECT_NEAR(out.position.z, 15.0f + 5.0f * 0.7071068f, 1e-3f);
}

TEST(RoutePlacement, AtTheEndOfARouteOnlyABranchPastThePlacedFractionIsTakenAndOfTwoAtOneFractionTheFirst) {
    // Route 0/1 along +z to z = 10; two branches start on it at z = 5, one to each side.
    // Past the end of a route the walk never takes a branch off another route.
    TestRoutes routes;
    const RouteCarrier* road = routes.Add({P(0, 0, 0), P(0, 0, 10)});
    const RouteCarrier* right = routes.Add({P(0, 0, 5), P(5, 0, 10)});
    const RouteCarrier* left = routes.Add({P(0, 0, 5), P(-5, 0, 10)});
    // Far off, another route with a later branch: not one the walk may take.
    const RouteCarrier* beyond = routes.Add({P(20, 0, 0), P(20, 0, 10)});
    // Its junction sits at 0.8 of route 6, later than 0.5 on the road, so it would win if the walk
    // did not check which route a junction leaves.
    const RouteCarrier* off = routes.Add({P(20, 0, 8), P(25, 0, 13)});
    auto graph = std::make_unique<RouteGraph>();
    graph->Build(kNetwork, routes.AddNetwork(kNetwork, {{road}, {right}, {left}, {beyond}, {off}}));
    // From z = 1 the walk spends 9 on the road and has 3 left for route 2, the first listed of the
    // two at 0.5. From z = 5 it is placed at 0.5 itself, and a junction at 0.5 is not past that,
    // so it stops at z = 10.
    struct Case {
        const char* what;
        Vec4 source;
        float distance;
        int32_t route;
        Vec4 position;
    } const cases[] = {
        {"from before the branches: the first of them", P(0, 0, 1), 12.0f, 2,
         P(3 * 0.7071068f, 0, 5 + 3 * 0.7071068f)},
        {"from where they start: neither", P(0, 0, 5), 8.0f, 0, P(0, 0, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Transform source = At(c.source);
        Transform out;
        RouteHandle handle;
        graph->PlaceAlong(&out, &source, c.distance, &handle, RouteHandle::Null());
        EXPECT_EQ(handle.index, c.route);
        EXPECT_NEAR(out.position.x, c.position.x, 1e-3f);
        EXPECT_NEAR(out.position.z, c.position.z, 1e-3f);
    }
}

TEST(RoutePlacement, TheFacingPicksTheRouteAlongItAndOfRoutesAlongItTheNearerOrTheFirst) {
    TestRoutes routes;
    // Beside x = 0.5 at y = 5: one route climbs, one (farther) descends.
    const RouteCarrier* up = routes.Add({P(0, 0, 0), P(0, 10, 0)});
    const RouteCarrier* down = routes.Add({P(1.2f, 10, 0), P(1.2f, 0, 0)});
    // Beside z = 0.5 at x = 5: one route runs along +x, one (farther) along -x.
    const RouteCarrier* east = routes.Add({P(0, 0, 0), P(10, 0, 0)});
    const RouteCarrier* west = routes.Add({P(10, 0, 1.2f), P(0, 0, 1.2f)});
    // Two parallel routes along +z, at x = 0 and x = 1.
    const RouteCarrier* first = routes.Add({P(0, 0, 0), P(0, 0, 10)});
    const RouteCarrier* second = routes.Add({P(1, 0, 0), P(1, 0, 10)});
    auto climb = std::make_unique<RouteGraph>();
    climb->Build(kNetwork, routes.AddNetwork(kNetwork, {{up}, {down}}));
    auto level = std::make_unique<RouteGraph>();
    level->Build(kNetwork + 1, routes.AddNetwork(kNetwork + 1, {{east}, {west}}));
    auto parallel = std::make_unique<RouteGraph>();
    parallel->Build(kNetwork + 2, routes.AddNetwork(kNetwork + 2, {{first}, {second}}));
    // A quarter turn about +x the other way round turns +z up to +y; one about +y turns it to +x.
    const Quat pitchedUp{-0.7071068f, 0.0f, 0.0f, 0.7071068f};
    const Quat turnedEast{0.0f, 0.7071068f, 0.0f, 0.7071068f};
    // In the first two cases the farther route has a reversed twin that also runs along the
    // facing, 0.7 away against 0.5, so heading rules out the opposite directions and nearness
    // settles the rest. In the parallel graph x = 0.75 lies 0.25 from route 2 and 0.75 from route
    // 0, while x = 0.5 is a tie, which the first route keeps. The walk then goes 2 on from the
    // source's place: y = 5 becomes 7.
    struct Case {
        const char* what;
        const RouteGraph* graph;
        Transform source;
        int32_t route;
        Vec4 position;
    } const cases[] = {
        {"pitched up: the climbing route", climb.get(), At(P(0.5f, 5, 0), pitchedUp), 0, P(0, 7, 0)},
        {"turned to +x: the route along +x", level.get(), At(P(5, 0, 0.5f), turnedEast), 0, P(7, 0, 0)},
        {"the nearer of two along the facing", parallel.get(), At(P(0.75f, 0, 2)), 2, P(1, 0, 4)},
        {"of two as near, the first", parallel.get(), At(P(0.5f, 0, 2)), 0, P(0, 0, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transform out;
        RouteHandle handle;
        c.graph->PlaceAlong(&out, &c.source, 2.0f, &handle, RouteHandle::Null());
        EXPECT_EQ(handle.index, c.route);
        EXPECT_NEAR(out.position.x, c.position.x, 1e-3f);
        EXPECT_NEAR(out.position.y, c.position.y, 1e-3f);
        EXPECT_NEAR(out.position.z, c.position.z, 1e-3f);
    }
}

// The cache rebuilds a graph in place: the junctions of the network it held before are gone.
TEST(RoutePlacement, AGraphRebuiltWithFewerJunctionsWalksNoneOfItsOldOnes) {
    TestRoutes routes;
    const RouteCarrier* road = routes.Add({P(0, 0, 0), P(0, 0, 20)});
    const RouteCarrier* branch = routes.Add({P(0.5f, 0, 15), P(10.5f, 0, 25)});
    auto graph = std::make_unique<RouteGraph>();
    graph->Build(kNetwork, routes.AddNetwork(kNetwork, {{road}, {branch}}));
    // Without a junction in the first build the rest would prove nothing.
    ASSERT_GT(graph->junctionCount, 0);
    graph->Build(kNetwork + 1, routes.AddNetwork(kNetwork + 1, {{road}}));
    ASSERT_EQ(graph->junctionCount, 0);
    // The walk is 5 longer than the road. A leftover junction at 0.75 would lead it to route 2,
    // which the rebuilt graph does not have; instead it stops at z = 20.
    const Transform source = At(P(0, 0, 0));
    Transform out;
    RouteHandle handle;
    graph->PlaceAlong(&out, &source, 25.0f, &handle, RouteHandle::Null());
    EXPECT_EQ(handle.index, 0);
    EXPECT_NEAR(out.position.z, 20.0f, 1e-3f);
}
