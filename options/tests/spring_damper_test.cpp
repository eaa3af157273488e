/*
 * Compares single steps of two damped springs with results worked out by hand: one with a cubic
 * decay that takes the offset from the goal, and one with the exact exponential that takes current
 * and target. Each step returns the new value and overwrites the velocity through its pointer, so
 * a test that needs the old velocity must copy it first.
 */
#include "options/spring_damper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CubicSpring, DecayIsTheCubicStandInForTheExponential) {
    // The divisor is 1 + x + 0.48x² + 0.235x³: 2.715 at x = 1 and 6.8 at x = 2.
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
    // The second argument is the offset from the goal, so the result is the goal plus (2 + 4.5)
    // times the decay. Where offset and velocity are 0, as in y, the goal itself comes out.
    EXPECT_FLOAT_EQ(value.x, 5.0f + 6.5f * decay);
    EXPECT_FLOAT_EQ(value.y, 1.0f);
    EXPECT_FLOAT_EQ(value.w, 1.0f);
    // The velocity loses rate times pull, 4 x 4.5 = 18, before it decays.
    EXPECT_FLOAT_EQ(velocity.x, (1.0f - 18.0f) * decay);
}

TEST(SpringDamper, AStepMovesTheValueAndItsVelocityByTheExactDecay) {
    // offset 2, velocity 1, omega 4, dt 0.5: g = (8 + 1) x 0.5 = 4.5, decay exp(-2).
    const float decay = std::exp(-2.0f);
    const struct {
        float omega, value, velocity;
    } cases[] = {
        {4.0f, 3.0f + 6.5f * decay, (1.0f - 18.0f) * decay},
        {0.0f, 5.0f + 0.5f, 1.0f},  // no pull: the velocity carries the value on
        {-1.0f, 3.0f, 1.0f},        // switched off: the target at once, the velocity kept
    };
    for (const auto& c : cases) {
        // Declared inside the loop because the step overwrites it; each row has to start from 1.
        float velocity = 1.0f;
        const float current = 5.0f, target = 3.0f;
        EXPECT_FLOAT_EQ(SpringDamperStep(&velocity, &current, &target, 0.5f, c.omega), c.value) << c.omega;
        EXPECT_FLOAT_EQ(velocity, c.velocity) << c.omega;
    }
}

TEST(SpringDamper, APointStepsEachComponentAsTheScalarStepDoes) {
    const Vec4 current{5.0f, -1.0f, 0.25f, 0.0f};
    const Vec4 target{3.0f, 2.0f, 0.25f, 1.0f};
    Vec4 velocity{1.0f, 0.5f, -2.0f, 0.0f};
    const Vec4 before = velocity;
    const Vec4 value = SpringDamperStep(&velocity, current, target, 0.1f, 6.0f);
    const float c[4] = {current.x, current.y, current.z, current.w};
    const float t[4] = {target.x, target.y, target.z, target.w};
    const float v[4] = {before.x, before.y, before.z, before.w};
    const float got[4] = {value.x, value.y, value.z, value.w};
    const float gotVelocity[4] = {velocity.x, velocity.y, velocity.z, velocity.w};
    for (int i = 0; i < 4; ++i) {
        // The scalar step needs the velocity from before the vector step, which has already
        // replaced its own.
        float scalarVelocity = v[i];
        EXPECT_FLOAT_EQ(got[i], SpringDamperStep(&scalarVelocity, &c[i], &t[i], 0.1f, 6.0f)) << i;
        EXPECT_FLOAT_EQ(gotVelocity[i], scalarVelocity) << i;
    }
    Vec4 kept{1.0f, 2.0f, 3.0f, 0.0f};
    const Vec4 off = SpringDamperStep(&kept, current, target, 0.1f, -1.0f);
    EXPECT_EQ(off.x, target.x);
    EXPECT_EQ(off.w, target.w);
    EXPECT_EQ(kept.z, 3.0f) << "switched off, the velocity is left alone";
}

}  // namespace
