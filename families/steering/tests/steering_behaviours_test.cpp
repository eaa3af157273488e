#include "families/steering/steering_behaviours.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/debug_draw.h"
#include "engine/render/debug_rings.h"
#include "engine/world/entity_targets.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/tests/family_a_fixture.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/steering/steering_constants.h"

namespace {

constexpr float kTolerance = 1e-5f;

void ExpectVec(const Vec4& actual, const Vec4& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

Vec4 Unit(float degrees) {
    const float r = FamilyASteering::Radians(degrees);
    return {std::sin(r), 0.0f, std::cos(r), 0.0f};
}

class SteeringBehavioursTest : public FamilyAFixture {
protected:
    void SetUp() override {
        FamilyAFixture::SetUp();
        DebugDraw::Clear();
        context_.position = {0.0f, 0.0f, 0.0f, 1.0f};
        context_.heading = {0.0f, 0.0f, 1.0f, 0.0f};
        context_.reachScale = {2.0f, 2.0f, 2.0f, 2.0f};
        SteeringOutput::Init(&out_);
    }
    void TearDown() override {
        registry_->steering = FamilyASteeringSwitches{};
        DebugDraw::Clear();
        FamilyAFixture::TearDown();
    }
    // A neighbour of the second group at `position`.
    void AddNeighbour(const Vec4& position) {
        FamilyAGatherList& list = context_.neighbours;
        list.entries[list.countA + list.countB].position = position;
        ++list.countB;
    }

    SteeringContext context_;
    SteeringOutput out_;
};

TEST_F(SteeringBehavioursTest, SeekAndAlignPushOnlyAHeadingOutsideTheirCone) {
    struct Case {
        float goalDegrees;  // direction of the goal (or the wanted direction) from the heading
        float coneDegrees;
        bool pushes;
    };
    const Case cases[] = {
        {20.0f, 30.0f, false}, {30.0f, 30.0f, false}, {60.0f, 30.0f, true}, {-90.0f, 10.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goalDegrees);
        const Vec4 u = Unit(c.goalDegrees);
        const Vec4 expected =
            c.pushes ? FamilyASteering::Scaled(u - context_.heading, context_.reachScale) * 0.5f : Vec4{};

        SteerSeek(&out_, &context_, nullptr, u * 10.0f + Vec4{0.0f, 3.0f, 0.0f, 0.0f}, c.coneDegrees, 0.5f);
        ExpectVec(out_.force, expected);
        EXPECT_EQ(out_.turnRate.x, 1.5f);
        EXPECT_EQ(out_.strength.x, 0.0f);

        context_.desiredDirection = u;
        SteerAlign(&out_, &context_, c.coneDegrees, 0.5f);
        ExpectVec(out_.force, expected);
    }
}

TEST_F(SteeringBehavioursTest, TheCorridorPullsTowardItsTargetByTheLateralDistanceBeyondItsInnerWidth) {
    // The entity stands at (3, 0, 7): every distance is taken from there.
    context_.position = {3.0f, 0.0f, 7.0f, 1.0f};
    context_.corridorTarget = {5.0f, 5.0f, 11.0f, 1.0f};
    const Vec4 direction{0.0f, 0.0f, 1.0f, 0.0f};
    struct Case {
        float lateral;  // the line's distance to the side; its point lies far along the line
        float s;
    };
    // Inner 1, outer 3, weight 0.5: s grows from 0 at the inner width to 0.5 at the outer.
    const Case cases[] = {{0.5f, 0.0f}, {2.0f, 0.25f}, {-2.0f, 0.25f}, {5.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lateral);
        SteerCorridor(&out_, &context_, {3.0f + c.lateral, 0.0f, 40.0f, 1.0f}, direction, 1.0f, 3.0f, 0.5f);
        EXPECT_NEAR(out_.strength.x, c.s, kTolerance);
        ExpectVec(out_.force, Vec4{2.0f, 0.0f, 4.0f, 0.0f} * c.s);
    }
    // Equal widths make an empty band: no pull, and no NaN.
    SteerCorridor(&out_, &context_, {8.0f, 0.0f, 0.0f, 1.0f}, direction, 2.0f, 2.0f, 1.0f);
    EXPECT_EQ(out_.strength.x, 0.0f);
    EXPECT_EQ(DebugDraw::LineCount(), 0u);
}

TEST_F(SteeringBehavioursTest, SeparationWithNoNeighbourInReachLeavesTheForceAndSlowsByNothing) {
    out_.force = {1.0f, 0.0f, 0.0f, 0.0f};
    AddNeighbour({0.0f, 0.0f, 9.0f, 1.0f});
    // A first-group neighbour is not the separation's.
    context_.neighbours.entries[context_.neighbours.countB].position = {0.1f, 0.0f, 0.0f, 1.0f};
    context_.neighbours.countA = 0;
    SteerSeparation(&out_, &context_, 4.0f, 1.0f, false, 1.0f);
    ExpectVec(out_.force, {1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(out_.speedChange.x, 0.0f);
    EXPECT_TRUE(std::signbit(out_.speedChange.x));
    EXPECT_EQ(out_.strength.x, 0.0f);
}

TEST_F(SteeringBehavioursTest, SeparationPushesSidewaysAndSetsThePaceByWhereTheNeighbourIs) {
    struct Case {
        Vec4 neighbour;
        Vec4 force;
        float speedChange;
        float strength;
    };
    // Outer 4, inner 2, weight 1; reach scale 2.
    const Case cases[] = {
        // Beside, at contact distance 1: J = 0.5 pushes fully sideways (side factor 1).
        {{1.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.5f},
        // In the outer band, beside: n = remap(3; 4 -> 2) x 1.5 = 0.75.
        {{-3.0f, 0.0f, 0.0f, 1.0f}, {1.5f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
        // Straight behind at 1: no sideways part, and a negative pace change of
        // (1 - cos 45) / cos 45 x J.
        {{0.0f, 0.0f, -1.0f, 1.0f}, {}, -0.20710678f, 0.5f},
        // Straight ahead at 1: the same change, positive.
        {{0.0f, 0.0f, 1.0f, 1.0f}, {}, 0.20710678f, 0.5f},
        // On the entity itself: no direction to push, full contact strength.
        {{0.0f, 0.0f, 0.0f, 1.0f}, {}, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.neighbour.x * 10.0f + c.neighbour.z);
        context_.neighbours.countB = 0;
        AddNeighbour(c.neighbour);
        SteeringOutput::Init(&out_);
        SteerSeparation(&out_, &context_, 4.0f, 2.0f, false, 1.0f);
        ExpectVec(out_.force, c.force);
        EXPECT_NEAR(out_.speedChange.x, c.speedChange, kTolerance);
        EXPECT_NEAR(out_.strength.x, c.strength, kTolerance);
        EXPECT_NEAR(out_.innerStrength.x, c.strength, kTolerance);
    }
    // With the outer band switched off, a neighbour in it pushes nothing.
    context_.neighbours.countB = 0;
    AddNeighbour({-3.0f, 0.0f, 0.0f, 1.0f});
    SteeringOutput::Init(&out_);
    SteerSeparation(&out_, &context_, 4.0f, 2.0f, true, 1.0f);
    ExpectVec(out_.force, {});
    // Selected but without its switch, nothing is drawn.
    context_.debugSelected = 1;
    SteerSeparation(&out_, &context_, 4.0f, 2.0f, false, 1.0f);
    EXPECT_EQ(DebugDraw::LineCount(), 0u);
}

class MovingEntity : public FamilyAEntity {
public:
    Vec4* GetMotion(Vec4* out) const override {
        *out = motion;
        return out;
    }
    Vec4 motion{};
};

TEST_F(SteeringBehavioursTest, FollowSpeedMatchesThePaceNearAndClosesTheRouteDistanceFar) {
    FamilyAEntity* owner = Make(false);
    owner->motionController = FamilyAMotionController::Create(0);
    owner->motionController->inverseClipSpeed = 0.5f;  // rate = speed / 2
    auto* followed = Make<MovingEntity>(false);
    followed->motion = {0.0f, 7.0f, 4.0f, 0.0f};  // horizontal speed 4: rate 2
    context_.owner = owner;
    context_.speed = 1.0f;  // g = 2 - 1 = 1
    context_.routeProgress = 10.0f;
    struct Case {
        float routeDistance;
        float speedChange;
        float w;
    };
    // near 2, far 6, speed difference low 0 and high 2 (m = 0.5), weight 1.
    const Case cases[] = {
        {11.0f, 0.5f, 0.0f},  // 1 ahead, inside near: only the pace, m x g
        {14.0f, 0.5f, 0.5f},  // 4 ahead: w = 0.5, v = 0.5: (0.5 - 0.5) x 0.5 + 0.5
        {20.0f, 1.0f, 1.0f},  // beyond far: w = 1, v = 1: (1 - 0.5) + 0.5
        {0.0f, -1.0f, 1.0f},  // far behind: v = -1: (-1 - 0.5) + 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routeDistance);
        SteerFollowSpeed(&out_, &context_, followed, c.routeDistance, 2.0f, 6.0f, 0.0f, 2.0f, 1.0f);
        EXPECT_NEAR(out_.speedChange.x, c.speedChange, kTolerance);
        EXPECT_NEAR(out_.innerStrength.x, c.w, kTolerance);
    }
    EXPECT_EQ(DebugDraw::SphereCount(), 0u);

    // Its picture: with the switch alone, the point above the followed entity, its two rings
    // and its velocity; selected too, a line to it and the value line.
    followed->transform.position = {0.0f, 0.0f, 6.0f, 1.0f};
    registry_->steering.drawFollow = 1;
    SteerFollowSpeed(&out_, &context_, followed, 11.0f, 2.0f, 6.0f, 0.0f, 2.0f, 1.0f);
    ASSERT_EQ(DebugDraw::SphereCount(), 1u);
    EXPECT_GT(DebugDraw::SphereAt(0).centre.y, 0.0f);
    ASSERT_EQ(DebugDraw::RingCount(), 2u);
    EXPECT_EQ(DebugDraw::RingAt(0).radius, 2.0f);
    EXPECT_EQ(DebugDraw::RingAt(1).colour, 0xff7f7f7fu);
    ASSERT_EQ(DebugDraw::LineCount(), 1u);
    EXPECT_EQ(DebugDraw::LineAt(0).colour, 0xff007fffu);
    EXPECT_EQ(DebugDraw::TextCount(), 0u);
    context_.debugSelected = 1;
    SteerFollowSpeed(&out_, &context_, followed, 11.0f, 2.0f, 6.0f, 0.0f, 2.0f, 1.0f);
    EXPECT_EQ(DebugDraw::LineCount(), 3u);
    ASSERT_EQ(DebugDraw::TextCount(), 1u);
    EXPECT_EQ(DebugDraw::TextAt(0).colour, 0xff0000ffu);

    delete owner->motionController;
    owner->motionController = nullptr;
    Entity::Destroy(followed);
    Entity::Destroy(owner);
}

TEST_F(SteeringBehavioursTest, TheModesTableReachesTheBuiltBehavioursWithTheTuningsValues) {
    FamilyAEntity* owner = Make(false);
    owner->motionController = FamilyAMotionController::Create(0);
    owner->motionController->inverseClipSpeed = 1.0f;
    auto* followed = Make<MovingEntity>(false);
    followed->motion = {0.0f, 0.0f, 3.0f, 0.0f};
    owner->motionRecord.targetEntity = followed->GetHandle();
    FamilyADefinition tuning{};
    tuning.corridorWeight = 0.5f;
    tuning.followNear = 1.0f;
    tuning.followFar = 5.0f;
    tuning.speedDiffHigh = 4.0f;
    tuning.followWeight = 1.0f;
    context_.owner = owner;
    context_.tuning = &tuning;
    context_.corridorPoint = {4.0f, 0.0f, 0.0f, 1.0f};
    context_.corridorDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    context_.corridorTarget = {1.0f, 0.0f, 1.0f, 1.0f};
    AddNeighbour({1.0f, 0.0f, 0.0f, 1.0f});
    FamilyASteeringBehaviours* table = FamilyASteeringBehaviours::Get();
    SteeringOutput direct;

    table->corridor(owner, &context_, 1.0f, 3.0f, &out_);
    SteeringOutput::Init(&direct);
    SteerCorridor(&direct, &context_, context_.corridorPoint, context_.corridorDirection, 1.0f, 3.0f, 0.5f);
    EXPECT_NEAR(out_.strength.x, direct.strength.x, kTolerance);
    EXPECT_GT(out_.strength.x, 0.0f);

    SteeringOutput::Init(&out_);
    table->followSpeed(owner, &context_, 4.0f, &out_);
    SteeringOutput::Init(&direct);
    SteerFollowSpeed(&direct, &context_, followed, 4.0f, 1.0f, 5.0f, 0.0f, 4.0f, 1.0f);
    EXPECT_NEAR(out_.speedChange.x, direct.speedChange.x, kTolerance);
    EXPECT_NE(out_.speedChange.x, 0.0f);

    SteeringOutput::Init(&out_);
    table->separation(owner, &context_, 1.0f, 4.0f, 2.0f, &out_);
    EXPECT_GT(out_.strength.x, 0.0f);

    owner->motionRecord.targetEntity.Clear();
    delete owner->motionController;
    owner->motionController = nullptr;
    Entity::Destroy(followed);
    Entity::Destroy(owner);
}

TEST_F(SteeringBehavioursTest, ABehaviourDrawsOnlyForTheSelectedEntityWithItsSwitch) {
    const Vec4 goal{10.0f, 0.0f, 0.0f, 1.0f};
    registry_->steering.drawSeek = 1;
    SteerSeek(&out_, &context_, nullptr, goal, 10.0f, 1.0f);
    EXPECT_EQ(DebugDraw::LineCount(), 0u);

    context_.debugSelected = 1;
    SteerSeek(&out_, &context_, nullptr, goal, 10.0f, 1.0f);
    ASSERT_EQ(DebugDraw::LineCount(), 3u);
    EXPECT_EQ(DebugDraw::LineAt(0).colour, 0xffffffffu);  // the heading
    EXPECT_EQ(DebugDraw::LineAt(1).colour, 0xff00ffffu);  // toward the goal
    EXPECT_EQ(DebugDraw::LineAt(1).from.y, FamilyASteering::kDebugRise);
    EXPECT_NEAR(DebugDraw::LineAt(1).to.x, FamilyASteering::kDebugLength, kTolerance);

    // With the seek detail, the goal point and the linked object's text, selected or not.
    DebugDraw::Clear();
    context_.debugSelected = 0;
    context_.debugSeekDetail = 1;
    FamilyAMotionRecord record;
    EngineObject object{};
    object.id = 42;
    record.objectLink = &object;
    SteerSeek(&out_, &context_, &record, goal, 10.0f, 1.0f);
    ASSERT_EQ(DebugDraw::SphereCount(), 1u);
    EXPECT_EQ(DebugDraw::SphereAt(0).colour, 0xff00ffffu);
    ASSERT_EQ(DebugDraw::TextCount(), 1u);
    EXPECT_STREQ(DebugDraw::TextAt(0).text, "object 42");
    registry_->steering.drawSeek = 0;
    record.objectLink = nullptr;
    SteerSeek(&out_, &context_, &record, goal, 10.0f, 1.0f);
    EXPECT_EQ(DebugDraw::SphereCount(), 1u);
    context_.debugSelected = 1;

    // Align: heading, wanted direction and push, the last two cyan.
    DebugDraw::Clear();
    registry_->steering.drawAlign = 1;
    context_.desiredDirection = {1.0f, 0.0f, 0.0f, 0.0f};
    SteerAlign(&out_, &context_, 10.0f, 1.0f);
    ASSERT_EQ(DebugDraw::LineCount(), 3u);
    EXPECT_EQ(DebugDraw::LineAt(1).colour, 0xffffff00u);

    // The corridor: its inner lines black and outer ones grey, each the shared threshold long
    // either way along the line, shifted sideways by its width.
    DebugDraw::Clear();
    registry_->steering.drawCorridor = 1;
    SteerCorridor(&out_, &context_, {0.0f, 0.0f, 5.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 1.0f, 3.0f, 1.0f);
    ASSERT_EQ(DebugDraw::LineCount(), 5u);
    const float half = FamilyASteering::kSharedThreshold;
    EXPECT_EQ(DebugDraw::LineAt(0).colour, 0xff000000u);
    EXPECT_FLOAT_EQ(DebugDraw::LineAt(0).from.z, 5.0f - half);
    EXPECT_FLOAT_EQ(DebugDraw::LineAt(0).to.z, 5.0f + half);
    EXPECT_FLOAT_EQ(DebugDraw::LineAt(0).from.x, 1.0f);
    EXPECT_FLOAT_EQ(DebugDraw::LineAt(1).from.x, -1.0f);
    EXPECT_EQ(DebugDraw::LineAt(2).colour, 0xff7f7f7fu);
    EXPECT_FLOAT_EQ(DebugDraw::LineAt(2).from.x, 3.0f);
    EXPECT_FLOAT_EQ(DebugDraw::LineAt(3).from.z, 5.0f - half);
    EXPECT_FLOAT_EQ(DebugDraw::LineAt(3).to.z, 5.0f + half);
    EXPECT_EQ(DebugDraw::SphereAt(0).colour, 0x540000ffu);

    // Separation colours each neighbour's line by where it stands.
    DebugDraw::Clear();
    registry_->steering.drawSeparation = 1;
    context_.debugSeekDetail = 0;
    AddNeighbour({0.0f, 0.0f, -1.0f, 1.0f});
    AddNeighbour({0.0f, 0.0f, 1.0f, 1.0f});
    AddNeighbour({1.0f, 0.0f, 0.0f, 1.0f});
    SteerSeparation(&out_, &context_, 4.0f, 2.0f, false, 1.0f);
    EXPECT_EQ(DebugDraw::LineAt(0).colour, 0x540000ffu);  // behind
    EXPECT_EQ(DebugDraw::LineAt(2).colour, 0x5400ff00u);  // ahead
    EXPECT_EQ(DebugDraw::LineAt(4).colour, 0x5400ffffu);  // beside
}

}  // namespace
