#include "options/spring_damper.h"

#include <gtest/gtest.h>

namespace {

TEST(CubicSpring, DecayIsTheCubicStandInForTheExponential) {
    const struct {
        float x, decay;
    } cases[] = {{0.0f, 1.0f}, {1.0f, 1.0f / 2.715f}, {2.0f, 1.0f / (3.0f + 1.92f + 1.88f)}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(CubicSpringDecay(c.x), c.decay) << c.x;
}

TEST(CubicSpring, AStepPullsTheValueAndItsVelocityTowardsTheGoal) {
    Vec4 velocity{1.0f, 0.0f, 0.0f, 0.0f};
    const Vec4 goal{5.0f, 1.0f, 0.0f, 1.0f};
    // rate 4 over half a second: x = 2, pull = (2 x 4 + 1) x 0.5 = 4.5 along x.
    const Vec4 value = CubicSpringStep(&velocity, Vec4{2.0f, 0.0f, 0.0f, 0.0f}, goal, 4.0f, 0.5f);
    const float decay = 1.0f / 6.8f;
    EXPECT_FLOAT_EQ(value.x, 5.0f + 6.5f * decay);
    EXPECT_FLOAT_EQ(value.y, 1.0f);
    EXPECT_FLOAT_EQ(value.w, 1.0f);
    EXPECT_FLOAT_EQ(velocity.x, (1.0f - 18.0f) * decay);
}

}  // namespace
