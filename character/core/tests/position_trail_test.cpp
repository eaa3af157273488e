/*
 * Drives one character through a row of positions and reads back the ring buffer of past positions
 * it keeps. StandAt moves the character and then updates the trail, so the order of the calls is
 * the path walked, and Xs unrolls the ring into plain order for comparison. The cases pin down
 * when a position is added, when the oldest is dropped, when the trail starts over, and how its
 * entries become a direction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "character/class/character.h"

namespace {

class PositionTrailTest : public ::testing::Test {
protected:
    void StandAt(float x, float y = 0.0f) {
        c_.transform.position = Vec4{x, y, 0.0f, 1.0f};
        Character::UpdatePositionTrail(&c_);
    }
    const PositionTrail& Trail() const { return c_.navAgent.extra; }
    // The positions' x, oldest first.
    std::vector<float> Xs() const {
        std::vector<float> xs;
        // The ring begins at trailStart, not at slot 0: with start 1 and capacity 4 the slots are
        // read 1, 2, 3, 0.
        for (int32_t i = 0; i < Trail().trailCount; ++i)
            xs.push_back(Trail().storage[(Trail().trailStart + i) % Trail().trailCapacity].x);
        return xs;
    }
    Character c_;
};

TEST_F(PositionTrailTest, StepsAcrossTheGroundAddPositionsAndShortOrUpwardMovesDoNot) {
    StandAt(0.0f);
    StandAt(0.5f);
    EXPECT_EQ(Xs(), std::vector<float>{0.0f}) << "half a step keeps the first only";
    StandAt(0.0f, 5.0f);
    EXPECT_EQ(Xs(), std::vector<float>{0.0f}) << "a climb is no step across the ground";
    StandAt(1.0f);
    StandAt(11.0f);
    EXPECT_EQ(Xs(), (std::vector<float>{0.0f, 1.0f, 11.0f}))
        << "exactly a step and exactly the reset distance";
}

TEST_F(PositionTrailTest, AStepIsMeasuredFromTheNewestPositionWhereverTheTrailLies) {
    StandAt(20.0f);
    StandAt(20.5f);
    EXPECT_EQ(Xs(), std::vector<float>{20.0f}) << "half a step from the first";
    StandAt(21.5f);
    EXPECT_EQ(Xs(), (std::vector<float>{20.0f, 21.5f}));
}

TEST_F(PositionTrailTest, AFullTrailDropsItsOldestAndAJumpStartsItAgain) {
    for (float x : {0.0f, 2.0f, 4.0f, 6.0f}) StandAt(x);
    EXPECT_EQ(Trail().trailCount, 4);
    StandAt(8.0f);
    EXPECT_EQ(Trail().trailCount, 4);
    EXPECT_EQ(Trail().trailStart, 1);
    EXPECT_EQ(Xs(), (std::vector<float>{2.0f, 4.0f, 6.0f, 8.0f}));
    for (float x : {10.0f, 12.0f, 14.0f}) StandAt(x);
    EXPECT_EQ(Trail().trailStart, 0) << "the start wraps at the capacity";
    EXPECT_EQ(Xs(), (std::vector<float>{8.0f, 10.0f, 12.0f, 14.0f}));

    // 24.5 lies 10.5 from the newest entry at 14, past the distance of 10 that still added 11
    // after 1, so the four old entries go and this one takes slot 0.
    StandAt(24.5f);
    EXPECT_EQ(Xs(), std::vector<float>{24.5f});
    EXPECT_EQ(Trail().trailStart, 0);
    EXPECT_EQ(Trail().trailWrite, 1);

    Character::ResetTrail(&c_);
    EXPECT_TRUE(Xs().empty());
    StandAt(3.0f);
    EXPECT_EQ(Xs(), std::vector<float>{3.0f}) << "a reset trail starts at the next position";
}

TEST_F(PositionTrailTest, TheDirectionWeighsRecentStepsMoreAndLiesOnTheGround) {
    Vec4 direction{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(*Character::GetTrailDirection(&c_, &direction), Vec4{}) << "empty trail";
    StandAt(0.0f);
    EXPECT_EQ(*Character::GetTrailDirection(&c_, &direction), Vec4{}) << "standing on the only entry";

    // Entries at 0 and 2 along x; the character has since risen and moved a little along z.
    StandAt(2.0f);
    c_.transform.position = Vec4{2.0f, 3.0f, 0.5f, 1.0f};
    Character::GetTrailDirection(&c_, &direction);
    // The newest step (0, 3, 0.5) counts whole before the ground is taken; the older one,
    // along x, half.
    const float fx = 0.5f, fz = 0.5f / std::sqrt(9.25f);
    // fz is 0.5 / 3.041 = 0.164, so n is about 0.526 and the expected direction about (0.95, 0,
    // 0.31).
    const float n = std::sqrt(fx * fx + fz * fz);
    EXPECT_NEAR(direction.x, fx / n, 1e-5f);
    EXPECT_EQ(direction.y, 0.0f);
    EXPECT_NEAR(direction.z, fz / n, 1e-5f);
}

}  // namespace
