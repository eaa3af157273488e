/*
 * Checks the motion record's integration of speed and heading, the free functions it shares with
 * the controller, and its goal, route and target setters. Integrate reads its tuning from the
 * definition that the entity's data record names, so the integration tests register one and change
 * its fields between calls. The setter tests work on a bare record and watch two things: which
 * older values a new goal, route or target replaces, and which placement the record then points
 * to.
 */
#include "families/motion/family_a_motion_record.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/motion/heading_turn.h"
#include "engine/world/world.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/motion/family_a_heading.h"

namespace {

constexpr uint64_t kDefinitionKey = 0x5161;

// The entity finds the definition by key on use, so a change to definition_ made after SetUp takes
// effect in the next Integrate. The name is removed in TearDown, before the member it points to is
// destroyed.
class FamilyAIntegrateTest : public ::testing::Test {
protected:
    void SetUp() override {
        NameRegistry::Register(kDefinitionKey, &definition_);
        NamedRef::Init(&entity_.dataRecord, kDefinitionKey, 0);
    }
    void TearDown() override { NameRegistry::Unregister(kDefinitionKey); }

    FamilyADefinition definition_{};
    FamilyAEntity entity_;
    FamilyAMotionRecord record_;
};

TEST_F(FamilyAIntegrateTest, TheSpeedFollowsACriticallyDampedSpringAndNeverGoesBelowZero) {
    definition_.speedSpringRate = 2.0f;
    record_.currentSpeed = 3.0f;
    record_.targetSpeed = 1.0f;
    record_.speedRate = 0.5f;
    FamilyAMotionRecord::Integrate(&record_, &entity_, 0.25f, 1.0f, 1.0f);
    // d = 2, f = (2 x 2 + 0.5) x 0.25 = 1.125, e = exp(-0.5)
    const float e = std::exp(-0.5f);
    // With k the spring rate, the new rate is (rate - k x f) x e and the new speed is target + (d
    // + f) x e. In numbers, e is about 0.607, the rate becomes -1.75 x e = -1.06 and the speed 1 +
    // 3.125 x e = 2.90.
    EXPECT_FLOAT_EQ(record_.speedRate, (0.5f - 2.0f * 1.125f) * e);
    EXPECT_FLOAT_EQ(record_.currentSpeed, 1.0f + 3.125f * e);

    // No time leaves both as they are; a rate of 0 moves the speed by the stored rate.
    const float speed = record_.currentSpeed;
    const float rate = record_.speedRate;
    FamilyAMotionRecord::Integrate(&record_, &entity_, 0.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(record_.currentSpeed, speed);
    EXPECT_FLOAT_EQ(record_.speedRate, rate);
    // At k = 0 nothing pulls towards the target: e is 1 and f = 1 x 0.5, so the speed goes from 2
    // to 2.5 although it was already at its target, and the rate stays 1.
    definition_.speedSpringRate = 0.0f;
    record_.currentSpeed = 2.0f;
    record_.targetSpeed = 2.0f;
    record_.speedRate = 1.0f;
    FamilyAMotionRecord::Integrate(&record_, &entity_, 0.5f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(record_.currentSpeed, 2.5f);
    EXPECT_FLOAT_EQ(record_.speedRate, 1.0f);

    // A negative rate snaps to the target and keeps the stored rate; below 0 is clamped.
    definition_.speedSpringRate = -1.0f;
    record_.targetSpeed = -4.0f;
    FamilyAMotionRecord::Integrate(&record_, &entity_, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(record_.currentSpeed, 0.0f);
    EXPECT_EQ(record_.speedRate, 1.0f);
}

// The turn limit is 1 x 2 x 1.5 = 3 rad per second. After 0.1 s the heading is 0.3; the next step
// could cover 3 rad but has just 0.7 left, so it ends on the target without overshooting.
TEST_F(FamilyAIntegrateTest, TheHeadingTurnsNoFasterThanBothFactorsTimesTheBaseRate) {
    definition_.baseTurnRate = 1.0f;
    definition_.speedSpringRate = -1.0f;
    record_.currentHeading = 0.0f;
    record_.targetHeading = 1.0f;
    FamilyAMotionRecord::Integrate(&record_, &entity_, 0.1f, 2.0f, 1.5f);  // at most 0.3 rad
    EXPECT_FLOAT_EQ(record_.currentHeading, 0.3f);
    FamilyAMotionRecord::Integrate(&record_, &entity_, 1.0f, 2.0f, 1.5f);
    EXPECT_FLOAT_EQ(record_.currentHeading, 1.0f) << "it stops at the target";
}

// From 3.0 to -3.0 the way through pi is 2 pi - 6 = 0.28, against 6 the other way, so a step of
// 0.1 goes up to 3.1. From 3.1 to -3.1 about 0.08 remains, less than the step allowed, and the
// result takes the target's sign instead of running on past pi.
TEST(TurnTowards, TakesTheShorterWayRoundAndStaysWithinPi) {
    float state = 0.0f;
    const float pi = 3.14159265f;
    const float turned = TurnTowards(&state, 3.0f, -3.0f, 1.0f, 0.1f);  // across the wrap
    EXPECT_NEAR(turned, 3.1f, 1e-5f);
    EXPECT_NEAR(TurnTowards(&state, 3.1f, -3.1f, 1.0f, 1.0f), -3.1f, 1e-5f);
    EXPECT_LE(std::fabs(TurnTowards(&state, pi, -pi + 0.05f, 1.0f, 0.2f)), pi);
    EXPECT_EQ(TurnTowards(&state, 0.5f, 1.0f, 1.0f, 0.0f), 0.5f) << "no rate, no turn";
}

TEST(FamilyAHeadings, PairsClampAndOrderAsTheFamilyUsesThem) {
    float heading = 9.0f;
    EXPECT_EQ(FamilyAHeadingOf(&heading, {0, 5, 0, 0}), 0.0f);
    EXPECT_EQ(heading, 0.0f);

    // The heading is returned and the speed goes into pair.value. The third argument is the
    // fallback direction, used when the vector has no horizontal part: (1, 0, 0) gives pi/2.
    FamilyAHeadingPair pair{};
    EXPECT_FLOAT_EQ(FamilyAHeadingSpeedOf(&pair, {3, 7, 4, 0}, {0, 0, 1, 0}), std::atan2(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(pair.value, 5.0f) << "the horizontal length";
    EXPECT_FLOAT_EQ(FamilyAHeadingSpeedOf(&pair, {0, 7, 0, 0}, {1, 0, 0, 0}), std::atan2(1.0f, 0.0f));
    EXPECT_EQ(pair.value, 0.0f) << "a degenerate vector has the fallback's heading and no speed";
    FamilyAHeadingSpeedOf(&pair, {0.001f, 0, 0, 0}, {0, 0, 1, 0});
    EXPECT_EQ(pair.value, 0.0f) << "below the minimum speed";

    EXPECT_FLOAT_EQ(FamilyAHeadingAndValue(&pair, {1, 0, 0, 0}, 7.0f), std::atan2(1.0f, 0.0f));
    EXPECT_EQ(pair.value, 7.0f);

    Vec4 out;
    // Each component is clamped on its own: -2 rises to -1, 9 drops to 1, and 0.5 and the w of 1
    // lie within the limits. The comparison below is strict, so equal values are not greater.
    FamilyAClampVector(&out, {-2, 0.5f, 9, 1}, {-1, -1, -1, -1}, {1, 1, 1, 1});
    EXPECT_EQ(out, (Vec4{-1, 0.5f, 1, 1}));
    EXPECT_TRUE(FamilyAIsGreater(nullptr, 2.0f, 1.0f));
    EXPECT_FALSE(FamilyAIsGreater(nullptr, 1.0f, 1.0f));
}

// Counts the calls of the virtual hook, which is how the setters' decision to drop an obstacle
// becomes visible from outside.
class RememberingFamilyA : public FamilyAEntity {
public:
    void ForgetObstacle() override { ++forgotten; }
    int32_t forgotten = 0;
};

TEST(FamilyAMotionRecordSetters, AGoalFarFromTheLastForgetsTheObstacleAndARouteRestartsAtItsFirstPoint) {
    RememberingFamilyA entity;
    FamilyAMotionRecord record;
    Transform goal;
    Transform::InitIdentity(&goal);
    goal.position = {0.5f, 0, 0.5f, 1};
    FamilyAMotionRecord::SetGoal(&record, &entity, 1, goal);
    EXPECT_EQ(entity.forgotten, 0) << "within the goal-change distance";
    EXPECT_EQ(record.goalMode, 1);
    EXPECT_EQ(record.goalValid, 1);
    // The previous goal was (0.5, 0, 0.5), so the new one is about 2.55 away, far enough to drop
    // the obstacle. The distance is taken from the goal already stored, so the comparison must
    // come before the new goal is written.
    goal.position = {3, 0, 0, 1};
    FamilyAMotionRecord::SetGoalWithRange(&record, &entity, 0, goal, 4, 2.5f, 7.0f);
    EXPECT_EQ(entity.forgotten, 1);
    EXPECT_EQ(record.goal.position, goal.position);
    EXPECT_EQ(record.targetKind, 4);
    EXPECT_EQ(record.range, 2.5f);
    EXPECT_EQ(record.rangeValue2, 7.0f);
    EXPECT_EQ(FamilyAMotionRecord::GetPlacement(&record), &record.goal) << "no target entity: the goal";

    FamilyARouteRequest route{};
    route.first = 1;
    route.pointCount = 3;
    // An index left from an earlier route. SetRoute has to restart it at 0, or the new route would
    // be entered at its third point.
    record.routeIndex = 2;
    FamilyAMotionRecord::SetRoute(&record, route, 5);
    EXPECT_EQ(record.routeIndex, 0);
    EXPECT_EQ(record.route.pointCount, 3);
    EXPECT_EQ(record.targetKind, 5);
    // With three points, index 2 is the last. Toward an earlier point the factor is reduced and
    // the mode is 2; toward the last one both keep the value passed in.
    EXPECT_LT(FamilyARouteSpeedFactor(&record.route, 1, 2.0f), 2.0f) << "toward an intermediate point";
    EXPECT_EQ(FamilyARouteSpeedFactor(&record.route, 2, 2.0f), 2.0f) << "toward the last point";
    EXPECT_EQ(FamilyARouteMode(&record.route, 0, 9), 2);
    EXPECT_EQ(FamilyARouteMode(&record.route, 2, 9), 9);
    FamilyAMotionRecord::ClearRoute(&record);
    EXPECT_EQ(record.targetKind, 1);
    EXPECT_EQ(record.route.pointCount, 0);
    EXPECT_EQ(FamilyARouteMode(&record.route, 0, 9), 9) << "no points, no intermediate point";

    const int32_t unknown = 4242;
    // Any non-null address will do as a stale link. SetObject keeps an id that names no object but
    // clears the link, so the link never belongs to a different object than the id.
    record.objectLink = &record;
    FamilyAMotionRecord::SetObject(&record, &unknown);
    EXPECT_EQ(record.object, unknown);
    EXPECT_EQ(record.objectLink, nullptr);
    FamilyAMotionRecord::SetObjectLink(&record, &entity);
    EXPECT_EQ(record.objectLink, &entity);
}

TEST(FamilyAMotionRecordSetters, AResetForgetsTheArrivalAndATargetByIdNamesOnlyALiveEntity) {
    FamilyAMotionRecord record;
    record.reached = 1;
    record.arrived = 1;
    record.goalValid = 1;
    FamilyAMotionRecord::Reset(&record);
    EXPECT_EQ(record.reached, 0);
    EXPECT_EQ(record.arrived, 0);
    EXPECT_EQ(record.goalValid, 0);

    // Constructing the entity and giving it a script id is enough for the lookup to find it. The
    // placement is then the address of the target's own transform, not a copy, so it follows the
    // target as it moves.
    FamilyAEntity target;
    target.scriptId = 0x7a11;
    FamilyAMotionRecord::SetTargetById(&record, 0x7a11, 3, 1.5f, 0.0f);
    EXPECT_EQ(record.targetEntity.Resolve(), &target);
    EXPECT_EQ(FamilyAMotionRecord::GetPlacement(&record), &target.transform);
    // An id without an entity replaces the earlier target with none; the previous one is not kept.
    FamilyAMotionRecord::SetTargetById(&record, 0x7a12, 3, 1.5f, 0.0f);
    EXPECT_EQ(record.targetEntity.Resolve(), nullptr) << "no entity has that id";
}

}  // namespace
