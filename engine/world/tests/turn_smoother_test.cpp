/*
 * Steps a smoothed turn about the up axis and reads the angle back after each step. The same
 * TurnSmoother has to be passed to successive steps, since it carries the turn's speed from one to
 * the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/world/turn_smoother.h"

namespace {

Quat Yaw(float radians) {
    // A quaternion holds half the angle, so YawOf doubles what atan2 gives. The pair fits only
    // rotations purely about y.
    return Quat{0.0f, std::sin(radians * 0.5f), 0.0f, std::cos(radians * 0.5f)};
}

float YawOf(const Quat& q) {
    return 2.0f * std::atan2(q.y, q.w);
}

// The turn closes on its target without overshooting and keeps going between steps: a second
// step closes more than the first.
TEST(TurnSmootherTest, ATurnStartsSlowlyClosesWithoutOvershootAndEndsOnTheTarget) {
    TurnSmoother state;
    const Quat target = Yaw(1.5f);
    Quat q = Yaw(0.0f);
    q = TurnSmoother::Step(&state, q, target, 0.1f, 1.0f);
    const float first = YawOf(q);
    EXPECT_GT(first, 0.0f);
    q = TurnSmoother::Step(&state, q, target, 0.1f, 1.0f);
    EXPECT_GT(YawOf(q) - first, first) << "the turn gathers speed";
    float last = YawOf(q);
    // With the two steps above, this makes 102 steps of 0.1; the small tolerances allow for
    // rounding near the target.
    for (int32_t i = 0; i < 100; ++i) {
        q = TurnSmoother::Step(&state, q, target, 0.1f, 1.0f);
        EXPECT_LE(YawOf(q), 1.5f + 1e-4f) << "step " << i;
        EXPECT_GE(YawOf(q), last - 1e-5f) << "never turns back, step " << i;
        last = YawOf(q);
    }
    EXPECT_NEAR(last, 1.5f, 1e-3f);
}

TEST(TurnSmootherTest, NoTimeKeepsTheRotationAndNoSmoothingTakesTheTargetAtOnce) {
    const struct Case {
        float delta;
        float smoothing;
        float yaw;
    } cases[] = {{0.0f, 1.0f, 0.0f}, {0.1f, 0.0f, -1.0f}};
    for (const Case& k : cases) {
        // A new state for each case keeps the speed of one from reaching the other.
        TurnSmoother state;
        const Quat q = TurnSmoother::Step(&state, Yaw(0.0f), Yaw(-1.0f), k.delta, k.smoothing);
        EXPECT_NEAR(YawOf(q), k.yaw, 1e-5f) << k.delta << " " << k.smoothing;
    }
}

}  // namespace
