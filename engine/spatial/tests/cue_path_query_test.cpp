/*
 * Splits the straight path from an origin to a target into equal steps and casts chosen steps
 * against the static level. Advance arms the casts, Reset performs them and clears the armed list,
 * and IsBlocked and GetFirstHitObject read the hits of the latest Reset. Asking before that Reset
 * finds nothing, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include "engine/spatial/cue_path_query.h"
#include "engine/spatial/static_level.h"

namespace {

class CuePathQueryTest : public ::testing::Test {
protected:
    void SetUp() override { StaticLevel::Clear(); }
    void TearDown() override { StaticLevel::Clear(); }
    // A thin wall across the z axis at z.
    void Wall(float z) {
        // The shape info carries the address of wall_, which is what a hit hands back and how a
        // test recognises the wall.
        ASSERT_GE(StaticLevel::AddBox(Vec4{-1.0f, -1.0f, z, 1.0f}, Vec4{1.0f, 1.0f, z + 0.2f, 1.0f},
                                      StaticShapeInfo{~uint64_t{0}, 0, 0, &wall_}),
                  0);
    }
    const Vec4 origin_{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 target_{0.0f, 0.0f, 3.0f, 1.0f};
    const int wall_ = 0;
    CuePathQuery query_;
};

TEST_F(CuePathQueryTest, StepsAreArmedAlongThePathAndEndAtTheTarget) {
    // Steps count from 1, and step n runs from (n - 1) to n step lengths. With length 1 on a path
    // of 3, step 2 covers z from 1 to 2 and step 3 from 2 to 3.
    ASSERT_TRUE(CuePathQuery::Advance(&query_, origin_, target_, 2, 5, 1.0f, 4.0f));
    ASSERT_EQ(query_.armedCount, 2) << "steps 2 and 3 of three; 4 and 5 lie past the target";
    EXPECT_EQ(query_.armed[0].start, (Vec4{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(query_.armed[1].end, target_);
    EXPECT_EQ(query_.rate, 4.0f);

    ASSERT_TRUE(CuePathQuery::Advance(&query_, origin_, target_, 1, 2, 1.0f, 1.0f));
    EXPECT_EQ(query_.armedCount, 2) << "the last step is armed too";
    // Step 3 would start at 2 * 1.5 = 3, the whole path length. The failed call also drops the
    // steps armed before it.
    EXPECT_FALSE(CuePathQuery::Advance(&query_, origin_, target_, 3, 3, 1.5f, 1.0f));
    EXPECT_EQ(query_.armedCount, 0) << "step 3 of 1.5-unit steps starts at the end of the path";
}

TEST_F(CuePathQueryTest, NothingIsArmedWithoutAStepLengthAPathOrASpan) {
    // In turn: a step length of zero, a target equal to the origin, and a first step after the
    // last.
    EXPECT_FALSE(CuePathQuery::Advance(&query_, origin_, target_, 1, 2, 0.0f, 1.0f));
    EXPECT_FALSE(CuePathQuery::Advance(&query_, origin_, origin_, 1, 2, 1.0f, 1.0f));
    EXPECT_FALSE(CuePathQuery::Advance(&query_, origin_, target_, 3, 2, 1.0f, 1.0f));
    EXPECT_EQ(query_.armedCount, 0);
}

TEST_F(CuePathQueryTest, HitsAreReadAfterTheResetThatCastsThem) {
    Wall(1.5f);
    CuePathQuery::Advance(&query_, origin_, target_, 1, 3, 1.0f, 1.0f);
    EXPECT_FALSE(CuePathQuery::IsBlocked(&query_, target_, 0.5f)) << "armed, not cast yet";
    CuePathQuery::Reset(&query_);
    EXPECT_EQ(query_.armedCount, 0);
    EXPECT_TRUE(CuePathQuery::IsBlocked(&query_, target_, 0.5f));
    EXPECT_EQ(CuePathQuery::GetFirstHitObject(&query_), &wall_);
    // The hit lies on the second cast, a little before the wall: not within 1.5 of the target.
    EXPECT_NEAR(query_.hits[1].fraction, 0.4f, 1e-3f);
    // Fraction 0.4 of the second cast is z = 1.4, which is 1.6 from the target. The last argument
    // is the distance from the target within which a hit is disregarded, so 1.5 still reports it
    // and 1.61 does not.
    EXPECT_TRUE(CuePathQuery::IsBlocked(&query_, target_, 1.5f));
    EXPECT_FALSE(CuePathQuery::IsBlocked(&query_, target_, 1.61f)) << "a hit this close to the target";

    CuePathQuery::Advance(&query_, origin_, target_, 1, 1, 1.0f, 1.0f);  // short of the wall
    CuePathQuery::Reset(&query_);
    EXPECT_FALSE(CuePathQuery::IsBlocked(&query_, target_, 0.5f)) << "only this reset's casts count";
    CuePathQuery::Reset(&query_);  // nothing armed since: the hits are gone
    EXPECT_FALSE(CuePathQuery::IsBlocked(&query_, target_, 0.5f));
    EXPECT_EQ(CuePathQuery::GetFirstHitObject(&query_), nullptr);
}

}  // namespace
