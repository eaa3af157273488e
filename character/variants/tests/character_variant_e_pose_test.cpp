/*
 * Drives the reaction pose of a CharacterVariantE on a hand-built skeleton of five bones and
 * checks where the left hand ends up. The fixture tests set the selected entry, the reaction's
 * start time and the sensor limbs, then run the pose step, which records the facing axes and limb
 * ends, queues a limb request and applies it to the pose. The request queue is shared by the whole
 * process, so it is emptied before and after each test. The last test works that queue alone, with
 * two empty poses.
 */
#include <gtest/gtest.h>

#include "character/variants/character_variants.h"
#include "engine/animation/character_pose.h"
#include "engine/animation/limb_ik_requests.h"
#include "engine/core/assert.h"

namespace {

constexpr GameTime kNow = GameTime{10000} << 32;

// GameTime counts 2^32 units to the second, so 0.25 becomes 1073741824 units. The product is taken
// in double, which holds the values used here exactly.
GameTime SecondsAgo(float seconds) {
    return kNow - static_cast<GameTime>(seconds * 4294967296.0);
}

// A character whose skeleton has the whole left arm and a right arm without its elbow, so only
// the first limb can be aligned.
class VariantEPoseTest : public ::testing::Test {
protected:
    void SetUp() override {
        LimbIkRequests::Reset();
        SkeletonSetup setup{};
        const uint64_t(&left)[3] = CharacterVariantE::kPoseBoneNames[0];
        const uint64_t(&right)[3] = CharacterVariantE::kPoseBoneNames[1];
        // The left shoulder is the first bone: a limb may start at index 0.
        const uint64_t names[] = {left[0], left[1], left[2], right[0], right[2]};
        // Each parent is an index into names and comes before its child; -1 marks a root. The
        // right hand hangs straight from its shoulder at index 3.
        const int8_t parents[] = {-1, 0, 1, -1, 3};
        // Offsets are relative to the parent, so the left hand rests at x 1 + 1 + 1 = 3 and the
        // right at -1 - 1 = -2, the figures the tests expect.
        const Vec4 offsets[] = {{1, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {-1, 1, 0, 0}, {-1, 0, 0, 0}};
        setup.boneCount = 5;
        for (int32_t i = 0; i < setup.boneCount; ++i) {
            setup.names[i] = names[i];
            setup.parents[i] = parents[i];
            Transform::InitIdentity(&setup.rest[i]);
            setup.rest[i].position = offsets[i];
        }
        character_.clock = &clock_;
        Transform::InitIdentity(&character_.transform);
        character_.pose = CharacterPose::CreateFromSetup(&character_, &setup);
        ASSERT_NE(character_.pose, nullptr);
    }
    void TearDown() override {
        CharacterPose::Destroy(character_.pose, &character_);
        character_.pose = nullptr;
        // Requests hold pose pointers, so none may outlive the pose just destroyed.
        LimbIkRequests::Reset();
    }
    Vec4 Hand() const { return character_.pose->bones[2].position; }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, kNow, 0};
    CharacterVariantE character_;
};

struct PoseCase {
    const char* what;
    int32_t selectedEntry;
    float secondsSinceStart;
    float activity;
    // Expected of the submitted, marked and applied totals alike. It is never above one, as only
    // the left arm has all its bones.
    uint64_t requests;
    float handX;  // the left hand, at x 3 at rest, reaches for a target at x 5
};

TEST_F(VariantEPoseTest, AnActiveLimbWithAllItsBonesReachesItsTargetAsTheBlendGrows) {
    const PoseCase cases[] = {
        {"not reacting", 0, 1.0f, 1.0f, 0, 3.0f},
        {"the reaction's first instant blends nothing in", 1, 0.0f, 1.0f, 1, 3.0f},
        {"a quarter second in: half way", 1, 0.25f, 1.0f, 1, 4.0f},
        {"past the blend time: all the way", 1, 2.0f, 1.0f, 1, 5.0f},
        {"a sensor at the threshold stays out", 1, 2.0f, 0.5f, 0, 3.0f},
    };
    for (const PoseCase& c : cases) {
        // Without this the totals would add up across cases. The character itself is kept, so the
        // last case's 3 after a 5 also shows that a pose step starts again from rest.
        LimbIkRequests::Reset();
        character_.selectedEntry = c.selectedEntry;
        character_.reactionStamp = SecondsAgo(c.secondsSinceStart);
        for (SensorLimb& limb : character_.sensorSet.limbs) {
            limb.activity = c.activity;
            limb.target = Vec4{5.0f, 1.0f, 0.0f, 1.0f};
        }
        character_.PoseStep();
        const LimbIkRequests::Totals totals = LimbIkRequests::GetTotals();
        EXPECT_EQ(totals.submitted, c.requests) << c.what;
        EXPECT_EQ(totals.changeMarks, c.requests) << c.what;
        EXPECT_EQ(totals.applied, c.requests) << c.what;
        // Half the way from 3 to 5 gives 4. The full 5 is four units from a shoulder whose two
        // bones span only two, so the hand is not expected to stop at the arm's length.
        EXPECT_NEAR(Hand().x, c.handX, 1e-4f) << c.what;
        EXPECT_EQ(LimbIkRequests::Pending(character_.pose, nullptr, 0), 0) << c.what;
    }
}

TEST_F(VariantEPoseTest, TheSensorSetGetsTheFacingAxesAndTheLimbEndsBeforeTheyMove) {
    character_.selectedEntry = 1;
    character_.reactionStamp = SecondsAgo(2.0f);
    character_.sensorSet.limbs[0].activity = 1.0f;
    character_.sensorSet.limbs[0].target = Vec4{5.0f, 1.0f, 0.0f, 1.0f};
    character_.PoseStep();

    EXPECT_EQ(character_.sensorSet.finishes, 1u);
    EXPECT_FLOAT_EQ(character_.sensorSet.forward.z, 1.0f);
    EXPECT_FLOAT_EQ(character_.sensorSet.side.x, -1.0f);
    EXPECT_FLOAT_EQ(character_.sensorSet.limbs[0].end.position.x, 3.0f) << "the hand where it was placed";
    EXPECT_FLOAT_EQ(character_.sensorSet.limbs[1].end.position.x, -2.0f)
        << "the right hand, though unaligned";
    EXPECT_FLOAT_EQ(character_.sensorSet.limbs[2].end.position.x, 0.0f) << "no leg: an identity end";

    // Turned to face +x and moved, without the frame's pose step: the alignment places the
    // pose itself and reads the new axes.
    character_.transform.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    // Facing +x turns the hand's resting x of 3 into z -3, so from z 10 it lands at 7.
    character_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    character_.sensorSet.limbs[0].activity = 0.0f;
    character_.UpdateReactionPose();
    EXPECT_NEAR(character_.sensorSet.forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(character_.sensorSet.side.z, 1.0f, 1e-5f);
    EXPECT_NEAR(character_.sensorSet.limbs[0].end.position.z, 7.0f, 1e-4f)
        << "the hand three along the turned x axis";
}

TEST(LimbIkRequests, ApplyingOnePoseLeavesTheOthersRequestsPendingAndAFullQueueRefuses) {
    LimbIkRequests::Reset();
    CharacterPose a{};
    CharacterPose b{};
    LimbIkRequest request;
    request.pose = &a;
    ASSERT_TRUE(LimbIkRequests::Submit(request));
    request.pose = &b;
    // One slot went to a, so counting from 1 fills the other kCapacity - 1 with b and leaves no
    // room for the next.
    for (int32_t i = 1; i < LimbIkRequests::kCapacity; ++i) ASSERT_TRUE(LimbIkRequests::Submit(request));
    EXPECT_FALSE(LimbIkRequests::Submit(request));

    EXPECT_EQ(LimbIkRequests::Apply(&a), 1);
    EXPECT_EQ(LimbIkRequests::Pending(&a, nullptr, 0), 0);
    EXPECT_EQ(LimbIkRequests::Pending(&b, nullptr, 0), LimbIkRequests::kCapacity - 1);
    EXPECT_TRUE(LimbIkRequests::Submit(request)) << "applying made room";
    // Both poses live in this stack frame, so the requests pointing at them have to go before the
    // test returns.
    LimbIkRequests::Reset();
}

}  // namespace
