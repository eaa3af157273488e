/*
 * Checks route handles, paths and the search's node list against small hand-made polylines whose
 * expected values can be worked out on paper. The handle and path tests register polylines with a
 * local TestRoutes, and HandleOf turns a carrier's record into a forward or reversed handle over
 * the same points. The node list test needs no routes, only a cost table indexed by route number.
 * Two things outlive a single call: the recorded debug lines, which the drawing test resets
 * itself, and the text buffer behind reversed names.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "engine/core/assert.h"
#include "engine/render/debug_draw.h"
#include "navigation/routes/route_handle.h"
#include "navigation/routes/route_node_list.h"
#include "navigation/routes/route_path.h"
#include "navigation/routes/tests/route_fixture.h"

namespace {

// Both directions get the same ref; the flag goes in as the second and the last constructor
// argument, so a forward handle and its twin differ only there.
RouteHandle HandleOf(TestRoutes& routes, const RouteCarrier* carrier, uint8_t reversed) {
    RouteRef ref;
    RouteRef::FromEntry(&ref, routes.Record(carrier));
    return RouteHandle(ref, reversed, 0, 0, reversed);
}

// Leaves w uncompared, so points and directions can share this check.
void ExpectNear(const Vec4& a, const Vec4& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(RouteHandle, ResolvesByIdWhenItIsSetAndByKeyOtherwise) {
    TestRoutes routes;
    RouteRecord* first = routes.Record(routes.Add({P(0, 0, 0), P(1, 0, 0)}));
    RouteRecord* second = routes.Record(routes.Add({P(0, 0, 0), P(2, 0, 0)}));

    RouteHandle byId;
    // Key and id deliberately name different records, so the result shows which one decided. An id
    // of 0, as in the next handle, counts as unset.
    byId.ref = RouteRef{second->key, second->keyPart, first->id};
    EXPECT_EQ(byId.Resolve(), first) << "the id wins over the key";

    RouteHandle byKey;
    byKey.ref = RouteRef{second->key, second->keyPart, 0};
    EXPECT_EQ(byKey.Resolve(), second);

    EXPECT_FALSE(RouteHandle::Null().IsValid());
    EXPECT_EQ(RouteHandle::Null().index, -1);
}

TEST(RouteHandle, AReversedHandleMirrorsFractionsDistancesPointsAndDirections) {
    TestRoutes routes;
    // Two segments of different lengths, so a fraction is not a point index.
    const RouteCarrier* carrier = routes.Add({P(0, 0, 0), P(2, 0, 0), P(2, 0, 6)});
    const RouteHandle forward = HandleOf(routes, carrier, 0);
    const RouteHandle reversed = HandleOf(routes, carrier, 1);

    Vec4 a;
    Vec4 b;
    // The route is 2 + 6 = 8 long. A quarter from the reversed start is 0.75 forward, or 6 units:
    // 2 along the first segment and 4 up the second, giving (2, 0, 4).
    reversed.PointAt(&a, 0.25f);
    forward.PointAt(&b, 0.75f);
    ExpectNear(a, b);
    ExpectNear(a, P(2, 0, 4));

    reversed.DirectionAt(&a, 0.25f);
    forward.DirectionAt(&b, 0.75f);
    ExpectNear(a, Vec4{-b.x, -b.y, -b.z, 0.0f});

    reversed.PositionAtDistance(&a, 1.0f);
    ExpectNear(a, P(2, 0, 5));
    // 7 back from the end is 1 forward, on the first segment. Its vector (2, 0, 0) comes back
    // negated and not normalised, hence -2.
    reversed.DirectionAtDistance(&a, 7.0f);
    ExpectNear(a, Vec4{-2, 0, 0, 0});
    reversed.GetPoint(&a, 0);
    ExpectNear(a, P(2, 0, 6));

    // The nearest point is (2, 0, 2), 4 of 8 units along, so both directions agree on 0.5.
    EXPECT_NEAR(reversed.FractionOf(P(3, 0, 2)), 0.5f, 1e-5f);
    EXPECT_NEAR(forward.FractionOf(P(3, 0, 2)), 0.5f, 1e-5f);
    // The nearest point (1, 0, 0) is 1 from the forward start, so 8 - 1 = 7 from the reversed one.
    EXPECT_NEAR(reversed.DistanceOf(P(1, 5, 0)), 7.0f, 1e-5f);
    // Each fraction is read in its own handle's direction: (0, 0, 0) against (2, 0, 6) gives
    // sqrt(4 + 36).
    EXPECT_NEAR(forward.DistanceBetween(0.0f, reversed, 0.0f), std::sqrt(40.0f), 1e-5f);

    // A reversed frame writes only the position.
    Vec4 position;
    Vec4 second{9, 9, 9, 9};
    // The nines are markers: still finding them after the reversed call proves the direction was
    // left untouched.
    Vec4 direction{9, 9, 9, 9};
    reversed.FrameAtDistance(0.0f, &position, &second, &direction);
    ExpectNear(position, P(2, 0, 6));
    EXPECT_EQ(direction, (Vec4{9, 9, 9, 9}));
    forward.FrameAtDistance(0.0f, &position, &second, &direction);
    ExpectNear(direction, Vec4{2, 0, 0, 0});
}

TEST(RouteHandle, ATwinIsNotTheSameRouteAndAnUnavailableRouteIsNotUsable) {
    TestRoutes routes;
    const RouteCarrier* carrier = routes.Add({P(0, 0, 0), P(1, 0, 0)});
    const RouteCarrier* unavailable = routes.Add({P(0, 0, 0), P(1, 0, 0)}, false);
    const RouteHandle forward = HandleOf(routes, carrier, 0);
    const RouteHandle twin = HandleOf(routes, carrier, 1);
    const RouteHandle missing = HandleOf(routes, unavailable, 0);

    EXPECT_TRUE(forward.SameRoute(forward));
    EXPECT_FALSE(forward.SameRoute(twin));
    EXPECT_FALSE(forward.SameRoute(missing));
    EXPECT_FALSE(missing.IsValid());

    // Starts nonzero so that the 0 has to come from the call: an unavailable route still writes
    // its output.
    uint64_t key = 1;
    missing.GetRouteKey(&key);
    EXPECT_EQ(key, 0u);
    RouteHandle::Null().GetRouteKey(&key);
    EXPECT_EQ(key, 0u);
    twin.GetRouteKey(&key);
    EXPECT_EQ(key, routes.Record(carrier)->data->routeKey);
}

TEST(RouteHandle, InitLeavesAUsedHandleOnNoRoute) {
    TestRoutes routes;
    RouteHandle handle = HandleOf(routes, routes.Add({P(0, 0, 0), P(1, 0, 0)}), 0);
    ASSERT_TRUE(handle.IsValid());
    handle.Init();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.index, -1);
}

TEST(RouteHandle, DrawingMarksBothEndsForwardAndMirrorsTheStretchOfAReversedHandle) {
    TestRoutes routes;
    const RouteCarrier* carrier = routes.Add({P(0, 0, 0), P(2, 0, 0), P(2, 0, 6)});
    const RouteCarrier* straight = routes.Add({P(1, 0, 0), P(1, 0, 4)});
    struct Line {
        Vec4 from;
        Vec4 to;
    };
    struct Case {
        const char* what;
        const RouteCarrier* route;
        uint8_t reversed;
        float from;
        float to;
        std::vector<Line> lines;
    };
    // Lines are compared in drawing order, markers before segments. Arrows are one unit long
    // whatever the segment's length. The reversed case covers 4 to 6 units forward, so z runs from
    // 2 to 4, drawn in forward order and without arrows.
    const Case cases[] = {
        {"forward: an arrow out of the start and one past the end, then the route",
         carrier,
         0,
         0.0f,
         1.0f,
         {{P(0, 0, 0), P(1, 0, 0)},
          {P(2, 0, 6), P(2, 0, 7)},
          {P(0, 0, 0), P(2, 0, 0)},
          {P(2, 0, 0), P(2, 0, 6)}}},
        {"reversed: the first quarter to the half is the route's half to three quarters",
         carrier,
         1,
         0.25f,
         0.5f,
         {{P(2, 0, 2), P(2, 0, 4)}}},
        {"a single segment away from the origin",
         straight,
         0,
         0.0f,
         1.0f,
         {{P(1, 0, 0), P(1, 0, 1)}, {P(1, 0, 4), P(1, 0, 5)}, {P(1, 0, 0), P(1, 0, 4)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DebugDraw::Reset();
        RouteDrawParams params{c.from, c.to, kDebugColourWhite};
        HandleOf(routes, c.route, c.reversed).DebugDraw(&params);
        // Must stop the test on a mismatch, since the loop below indexes the recorded lines by the
        // expected count.
        ASSERT_EQ(DebugDraw::LineCount(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            ExpectNear(DebugDraw::LineAt(i).from, c.lines[i].from);
            ExpectNear(DebugDraw::LineAt(i).to, c.lines[i].to);
        }
    }
    DebugDraw::Reset();
}

TEST(RouteHandle, ReversedNamesShareOneBuffer) {
    TestRoutes routes;
    const RouteHandle first = HandleOf(routes, routes.Add({P(0, 0, 0), P(1, 0, 0)}), 1);
    const RouteHandle second = HandleOf(routes, routes.Add({P(0, 0, 0), P(1, 0, 0)}), 1);

    const char* a = first.GetName();
    const char* b = second.GetName();
    // The second call overwrote the first name, so a caller must copy a reversed name before
    // asking for another.
    EXPECT_EQ(a, b);
    EXPECT_STREQ(b, "route 2 (reversed)");
    EXPECT_STREQ(HandleOf(routes, routes.Add({P(0, 0, 0), P(1, 0, 0)}), 0).GetName(), "route 3");
}

TEST(RoutePath, AppendReverseAndCompare) {
    // Makes a failed assertion throw AssertionFailure while in scope, which the capacity check at
    // the end relies on.
    ScopedAssertThrow assertThrow;
    TestRoutes routes;
    const RouteCarrier* carrier = routes.Add({P(0, 0, 0), P(1, 0, 0)});
    const RouteHandle forward = HandleOf(routes, carrier, 0);
    const RouteHandle twin = HandleOf(routes, carrier, 1);

    RoutePath path;
    path.Append(forward, 0.1f, 0.2f);
    path.Reverse();
    EXPECT_EQ(path.count, 1);
    EXPECT_EQ(path.entryFraction[0], 0.1f);

    path.Append(twin, 0.3f, 0.4f);
    // The steps become twin, forward. Fractions move with their step and are neither mirrored nor
    // swapped: entries 0.3, 0.1 and exits 0.4, 0.2.
    path.Reverse();
    EXPECT_TRUE(path.steps[0].IsReversed());
    EXPECT_EQ(path.entryFraction[0], 0.3f);
    EXPECT_EQ(path.exitFraction[1], 0.2f);

    RoutePath same = path;
    EXPECT_TRUE(path.SameRoutes(same));
    // Only the direction of one step changes, which is enough to make the paths differ.
    same.steps[1] = twin;
    EXPECT_FALSE(path.SameRoutes(same));
    EXPECT_TRUE(RoutePath{}.SameRoutes(RoutePath{}));
    EXPECT_FALSE(path.SameRoutes(RoutePath{}));

    RoutePath full;
    for (int32_t i = 0; i < RoutePath::kCapacity; ++i) full.Append(forward, 0.0f, 1.0f);
    EXPECT_THROW(full.Append(forward, 0.0f, 1.0f), AssertionFailure);
    EXPECT_EQ(full.count, RoutePath::kCapacity);
}

TEST(RouteNodeList, FindCheapestTakesTheFirstOfEqualCostsAndRemovalFillsTheGap) {
    ScopedAssertThrow assertThrow;
    float costs[8] = {5, 2, 2, FLT_MAX, 1, 0, 0, 0};
    RouteNodeList list;
    float fraction = 0.0f;
    float extra = 0.0f;
    EXPECT_EQ(list.FindCheapest(costs, &fraction, &extra), -1);

    list.Append(3, 0.3f, 3.0f);
    // Route 3 costs exactly FLT_MAX, and a candidate must be strictly below that, so a non-empty
    // list can also give -1.
    EXPECT_EQ(list.FindCheapest(costs, &fraction, &extra), -1) << "nothing below the float maximum";

    list.Append(0, 0.0f, 0.5f);
    list.Append(2, 0.2f, 2.5f);
    list.Append(1, 0.1f, 1.5f);
    // Routes 2 and 1 both cost 2; route 2 was appended earlier and wins. The two outputs come from
    // the winning entry.
    EXPECT_EQ(list.FindCheapest(costs, &fraction, &extra), 2);
    EXPECT_EQ(fraction, 0.2f);
    EXPECT_EQ(extra, 2.5f);

    list.Remove(3);  // the last entry, route 1, moves to the front
    EXPECT_EQ(list.route[0], 1);
    // Removal turned 3, 0, 2, 1 into 1, 0, 2, so the tie now goes to route 1: removing an entry
    // can change which equal cost is picked.
    EXPECT_EQ(list.FindCheapest(costs, &fraction, &extra), 1);
    // Remove takes a route number, not a position; one that is not listed changes nothing.
    list.Remove(9);
    EXPECT_EQ(list.count, 3);
    EXPECT_TRUE(list.Contains(2));
    EXPECT_FALSE(list.Contains(3));

    for (int32_t i = list.count; i < RouteNodeList::kCapacity; ++i) list.Append(i, 0.0f, 0.0f);
    EXPECT_THROW(list.Append(99, 0.0f, 0.0f), AssertionFailure);
}

}  // namespace
