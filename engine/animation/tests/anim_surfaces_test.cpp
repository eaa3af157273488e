/*
 * Exercises the nearest-point search along a surface's line and the lookup of surfaces by key,
 * first those carried by a component and then those registered for an area. Surfaces come from one
 * helper, so distances are easy to work out by hand. Area surfaces are registered without an owner
 * and so are shared between tests, which is why the fixture resets them after each one.
 */
#include "engine/animation/anim_surfaces.h"

#include <gtest/gtest.h>

#include "engine/animation/animation.h"

namespace {

// The line stands at a fixed x and runs from z 0 to z 10, so a query at y 0 with z in that span is
// exactly the difference in x away from it.
AnimSurface Line(uint64_t key, float x, float step) {
    AnimSurface surface;
    surface.key = key;
    surface.surfaceId = 7;
    surface.stepLength = step;
    surface.pointCount = 2;
    surface.points[0] = Vec4{x, 0.0f, 0.0f, 1.0f};
    surface.points[1] = Vec4{x, 0.0f, 10.0f, 1.0f};
    return surface;
}

class AnimSurfacesTest : public ::testing::Test {
protected:
    void TearDown() override { AnimSurfaces::Reset(); }
};

// The nearest point lies on the line between its points, and only within the radius.
TEST_F(AnimSurfacesTest, TheNearestPointOfTheLineWithinTheRadius) {
    const AnimSurface surface = Line(1, 2.0f, 1.0f);
    Transform from;
    Transform::InitIdentity(&from);
    // The point (0, 0, 4) is 2 units from the line at x 2, inside the radius of 2.5, and projects
    // onto it at z 4.
    from.position = Vec4{0.0f, 0.0f, 4.0f, 1.0f};
    // A half turn about y, so that a kept rotation can be told from an identity one.
    from.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};
    Transform out;
    ASSERT_TRUE(AnimSurfaces::FindNearestPoint(&surface, from, 2.5f, 0, &out));
    EXPECT_FLOAT_EQ(out.position.x, 2.0f);
    EXPECT_FLOAT_EQ(out.position.z, 4.0f);
    EXPECT_EQ(out.rotation.y, 1.0f) << "the point keeps the asking rotation";
    from.position.z = -1.0f;  // beyond the line's first point: its end is nearest
    // The end at (2, 0, 0) is sqrt(4 + 1), about 2.24, from (0, 0, -1): inside a radius of 3 but
    // outside the 1.5 tried next.
    ASSERT_TRUE(AnimSurfaces::FindNearestPoint(&surface, from, 3.0f, 0, &out));
    EXPECT_FLOAT_EQ(out.position.z, 0.0f);
    EXPECT_FALSE(AnimSurfaces::FindNearestPoint(&surface, from, 1.5f, 0, &out));
    EXPECT_FALSE(AnimSurfaces::FindNearestPoint(&surface, from, 0.0f, 0, &out));
    EXPECT_FALSE(AnimSurfaces::FindNearestPoint(nullptr, from, 9.0f, 0, &out));
    const AnimSurface empty;
    EXPECT_FALSE(AnimSurfaces::FindNearestPoint(&empty, from, 9.0f, 0, &out)) << "a line without points";

    // A rising line: the point keeps its place along it.
    AnimSurface rising;
    rising.pointCount = 2;
    rising.points[0] = Vec4{0.0f, 2.0f, 0.0f, 1.0f};
    rising.points[1] = Vec4{0.0f, 12.0f, 0.0f, 1.0f};
    from.position = Vec4{1.0f, 5.0f, 0.0f, 1.0f};
    ASSERT_TRUE(AnimSurfaces::FindNearestPoint(&rising, from, 2.0f, 0, &out));
    EXPECT_FLOAT_EQ(out.position.y, 5.0f);
    EXPECT_FLOAT_EQ(out.position.x, 0.0f);
}

// A component carries one surface per key; the area lookup answers the nearest area surface
// of the key.
TEST_F(AnimSurfacesTest, ComponentsAndAreasFindTheirSurfacesByKey) {
    AnimationComponent animation{};
    EXPECT_TRUE(AnimSurfaces::Add(&animation, Line(1, 2.0f, 1.0f)));
    EXPECT_TRUE(AnimSurfaces::Add(&animation, Line(1, 3.0f, 1.0f)));
    EXPECT_FALSE(AnimSurfaces::Add(&animation, AnimSurface{}));
    ASSERT_NE(AnimSurfaces::Find(&animation, 1), nullptr);
    EXPECT_EQ(AnimSurfaces::Find(&animation, 1)->points[0].x, 3.0f) << "the second replaced the first";
    EXPECT_EQ(AnimSurfaces::Find(&animation, 2), nullptr);
    AnimSurfaces::Forget(&animation);
    EXPECT_EQ(AnimSurfaces::Find(&animation, 1), nullptr);

    AnimSurfaces::AddArea(Line(5, -4.0f, 1.0f));
    AnimSurfaces::AddArea(Line(5, 6.0f, 1.0f));
    AnimSurfaces::AddArea(Line(6, 0.5f, 1.0f));
    // From x 4 the two surfaces of key 5 are 8 and 2 away, so the one at x 6 wins although it was
    // added second.
    const AnimSurface* near = AnimSurfaces::FindInArea(5, Vec4{4.0f, 0.0f, 1.0f, 1.0f});
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->points[0].x, 6.0f);
    EXPECT_EQ(AnimSurfaces::FindInArea(7, Vec4{}), nullptr);
}

}  // namespace
