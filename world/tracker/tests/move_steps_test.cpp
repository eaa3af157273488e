#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "character/variants/character_variants.h"
#include "engine/actors/actor_entity.h"
#include "engine/actors/held_item.h"
#include "engine/core/random.h"
#include "engine/world/placement_table.h"
#include "knowledge/actor_coordinator.h"
#include "world/tracker/move_context.h"
#include "world/tracker/move_solver.h"
#include "world/tracker/tests/group_fixture.h"

namespace {

class FixedApproachCharacter : public GroupCharacter {
public:
    bool UsesFixedApproach() const override { return true; }
};

class MoveStepsTest : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        SeedRandom(7);
    }
    // The character's placement: enabled, band mode as given, the rest as the test sets.
    PlacementRecord* Place(GroupCharacter* c, uint8_t bandMode, uint8_t style = 1) {
        PlacementRecord placement{};
        placement.enabled = 1;
        placement.bandMode = bandMode;
        placement.approachStyle = style;
        placement.preferredDistance = 4.0f;
        placement.distanceTolerance = 1.0f;
        c->indexedRecordIndex = PlacementTable::AddRecord(placement);
        return const_cast<PlacementRecord*>(PlacementTable::GetRecord(c->indexedRecordIndex));
    }
    CharacterMoveContext Build(GroupCharacter* c) {
        Settle();
        CharacterMoveContext context;
        CharacterMoveContext::Build(&context, c);
        return context;
    }
    static float Now(const WorldEntity* e) {
        return static_cast<float>(static_cast<double>(NowOf(e)) / 4294967296.0);
    }
};

TEST_F(MoveStepsTest, ACharacterAfterNothingHasAnInactiveTrackRequestAndRunsWithoutAPlacement) {
    GroupCharacter* c = At<GroupCharacter>(4, 4);
    CharacterMoveContext context = Build(c);
    EXPECT_EQ(context.tracked, nullptr);
    EXPECT_EQ(context.trackedDistance, FLT_MAX);
    EXPECT_EQ(context.trackRequest.active, 0);
    EXPECT_EQ(context.trackRequest.sourceLine, 527u);
    EXPECT_EQ(context.trackRequest.value, -1.0f);
    EXPECT_EQ(context.speedClass, 1);
    EXPECT_EQ(context.resultPoint, kOriginPoint);
    ChooseSpeedClass(tracker_.get(), &context);
    EXPECT_EQ(context.speedClass, 2) << "far from everything: style 0";

    FixedApproachCharacter* fixed = At<FixedApproachCharacter>(6, 4);
    CharacterMoveContext fixedContext = Build(fixed);
    ChooseSpeedClass(tracker_.get(), &fixedContext);
    EXPECT_EQ(fixedContext.speedClass, 1) << "a fixed approach keeps style 2";
}

TEST_F(MoveStepsTest, ATrackedCharacterGetsATrackRequestTowardWhereItStands) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* c = Member(10, 4, target);
    c->goalLocation = LocationRef::FromPoint({10, 0, 8, 1});
    const CharacterMoveContext context = Build(c);
    EXPECT_EQ(context.tracked, target);
    EXPECT_EQ(context.trackRequest.active, 1);
    EXPECT_EQ(context.trackRequest.sourceLine, 508u);
    EXPECT_EQ(context.trackRequest.target.position, (Vec4{10, 0, 10, 1}));
    EXPECT_EQ(context.toTrackedUnit, (Vec4{0, 0, 1, 0}));
    EXPECT_EQ(context.toGoal, (Vec4{0, 0, 4, 0}));
    EXPECT_EQ(context.goalRegion, region_);
    EXPECT_EQ(context.placement, Character::GetIndexedRecord(c));
    EXPECT_NE(context.placementState, nullptr);
}

TEST_F(MoveStepsTest, AHoldPointStampedExactly150SecondsAgoIsRefused) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* c = Member(10, 4, target);
    Arrives(c, target, {0, 0, 1, 0});
    c->holdPoint = {8, 0, 6, 1};
    const GameTime now = NowOf(c);

    c->holdPointTime = now - kHoldPointWindow;
    CharacterMoveContext context = Build(c);
    EXPECT_FALSE(TryHoldPoint(tracker_.get(), &context));
    c->holdPointTime = now - kHoldPointWindow + 1;
    context = Build(c);
    ASSERT_TRUE(TryHoldPoint(tracker_.get(), &context));
    EXPECT_EQ(context.resultPoint, (Vec4{8, 0, 6, 1}));
    EXPECT_EQ(context.speedClass, 1);
    EXPECT_NEAR(context.resultDistance, std::sqrt(4.0f + 4.0f), 1.0e-5f);

    // A current request's target near the hold point is taken instead.
    c->moveRequest.active = 1;
    c->moveRequest.target = LocationRef::FromPoint({8.5f, 0, 6, 1});
    context = Build(c);
    ASSERT_TRUE(TryHoldPoint(tracker_.get(), &context));
    EXPECT_EQ(context.resultPoint, (Vec4{8.5f, 0, 6, 1}));
}

