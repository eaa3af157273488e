/*
 * Checks where ComputeNavTargetPoint takes its target from, an explicit point or else a provider's
 * entity plus offset, and that a failed call leaves the target alone.
 */
#include <gtest/gtest.h>

#include "engine/world/world.h"
#include "gameplay/nav_target_point.h"

namespace {

TEST(NavTargetPoint, TheGivenPointWinsOverTheProviderWhoseEntityPlacesTheTargetWithItsOffset) {
    WorldEntity actor;
    actor.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    WorldEntity placed;
    placed.transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    // The offset has w 0, so adding it keeps the position's w at 1: (0, 0, 5, 1) plus (0, 1, 0, 0)
    // gives (0, 1, 5, 1).
    const NavTargetProvider provider{placed.GetHandle(), Vec4{0.0f, 1.0f, 0.0f, 0.0f}};
    NavTargetParams params;
    params.launchSpeed = 3.0f;
    params.stepLength = 2.0f;
    params.radius = 0.25f;
    NavTargetResult out;
    ASSERT_TRUE(ComputeNavTargetPoint(&actor, &provider, nullptr, params, &out));
    EXPECT_EQ(out.start, actor.transform.position);
    EXPECT_EQ(out.target, (Vec4{0.0f, 1.0f, 5.0f, 1.0f}));
    EXPECT_EQ(out.launchSpeed, 3.0f);
    EXPECT_EQ(out.stepLength, 2.0f);
    EXPECT_EQ(out.radius, 0.25f);

    const Vec4 given{7.0f, 0.0f, 7.0f, 1.0f};
    ASSERT_TRUE(ComputeNavTargetPoint(&actor, &provider, &given, params, &out));
    EXPECT_EQ(out.target, given);
}

TEST(NavTargetPoint, NoActorOrNothingToAimAtGivesNoTargetAndLeavesTheResult) {
    WorldEntity actor;
    NavTargetResult out;
    // A value none of the calls below would produce, so the last check shows that the three
    // failures did not write the target.
    out.target = Vec4{9.0f, 9.0f, 9.0f, 1.0f};
    const Vec4 given{1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(ComputeNavTargetPoint(nullptr, nullptr, &given, NavTargetParams{}, &out));
    EXPECT_FALSE(ComputeNavTargetPoint(&actor, nullptr, nullptr, NavTargetParams{}, &out));
    // The provider is there but its handle is empty, which fails just as having no provider does.
    const NavTargetProvider gone{EntityHandle{}, Vec4{}};
    EXPECT_FALSE(ComputeNavTargetPoint(&actor, &gone, nullptr, NavTargetParams{}, &out));
    EXPECT_EQ(out.target, (Vec4{9.0f, 9.0f, 9.0f, 1.0f}));
}

}  // namespace
