/*
 * Computes where to aim at a target moving at constant velocity, by repeatedly taking the flight
 * time to the last aim and moving the target ahead by that time. The first aim is the target's
 * present position, and more rounds bring the aim closer to the true meeting point.
 */
#include "engine/spatial/intercept.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

TEST(Intercept, EachRefinementLeadsTheMovingTargetByTheFlightToTheLastAim) {
    const Vec4 target{10.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 velocity{0.0f, 0.0f, 1.0f, 0.0f};
    const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 once = SolveIntercept(target, velocity, origin, 1, 10.0f);
    EXPECT_FLOAT_EQ(once.x, 10.0f);
    EXPECT_FLOAT_EQ(once.z, 1.0f) << "one second of flight to where it stands";
    const Vec4 twice = SolveIntercept(target, velocity, origin, 2, 10.0f);
    // The first round aimed at (10, 0, 1), which is sqrt(101) away, so the second flight lasts
    // about 1.005 seconds.
    EXPECT_FLOAT_EQ(twice.z, std::sqrt(101.0f) / 10.0f);

    // Refined enough, the shot and the target meet: the aim is one flight from the origin.
    const Vec4 met = SolveIntercept(target, velocity, origin, 20, 10.0f);
    // The target moves one unit per second along z from 0, so the aim's z is also the time of
    // flight.
    EXPECT_NEAR(Distance3(met, origin) / 10.0f, met.z, 1e-5f);
}

TEST(Intercept, WithoutRefinementOrSpeedItAimsAtTheTarget) {
    const Vec4 target{3.0f, 1.0f, 2.0f, 1.0f};
    const Vec4 velocity{5.0f, 0.0f, 0.0f, 0.0f};
    // No rounds, a negative count and a zero speed each return the target unchanged; dividing by
    // that speed would give no usable flight time.
    for (const auto& [refinements, speed] : {std::pair{0, 10.0f}, std::pair{-1, 10.0f}, std::pair{3, 0.0f}}) {
        const Vec4 aim = SolveIntercept(target, velocity, Vec4{}, refinements, speed);
        EXPECT_FLOAT_EQ(aim.x, 3.0f) << refinements << " " << speed;
        EXPECT_FLOAT_EQ(aim.z, 2.0f);
    }
}

TEST(Intercept, TheLeadFollowsTheVelocityOnEveryAxis) {
    const Vec4 aim = SolveIntercept(Vec4{10.0f, 0.0f, 0.0f, 1.0f}, Vec4{1.0f, 2.0f, 3.0f, 0.0f},
                                    Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 1, 10.0f);
    EXPECT_FLOAT_EQ(aim.x, 11.0f);
    EXPECT_FLOAT_EQ(aim.y, 2.0f);
    EXPECT_FLOAT_EQ(aim.z, 3.0f);
    EXPECT_FLOAT_EQ(aim.w, 1.0f) << "a point stays a point";
}
