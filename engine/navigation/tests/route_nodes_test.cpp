/*
 * Checks route queries against a square whose answers can be worked out by hand. A position along
 * a route counts segments, not metres: its whole part picks the node and its fraction the share of
 * the way to the next one. Each test takes fresh records from Square and shortens or extends them
 * in place, so the tests share no state.
 */
#include <gtest/gtest.h>

#include "engine/navigation/route_info.h"
#include "engine/navigation/route_nodes.h"

namespace {

// A square of four nodes 4 m apart: (0,0), (4,0), (4,4), (0,4) in x and z.
RouteRecord Square(bool closed) {
    RouteRecord route;
    route.pointCount = 4;
    route.points[0] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    route.points[1] = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
    route.points[2] = Vec4{4.0f, 0.0f, 4.0f, 1.0f};
    route.points[3] = Vec4{0.0f, 0.0f, 4.0f, 1.0f};
    route.closed = closed ? 1 : 0;
    return route;
}

// Only x and z are compared; a wrong y or w would go unnoticed here.
void ExpectPoint(const Vec4& got, float x, float z) {
    EXPECT_NEAR(got.x, x, 1.0e-5f);
    EXPECT_NEAR(got.z, z, 1.0e-5f);
}

TEST(RouteNodesTest, AClosedRouteWrapsAndAnOpenOneClampsItsPositionsNodesAndDirections) {
    const RouteRecord open = Square(false);
    const RouteRecord closed = Square(true);
    // Four nodes in a row have three segments, so the length is 3, not the 12 m they span.
    EXPECT_FLOAT_EQ(RouteNodes::Length(&open), 3.0f);
    EXPECT_FLOAT_EQ(RouteNodes::Length(&closed), 4.0f) << "with the segment back to the first node";
    const struct {
        const char* name;
        const RouteRecord* route;
        float position;
        float x, z;
        int32_t node;
    } cases[] = {
        {"half along the first segment", &open, 0.5f, 2.0f, 0.0f, 0},
        {"on a node", &open, 2.0f, 4.0f, 4.0f, 2},
        {"past an open route's end", &open, 3.5f, 0.0f, 4.0f, 3},
        {"before an open route's start", &open, -1.0f, 0.0f, 0.0f, 0},
        {"on a closed route's closing segment", &closed, 3.5f, 0.0f, 2.0f, 3},
        {"past a closed route's end", &closed, 4.25f, 1.0f, 0.0f, 0},
        {"before a closed route's start", &closed, -0.5f, 0.0f, 2.0f, 3},
    };
    // On the closed route 4.25 wraps to 0.25, 1 m along the first side, and -0.5 wraps to 3.5,
    // halfway from (0,4) back to (0,0). The open route clamps 3.5 to 3, its last node.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ExpectPoint(RouteNodes::PointAt(k.route, k.position), k.x, k.z);
        EXPECT_EQ(RouteNodes::NodeAt(k.route, k.position), k.node);
    }
    // Directions have unit length: node 1 to node 2 is (0,4), read back as (0,1).
    ExpectPoint(RouteNodes::DirectionAt(&open, 1), 0.0f, 1.0f);
    // An open route's last node looks on along its last segment; a closed one's toward its first node.
    ExpectPoint(RouteNodes::DirectionAt(&open, 3), -1.0f, 0.0f);
    ExpectPoint(RouteNodes::DirectionAt(&closed, 3), 0.0f, -1.0f);
}

TEST(RouteNodesTest, APointProjectsToTheNearestPlaceAlongTheRoute) {
    const RouteRecord open = Square(false);
    const RouteRecord closed = Square(true);
    // The nearest place is (1,0), 1 m along a 4 m side, hence 0.25.
    EXPECT_FLOAT_EQ(RouteNodes::Project(&open, Vec4{1.0f, 0.0f, -3.0f, 1.0f}), 0.25f);
    // The nearest place is (4,3) on the second side: 1 + 3/4.
    EXPECT_FLOAT_EQ(RouteNodes::Project(&open, Vec4{5.0f, 0.0f, 3.0f, 1.0f}), 1.75f);
    EXPECT_FLOAT_EQ(RouteNodes::Project(&open, Vec4{-1.0f, 0.0f, 1.0f, 1.0f}), 0.0f)
        << "the open route has no closing side";
    // The closing side runs from (0,4) to (0,0); (0,1) lies 3 m along it, so 3 + 3/4.
    EXPECT_FLOAT_EQ(RouteNodes::Project(&closed, Vec4{-1.0f, 0.0f, 1.0f, 1.0f}), 3.75f);
    RouteRecord pair = Square(false);
    pair.pointCount = 2;
    EXPECT_FLOAT_EQ(RouteNodes::Length(&pair), 1.0f) << "two nodes make one segment";
    ExpectPoint(RouteNodes::DirectionAt(&pair, 0), 1.0f, 0.0f);
    // With all four nodes the second side would be nearer, 1 m against 2 m; the cut to two nodes
    // must hide it.
    EXPECT_FLOAT_EQ(RouteNodes::Project(&pair, Vec4{3.0f, 0.0f, 2.0f, 1.0f}), 0.75f);
    RouteRecord single = Square(false);
    // One node has no segment, so every answer is zero, the direction included.
    single.pointCount = 1;
    EXPECT_FLOAT_EQ(RouteNodes::Project(&single, Vec4{9.0f, 0.0f, 9.0f, 1.0f}), 0.0f);
    EXPECT_FLOAT_EQ(RouteNodes::Length(&single), 0.0f);
    ExpectPoint(RouteNodes::DirectionAt(&single, 0), 0.0f, 0.0f);
}

TEST(RouteNodesTest, KeyedValuesReadPerNodeAndForTheWholeRouteAndFallBackWhenAbsent) {
    RouteInfo info;
    RouteInfo::SetFloat(&info, 0x11, 2, 1.5f);
    RouteInfo::SetInt(&info, 0x22, RouteNodes::kWholeRoute, 7);
    RouteRecord route = Square(false);
    EXPECT_FLOAT_EQ(RouteNodes::GetFloat(&route, 0x11, 2, -1.0f), -1.0f) << "a route without info";
    route.info = &info;
    EXPECT_FLOAT_EQ(RouteNodes::GetFloat(&route, 0x11, 2), 1.5f);
    EXPECT_FLOAT_EQ(RouteNodes::GetFloat(&route, 0x11, 1), 0.0f);
    EXPECT_EQ(RouteNodes::GetInt(&route, 0x22, RouteNodes::kWholeRoute), 7);
    // A whole-route value does not stand in for a missing node value: node 0 gets the caller's
    // fallback.
    EXPECT_EQ(RouteNodes::GetInt(&route, 0x22, 0, -3), -3);
    EXPECT_EQ(RouteNodes::GetU64(nullptr, 0x22, 0, 5), 5u);
}

}  // namespace