TEST_F(MoveStepsTest, AGaitOfThreeOrMoreFallsBackToZeroInTheDefaultCase) {
    GroupCharacter* c = At<GroupCharacter>(4, 4);
    Place(c, 2, 9);  // a style no rule names: the default
    struct Case {
        int32_t gait;
        int32_t speedClass;
    };
    for (const Case& k : {Case{0, 0}, Case{2, 2}, Case{3, 0}, Case{7, 0}}) {
        c->pace.gait = k.gait;
        CharacterMoveContext context = Build(c);
        ChooseSpeedClass(tracker_.get(), &context);
        EXPECT_EQ(context.speedClass, k.speedClass) << k.gait;
    }
}

class HurryTest : public MoveStepsTest {
protected:
    // A character far outside its band after a target, its result well away from it.
    CharacterMoveContext Hurried() {
        target_ = Target(10, 16);
        c_ = Member(10, 4, target_);
        placement_ = Place(c_, 2);
        target_->attachedState = StateOf(target_);
        c_->trackedDistance = 50.0f;
        CharacterMoveContext context = Build(c_);
        context.resultLocation = LocationRef::FromPoint({10, 0, 8, 1});
        return context;
    }
    GroupCharacter* target_ = nullptr;
    GroupCharacter* c_ = nullptr;
    PlacementRecord* placement_ = nullptr;
};

TEST_F(HurryTest, EveryConditionMustHoldForTheCharacterToHurry) {
    CharacterMoveContext context = Hurried();
    UpdateHurry(tracker_.get(), &context);
    EXPECT_EQ(context.hurry, 1);

    placement_->holdKey = 5;
    UpdateHurry(tracker_.get(), &context);
    EXPECT_EQ(context.hurry, 0) << "a hold key";
    placement_->holdKey = 0;
    placement_->bandMode = 3;
    UpdateHurry(tracker_.get(), &context);
    EXPECT_EQ(context.hurry, 0) << "band mode 3";
    placement_->bandMode = 2;

    HeldItem item;
    item.stateWord = HeldItem::kInUseState;
    target_->held = &item;
    context = Build(c_);
    context.resultLocation = LocationRef::FromPoint({10, 0, 8, 1});
    UpdateHurry(tracker_.get(), &context);
    EXPECT_EQ(context.hurry, 0) << "the target's item is in use";
    target_->held = nullptr;

    context.resultLocation = LocationRef::FromPoint({10, 0, 4.5f, 1});
    UpdateHurry(tracker_.get(), &context);
    EXPECT_EQ(context.hurry, 0) << "the result is too near";
    context.resultLocation = LocationRef::FromPoint({10, 0, 8, 1});

    target_->attachedState = nullptr;
    UpdateHurry(tracker_.get(), &context);
    EXPECT_EQ(context.hurry, 0) << "no permission without the target's state";
    target_->attachedState = StateOf(target_);

    c_->trackedDistance = 4.0f;
    context = Build(c_);
    context.resultLocation = LocationRef::FromPoint({10, 0, 8, 1});
    UpdateHurry(tracker_.get(), &context);
    EXPECT_EQ(context.hurry, 0) << "inside its band and the target slow";
}

TEST_F(HurryTest, AnObstacleRayStoppedOutrightSlowsAHurryingCharacterToAStop) {
    CharacterMoveContext context = Hurried();
    placement_->approachStyle = 1;
    context.resultLocation = LocationRef::FromPoint({10, 0, 5.5f, 1});
    context.resultPoint = context.resultLocation.position;
    FinishResult(&context);
    context.goalClear = 1;
    context.resultClear = 1;
    ChooseSpeedClass(tracker_.get(), &context);
    ASSERT_EQ(context.hurry, 1);
    EXPECT_EQ(context.speedClass, 1) << "open ground";

    Post({10, 0, 6.5f, 1}, 0.3f);  // in the way of the ray from the result along the way there
    ChooseSpeedClass(tracker_.get(), &context);
    EXPECT_EQ(context.speedClass, 0);
}

class SolverTest : public MoveStepsTest {
protected:
    // A wandering placement (band mode 2, arcs and periods set) for a character without an
    // agent, so that its result never passes the navigation test.
    GroupCharacter* Wanderer(GroupCharacter* target, float x, float z) {
        GroupCharacter* c = At<GroupCharacter>(x, z, false);
        Pursue(c, target);
        c->groupReady = 1;
        PlacementRecord* p = Place(c, 2, 1);
        p->wanderArcMin = 1.0f;
        p->wanderArcMax = 2.0f;
        p->wanderPeriodMin = 3.0f;
        p->wanderPeriodMax = 6.0f;
        ActorSettings::Set(c, {{3, 2.0f, 6.0f}, {3, 2.0f, 6.0f}});
        c->goalLocation = LocationRef::FromPoint(target->transform.position);
        return c;
    }
};

TEST_F(SolverTest, AGoalWithoutARegionFailsWithTheContextAsBuilt) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* c = Wanderer(target, 10, 4);
    c->goalLocation = NavLocation{};
    CharacterMoveContext context = Build(c);
    EXPECT_FALSE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_EQ(context.resultPoint, kOriginPoint);
    EXPECT_EQ(context.speedClass, 1);
    EXPECT_EQ(context.resultLocation.position, kNoPosition);
}

TEST_F(SolverTest, AnInvalidInteractionRecordIsUsedAtItsLocationWithoutARay) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* c = Wanderer(target, 10, 4);
    const_cast<PlacementRecord*>(Character::GetIndexedRecord(c))->wanderPeriodMin = 0.0f;  // no wander
    CharacterMoveContext context = Build(c);
    context.hasInteraction = 1;
    context.interactionLocation = LocationRef::FromPoint({3, 0, 3, 1});
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_EQ(context.resultLocation.position, (Vec4{3, 0, 3, 1}));
}

TEST_F(SolverTest, OutsideItsBandAPendingWanderIsCancelledAndNoneIsDrawn) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* c = Wanderer(target, 10, 4);
    c->trackedDistance = 15.0f;  // beyond the far edge
    PlacementState* state = PlacementTable::GetState(c->indexedRecordIndex);
    state->wanderTime = Now(c) + 1.0f;
    CharacterMoveContext context = Build(c);
    SeedRandom(11);
    const uint32_t firstDraw = RandomUInt();
    SeedRandom(11);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_EQ(state->wanderTime, -1.0f);
    EXPECT_EQ(RandomUInt(), firstDraw) << "nothing was drawn";
    EXPECT_NEAR(std::sqrt(DistanceSquared3(context.resultPoint, target->transform.position)), 4.0f, 1.0e-3f)
        << "the middle of the band straight back from the target";
}

TEST_F(SolverTest, AWanderRadiusOfOneOrLessDrawsTheTimeButChoosesNoPoint) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* c = Wanderer(target, 10, 4);
    ActorSettings::Set(c, {{3, 0.0f, 1.0f}, {3, 0.0f, 1.0f}});  // the middle is half a metre out
    c->trackedDistance = 5.0f;
    CharacterMoveContext context = Build(c);
    SeedRandom(3);
    const float period = RandomRange(3.0f, 6.0f);
    const uint32_t next = RandomUInt();
    SeedRandom(3);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    PlacementState* state = PlacementTable::GetState(c->indexedRecordIndex);
    EXPECT_NEAR(state->wanderTime, Now(c) + period, 1.0e-3f);
    EXPECT_EQ(RandomUInt(), next) << "one draw: the period";
    EXPECT_NEAR(std::sqrt(DistanceSquared3(context.resultPoint, target->transform.position)), 0.5f, 1.0e-3f);
}

TEST_F(SolverTest, InsideItsBandTheWanderDrawsThePeriodTheArcAndASideAndMovesOnTheCircle) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* c = Wanderer(target, 10, 6);
    c->trackedDistance = 4.0f;
    CharacterMoveContext context = Build(c);
    SeedRandom(5);
    RandomRange(3.0f, 6.0f);
    RandomRange(1.0f, 2.0f);
    RandomUInt();
    const uint32_t fourth = RandomUInt();
    SeedRandom(5);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_EQ(RandomUInt(), fourth) << "three draws: the period, the arc and the side";
    PlacementState* state = PlacementTable::GetState(c->indexedRecordIndex);
    EXPECT_NE(state->wanderAngle, 0.0f);
    EXPECT_NEAR(std::sqrt(DistanceSquared3(context.resultPoint, target->transform.position)), 4.0f, 1.0e-3f)
        << "on the band's middle circle";
}

TEST_F(SolverTest, APointBehindTheCharacterOnAFixedBandIsReplacedByWhereItStands) {
    GroupCharacter* tracked = Target(10, 18);
    GroupCharacter* c = At<GroupCharacter>(10, 10);
    Pursue(c, tracked);
    Place(c, 1);
    ActorSettings::Set(c, {{3, 1.0f, 2.0f}, {3, 1.0f, 2.0f}});
    c->goalLocation = LocationRef::FromPoint({10, 0, 11, 1});
    CharacterMoveContext context = Build(c);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_EQ(context.offsetValid, 0);
    EXPECT_EQ(context.resultPoint, c->transform.position);
    EXPECT_EQ(context.resultDistance, 0.0f);
}

}  // namespace
