/*
 * Checks the steps that decide where a pursuing character goes and how fast, first one at a time
 * and then through the whole solve. The fixtures build on each other: the base one places
 * characters and registers placement records, one prepares a character ready to hurry, and one
 * prepares characters for the solver. A typical test arranges the character, its settings and its
 * goal, builds a context from them, runs a step on that context and reads the answer from the
 * context's fields. Placement records, placement states, the random sequence, the view and the
 * obstacles live outside the context, so a test can change them after the build. The order of
 * calls matters most around the random generator, where tests reseed immediately before solving.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "character/variants/character_variants.h"
#include "engine/actors/actor_entity.h"
#include "engine/actors/held_item.h"
#include "engine/core/random.h"
#include "engine/render/view_service.h"
#include "engine/world/placement_table.h"
#include "engine/world/vector_math.h"
#include "knowledge/actor_coordinator.h"
#include "world/tracker/move_context.h"
#include "world/tracker/move_solver.h"
#include "world/tracker/tests/group_fixture.h"
#include "world/tracker/tracker_queries.h"

namespace {

// Differs from its base in one answer, so the speed choice can be compared for two characters that
// both lack a placement.
class FixedApproachCharacter : public GroupCharacter {
public:
    bool UsesFixedApproach() const override { return true; }
};

// Base for the step tests. The generator is seeded in SetUp so that a test that does not seed for
// itself still sees the same draws on each run.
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
        // The table hands back an index, which the character keeps as its link to the record. The
        // const is cast away so that a test can edit the registered record in place; the context
        // points at that same record, not at a copy.
        c->indexedRecordIndex = PlacementTable::AddRecord(placement);
        return const_cast<PlacementRecord*>(PlacementTable::GetRecord(c->indexedRecordIndex));
    }
    // Settle has to run before the context is filled. A built context starts with speed class 1,
    // its result point at the origin and no result location, so a test that calls a later step
    // directly supplies the result itself.
    CharacterMoveContext Build(GroupCharacter* c) {
        Settle();
        CharacterMoveContext context;
        CharacterMoveContext::Build(&context, c);
        return context;
    }
    // Game time is fixed point with 32 fractional bits, so dividing by 2^32 gives seconds:
    // GameTime{10} << 32 becomes 10.0. The division is done in double because a float could not
    // hold the large tick count precisely. Wander times are stored in these float seconds.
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
    // The expected number differs from the 508 of the tracked case below, so it shows which kind
    // of request was made as well as that it is inactive.
    EXPECT_EQ(context.trackRequest.sourceLine, 527u);
    EXPECT_EQ(context.trackRequest.value, -1.0f);
    EXPECT_EQ(context.speedClass, 1);
    EXPECT_EQ(context.resultPoint, kOriginPoint);
    ChooseSpeedClass(tracker_.get(), &context);
    EXPECT_EQ(context.speedClass, 2) << "far from everything: style 0";

    // Also without a placement, so what sets the expected class apart is the fixed approach.
    FixedApproachCharacter* fixed = At<FixedApproachCharacter>(6, 4);
    CharacterMoveContext fixedContext = Build(fixed);
    ChooseSpeedClass(tracker_.get(), &fixedContext);
    EXPECT_EQ(fixedContext.speedClass, 1) << "a fixed approach keeps style 2";
}

// With the character at z 4, the goal at z 8 and the target at z 10, the vector to the goal keeps
// its length of 4 while the one to the target is scaled to 1. Both are differences of points, so
// their w is 0.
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

    // The window excludes its far end: a stamp exactly one window old is refused, and one tick
    // younger, 2^-32 of a second, is accepted. Changing the comparison to include equality would
    // break the first expectation.
    c->holdPointTime = now - kHoldPointWindow;
    CharacterMoveContext context = Build(c);
    EXPECT_FALSE(TryHoldPoint(tracker_.get(), &context));
    c->holdPointTime = now - kHoldPointWindow + 1;
    context = Build(c);
    ASSERT_TRUE(TryHoldPoint(tracker_.get(), &context));
    EXPECT_EQ(context.resultPoint, (Vec4{8, 0, 6, 1}));
    EXPECT_EQ(context.speedClass, 1);
    // From (10, 4) to (8, 6) is two metres on each axis, about 2.83 in all.
    EXPECT_NEAR(context.resultDistance, std::sqrt(4.0f + 4.0f), 1.0e-5f);

    // A current request's target near the hold point is taken instead.
    c->moveRequest.active = 1;
    // Half a metre from the hold point, which counts as near. The hold point is still fresh, so
    // the step succeeds as before and just its answer moves.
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
    // Gaits 0 and 2 pass straight through as the speed class. Gait 3 is the first one too large,
    // and 7 shows that larger values drop to 0 as well and are not clamped to 2.
    for (const Case& k : {Case{0, 0}, Case{2, 2}, Case{3, 0}, Case{7, 0}}) {
        c->pace.gait = k.gait;
        CharacterMoveContext context = Build(c);
        ChooseSpeedClass(tracker_.get(), &context);
        EXPECT_EQ(context.speedClass, k.speedClass) << k.gait;
    }
}

// Holds a baseline in which the character hurries. The target, character and record are kept as
// members so that the tests can alter them after the context is built.
class HurryTest : public MoveStepsTest {
protected:
    // A character far outside its band after a target, its result well away from it.
    CharacterMoveContext Hurried() {
        target_ = Target(10, 16);
        c_ = Member(10, 4, target_);
        placement_ = Place(c_, 2);
        // Hurrying needs the target's state as well as distance; with this pointer null the
        // character gets no permission.
        target_->attachedState = StateOf(target_);
        // Set by hand and unrelated to the real gap of 12 metres, so that the character counts as
        // far outside its band wherever it stands.
        c_->trackedDistance = 50.0f;
        CharacterMoveContext context = Build(c_);
        // Filled in after the build, which leaves the result location empty. The point is four
        // metres ahead of the character at z 4.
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

    // The hold key and the band mode are edited in the registered record, so the same context sees
    // the change without being built again.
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
    // A new context has no result location, so the baseline's has to be put back before the step
    // runs.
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
    // A metre and a half from the character, still far enough for it to hurry, with room beyond
    // the result for the post placed later.
    context.resultLocation = LocationRef::FromPoint({10, 0, 5.5f, 1});
    context.resultPoint = context.resultLocation.position;
    FinishResult(&context);
    // Both flags are set by hand after FinishResult, which would otherwise decide them, so that
    // the speed choice starts from a clear way in both directions.
    context.goalClear = 1;
    context.resultClear = 1;
    ChooseSpeedClass(tracker_.get(), &context);
    // Nothing in this test calls UpdateHurry, so the flag shows that the speed choice brings it up
    // to date by itself.
    ASSERT_EQ(context.hurry, 1);
    EXPECT_EQ(context.speedClass, 1) << "open ground";

    Post({10, 0, 6.5f, 1}, 0.3f);  // in the way of the ray from the result along the way there
    // The same context is used again, so the drop from 1 to 0 shows that the obstacle is looked
    // for at the time of the call. The post's near side is 0.7 metres beyond the result.
    ChooseSpeedClass(tracker_.get(), &context);
    EXPECT_EQ(context.speedClass, 0);
}

// Runs the complete solve. The two helpers differ mainly in whether a wander can happen: one sets
// arcs and periods, the other leaves them at zero, which turns wandering off.
class SolverTest : public MoveStepsTest {
protected:
    // A wandering placement (band mode 2, arcs and periods set) for a character without an
    // agent, so that its result never passes the navigation test.
    GroupCharacter* Wanderer(GroupCharacter* target, float x, float z) {
        GroupCharacter* c = At<GroupCharacter>(x, z, false);
        Pursue(c, target);
        c->groupReady = 1;
        PlacementRecord* p = Place(c, 2, 1);
        // The arc is a length along the band's middle circle and the period is in seconds. The
        // tests that replay the random draws repeat these four limits, so a change here must be
        // made there too.
        p->wanderArcMin = 1.0f;
        p->wanderArcMax = 2.0f;
        p->wanderPeriodMin = 3.0f;
        p->wanderPeriodMax = 6.0f;
        // Both bands run from 2 to 6 metres, so the middle is 4 whichever one is used. Many
        // expected points below are therefore four metres from the goal.
        ActorSettings::Set(c, {{3, 2.0f, 6.0f}, {3, 2.0f, 6.0f}});
        c->goalLocation = LocationRef::FromPoint(target->transform.position);
        return c;
    }
    // A character after the target with a placement of band mode 2 (two to six metres) and the
    // target's place as its goal.
    GroupCharacter* Approacher(GroupCharacter* target, float x, float z) {
        GroupCharacter* c = At<GroupCharacter>(x, z);
        Pursue(c, target);
        Place(c, 2);
        ActorSettings::Set(c, {{3, 2.0f, 6.0f}, {3, 2.0f, 6.0f}});
        c->goalLocation = LocationRef::FromPoint(target->transform.position);
        return c;
    }
};

TEST_F(SolverTest, AGoalWithoutARegionFailsWithTheContextAsBuilt) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* c = Wanderer(target, 10, 4);
    // An empty location carries no region. The solve must give up before writing any result, which
    // is why the expectations below are the values left by the build.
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
    // The interaction is written straight into the context after the build. Its location must come
    // back unchanged, although it is not on the character's band around the target.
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
    // One second ahead, so the wander is pending and not yet due. Cancelling it resets the time to
    // -1.
    state->wanderTime = Now(c) + 1.0f;
    CharacterMoveContext context = Build(c);
    // How the tests detect a draw: note the first number after a seed, seed again, solve, and draw
    // once more. Getting the same number means that the solve took none.
    SeedRandom(11);
    const uint32_t firstDraw = RandomUInt();
    SeedRandom(11);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_EQ(state->wanderTime, -1.0f);
    EXPECT_EQ(RandomUInt(), firstDraw) << "nothing was drawn";
    // The character stands straight back from the target at z 4, so four metres from z 10 puts the
    // result at z 6.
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
    // Replays the one draw expected of the solve, with the same limits, to learn the period in
    // advance. The number after it then proves that no arc or side was drawn.
    const float period = RandomRange(3.0f, 6.0f);
    const uint32_t next = RandomUInt();
    SeedRandom(3);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    PlacementState* state = PlacementTable::GetState(c->indexedRecordIndex);
    // The stored time is absolute: the current second plus the drawn period, not the period alone.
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
    // These three calls stand in for the solver's own draws, in its order, and their results are
    // thrown away. Adding, removing or reordering a draw in the wander breaks this test and the
    // one that predicts the side.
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
    // The goal is just one metre ahead, less than the band's middle of 1.5. A point held that far
    // back from the goal would fall at z 9.5, behind the character at z 10.
    c->goalLocation = LocationRef::FromPoint({10, 0, 11, 1});
    CharacterMoveContext context = Build(c);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_EQ(context.offsetValid, 0);
    EXPECT_EQ(context.resultPoint, c->transform.position);
    // The result is the character's own position, so the distance is exactly zero and needs no
    // tolerance.
    EXPECT_EQ(context.resultDistance, 0.0f);
}

// Seen from the target at (10, 4), the character at (10, 10) lies along +z, so the result is
// expected at the goal plus r along z. The second band's middle gives r = 3 and the first band's
// gives (6 + 10) / 2 = 8, which puts the result at z 13 or z 18.
TEST_F(SolverTest, TheFirstBandBlendsInOnlyForACharacterThatAsksForItComingRoundTheGoal) {
    GroupCharacter* target = Target(10, 4);
    struct Case {
        const char* what;
        uint8_t moveFlags;
        Vec4 goal;
        DistanceBand first;
        float r;  // the distance from the goal
    };
    // With the goal off to the side, the approach straight back from the target meets the line
    // from the goal at a right angle: the blend takes the first band's middle whole.
    const Case cases[] = {
        {"not asked for", 0, {4, 0, 10, 1}, {3, 6.0f, 10.0f}, 3.0f},
        {"asked for, round the goal", 0x08, {4, 0, 10, 1}, {3, 6.0f, 10.0f}, 8.0f},
        {"a first band nearer than the second", 0x08, {4, 0, 10, 1}, {3, 0.5f, 1.5f}, 3.0f},
        {"standing on the goal: no way round it", 0x08, {10, 0, 10, 1}, {3, 6.0f, 10.0f}, 3.0f},
    };
    for (const Case& k : cases) {
        GroupCharacter* c = At<GroupCharacter>(10, 10);
        Pursue(c, target);
        Place(c, 3);
        ActorSettings::Set(c, {k.first, {3, 2.0f, 4.0f}});  // the second band's middle is 3
        c->goalLocation = LocationRef::FromPoint(k.goal);
        c->trackedDistance = 3.0f + BandMargin;
        c->moveFlags = k.moveFlags;
        CharacterMoveContext context = Build(c);
        ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context)) << k.what;
        EXPECT_NEAR(context.resultPoint.x, k.goal.x, 1.0e-3f) << k.what;
        EXPECT_NEAR(context.resultPoint.z, k.goal.z + k.r, 1.0e-3f) << k.what;
    }
}

TEST_F(SolverTest, TheSectorItsGroupAssignedGivesTheApproachDirection) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* c = Approacher(target, 10, 4);
    CharacterMoveContext context = Build(c);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_NEAR(Distance3(context.resultPoint, Vec4{10, 0, 6, 1}), 0.0f, 1.0e-3f) << "straight back";
    EXPECT_EQ(context.offsetValid, 1);

    // Built by hand in place of a result from the group's own evaluation. The first solve above
    // ran without one and came straight back from the target, which gives the comparison.
    TargetGroupResult group;
    group.valid = 1;
    group.target = target->GetHandle();
    group.memberCount = 1;
    constexpr int32_t kSector = 4;
    for (int32_t k = 0; k < TargetGroupResult::kSectorCount; ++k) {
        RotateAboutAxis(&group.sectors[k].direction, SectorReferenceAxis, Vec4{0, 1, 0, 0}, k * SectorAngle);
        // A direction needs w 0, so that adding a multiple of it to the target's position leaves
        // that point's w at 1.
        group.sectors[k].direction.w = 0.0f;
        // Each sector gets more clearance than the four metres used, so the assignment alone
        // decides the direction.
        group.sectors[k].clearance = 8.0f;
    }
    group.assignments[0].member = c->GetHandle();
    group.assignments[0].sector = kSector;
    ResultRing<TargetGroupResult>::Push(&tracker_->groupResults, group);
    // The context is built again after the group result is pushed, so that the solve works with
    // the new assignment.
    context = Build(c);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    const Vec4 expected = target->transform.position + group.sectors[kSector].direction * 4.0f;
    EXPECT_NEAR(Distance3(context.resultPoint, expected), 0.0f, 1.0e-3f) << "along its sector";
}

TEST_F(SolverTest, AnEndTooNearTheGoalMovesToTheFallbackGoalOrFailsWithoutOne) {
    GroupCharacter* target = Target(10, 10);
    // The post's near side is 0.8 metres from the goal at z 10, so the way back towards the
    // character ends far short of the band's four metres.
    Post({10, 0, 9, 1}, 0.2f);  // the way back from the goal is blocked at once
    struct Case {
        const char* what;
        NavLocation fallback;
        bool solved;
    };
    const Case cases[] = {
        {"a fallback on the floor", LocationRef::FromPoint({4, 0, 16, 1}), true},
        {"no fallback", NavLocation{}, false},
    };
    for (const Case& k : cases) {
        GroupCharacter* c = Approacher(target, 10, 4);
        c->fallbackGoalLocation = k.fallback;
        CharacterMoveContext context = Build(c);
        EXPECT_EQ(SolveMovePosition(tracker_.get(), &context), k.solved) << k.what;
        if (!k.solved) {
            // Failure here is not the same as an early exit with the context untouched: the goal's
            // region has been cleared, so a caller cannot go on using the old goal.
            EXPECT_EQ(context.goalRegion, nullptr) << k.what;
            continue;
        }
        EXPECT_EQ(context.goalPoint, k.fallback.position) << k.what;
        // The direction back is still -z, as it was from the first goal, so four metres from (4,
        // 16) gives (4, 12).
        EXPECT_NEAR(Distance3(context.resultPoint, Vec4{4, 0, 12, 1}), 0.0f, 1.0e-3f)
            << k.what << ": the same way back, from the fallback";
    }
}

TEST_F(SolverTest, InsideItsBandWithAWanderPendingTheCharacterKeepsToItsWanderAngle) {
    GroupCharacter* target = Target(10, 10);
    // The band's edges do not belong to it: 4 is inside, while exactly 2 and exactly 6 count as
    // outside.
    for (float tracked : {4.0f, 2.0f, 6.0f}) {
        GroupCharacter* c = Wanderer(target, 10, 6);
        c->trackedDistance = tracked;  // the band runs from 2 to 6
        PlacementState* state = PlacementTable::GetState(c->indexedRecordIndex);
        state->wanderAngle = 0.5f;
        CharacterMoveContext context = Build(c);
        state->wanderTime = Now(c) + 10.0f;  // not due: nothing drawn
        SeedRandom(2);
        const uint32_t first = RandomUInt();
        SeedRandom(2);
        ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context)) << tracked;
        EXPECT_EQ(RandomUInt(), first) << tracked;
        if (tracked != 4.0f) {
            EXPECT_EQ(context.inBand, 0) << tracked << ": on the band's edge";
            continue;
        }
        EXPECT_EQ(context.inBand, 1);
        // The angle is in radians from +x towards +z about the goal. At 0.5 and four metres the
        // point is about (13.51, 11.92).
        const Vec4 expected = target->transform.position + Vec4{std::cos(0.5f), 0, std::sin(0.5f), 0} * 4.0f;
        EXPECT_NEAR(Distance3(context.resultPoint, expected), 0.0f, 1.0e-3f);
    }
}

TEST_F(SolverTest, AVetoedOrLatelyBlockedCharacterDrawsNoWander) {
    GroupCharacter* target = Target(10, 10);
    EntityClock clock{};
    // A clock fixed at exactly 1000 seconds makes the boundary cases exact, which a running clock
    // could not promise.
    clock.now = GameTime{1000} << 32;
    struct Case {
        const char* what;
        uint8_t veto;
        GameTime blockedAgo;  // -1: never blocked
        bool draws;
    };
    const Case cases[] = {
        {"free", 0, -1, true},
        {"vetoed inside its band", 1, -1, false},
        {"blocked ten seconds ago", 0, GameTime{10} << 32, false},
        {"blocked exactly 150 seconds ago", 0, kWanderBlockWindow, true},
    };
    // Zero is long past. The last entry equals the current second, so that case also shows that a
    // wander is due at its time and not just after it.
    const float dueAt[] = {0.0f, 0.0f, 0.0f, 1000.0f};  // the last one due this very second
    for (int32_t i = 0; i < 4; ++i) {
        const Case& k = cases[i];
        GroupCharacter* c = Wanderer(target, 10, 6);
        c->clock = &clock;
        c->trackedDistance = 4.0f;
        c->pace.wanderVeto = k.veto;
        c->wanderBlockTime = k.blockedAgo < 0 ? kNeverTime : clock.now - k.blockedAgo;
        CharacterMoveContext context = Build(c);
        PlacementTable::GetState(c->indexedRecordIndex)->wanderTime = dueAt[i];
        SeedRandom(4);
        const uint32_t first = RandomUInt();
        SeedRandom(4);
        ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context)) << k.what;
        EXPECT_EQ(RandomUInt() != first, k.draws) << k.what;
        // The clock is a local of this test, so the character drops its pointer before the clock
        // goes out of scope.
        c->clock = nullptr;
    }
}

TEST_F(SolverTest, TheWanderTurnsToTheSideItsCoinGivesUnlessTheViewSeesTheOtherBetter) {
    GroupCharacter* target = Target(10, 10);
    // The draws the wander makes: its period, its arc and its side.
    SeedRandom(5);
    RandomRange(3.0f, 6.0f);
    const float arc = RandomRange(1.0f, 2.0f);
    const float sign = (RandomUInt() & 1u) != 0 ? 1.0f : -1.0f;
    // The character is four metres from the goal along -z, so the heading is -pi/2.
    const float heading = std::atan2(-4.0f, 0.0f);  // straight back from the goal
    // Arc length divided by the radius of 4 gives the turn in radians: an arc of 1.5 metres turns
    // 0.375. The two candidates lie equally far either side of the heading.
    const float coinSide = heading + sign * arc / 4.0f;
    const float otherSide = heading - sign * arc / 4.0f;
    auto around = [&](float angle) { return Vec4{std::cos(angle), 0, std::sin(angle), 0}; };
    const Vec4 goal = target->transform.position;
    const Vec4 coinPoint = goal + around(coinSide) * 4.0f;
    const Vec4 otherPoint = goal + around(otherSide) * 4.0f;
    struct Case {
        const char* what;
        ViewFrame view;
        float angle;
    };
    const Vec4 across = otherPoint - coinPoint;
    const Case cases[] = {
        {"the view looks over the goal to the coin's side",
         {goal - around(coinSide) * 30.0f, around(coinSide)},
         coinSide},
        {"the view stands between the two, facing the other side",
         {coinPoint + across * 0.5f, across * (1.0f / std::sqrt(Dot3(across, across)))},
         otherSide},
    };
    for (const Case& k : cases) {
        GroupCharacter* c = Wanderer(target, 10, 6);
        c->trackedDistance = 4.0f;
        CharacterMoveContext context = Build(c);
        ViewService::SetViewFrame(ViewService::Get(), k.view);
        SeedRandom(5);
        ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context)) << k.what;
        EXPECT_NEAR(PlacementTable::GetState(c->indexedRecordIndex)->wanderAngle, k.angle, 1.0e-4f) << k.what;
        EXPECT_NEAR(Distance3(context.resultPoint, goal + around(k.angle) * 4.0f), 0.0f, 1.0e-3f) << k.what;
    }
}

TEST_F(SolverTest, TheFinishTestsTheWayBackToTheCharacterAndAheadOnItsOwnRegion) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* c = Approacher(target, 10, 2);
    CharacterMoveContext context = Build(c);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_EQ(context.goalClear, 1) << "open ground";
    EXPECT_EQ(context.resultClear, 1);

    // The result is at z 6 and the character at z 2, so a post at z 5 blocks the way back from the
    // goal and the way on from the result alike.
    Post({10, 0, 5, 1}, 0.3f);  // between the result and the character
    context = Build(c);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_EQ(context.goalClear, 0);
    EXPECT_EQ(context.resultClear, 0);

    SpatialScene::Clear();
    context = Build(c);
    // Set to 1 beforehand so that the 0 afterwards must have been written by the solve. The post
    // has been removed, so the missing probe region is the cause and not an obstacle.
    context.resultClear = 1;
    context.probeRegion = nullptr;
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_EQ(context.resultClear, 0) << "nothing to test ahead on";
}

TEST_F(SolverTest, AWanderExcludedCarrierKeepsNoWanderUnlessItsMovesAskForOne) {
    GroupCharacter* target = Target(10, 10);
    for (uint8_t moveFlags : {uint8_t{0}, uint8_t{0x08}}) {
        GroupCharacter* c = Wanderer(target, 10, 6);
        // The type record is copied so that the extra membership does not reach the original. The
        // fixture's list owns the copy through a pointer, so its address stays valid as the list
        // grows.
        records_.push_back(std::make_unique<TypeRecord>(*c->typeRecord));
        const uint32_t bit = CharacterVariantB::Descriptor()->record.bitIndex;
        // Membership is a bit set in 64-bit words: bit 70, for example, is bit 6 of word 1. The
        // shifted one must itself be 64 bits wide, or high bits would be lost.
        records_.back()->membership[bit / 64] |= uint64_t{1} << (bit % 64);
        c->typeRecord = records_.back().get();
        c->moveFlags = moveFlags;
        c->trackedDistance = 4.0f;
        CharacterMoveContext context = Build(c);
        PlacementState* state = PlacementTable::GetState(c->indexedRecordIndex);
        state->wanderTime = Now(c) + 10.0f;
        ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context)) << int(moveFlags);
        EXPECT_EQ(context.inBand, moveFlags != 0 ? 1 : 0) << int(moveFlags);
        // Without the flag the pending wander is cancelled, not merely ignored; with it the time
        // is left as it was.
        EXPECT_EQ(state->wanderTime, moveFlags != 0 ? Now(c) + 10.0f : -1.0f) << int(moveFlags);
    }
}

TEST_F(SolverTest, ARegionOnATurnedBodyGivesTheSamePlaceAsOneInTheWorldsFrame) {
    // The floor's region again, held by a body turned half round and moved to the far corner:
    // its box in the body's frame covers the same ground.
    static const NavRegionBody body{Transform{{kFloor, 0, kFloor, 1}, Quat{0, 1, 0, 0}}};
    NavRegions::Reset();
    region_ = NavRegions::Add({{0, -1, 0, 0}, {kFloor, 1, kFloor, 0}, &body, NavRegions::kAllObjects});
    GroupCharacter* target = Target(8, 10);  // off the body's turning point
    GroupCharacter* c = Approacher(target, 11, 6);
    CharacterMoveContext context = Build(c);
    ASSERT_EQ(context.goalRegion, region_);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    // The offset is (3, -4), five metres long, so the unit direction is (0.6, -0.8) and four
    // metres along it from (8, 10) is (10.4, 6.8). A slanted direction shows up a mistake in
    // converting between the two frames.
    const Vec4 back = UnitOrZero(c->transform.position - target->transform.position);
    EXPECT_NEAR(Distance3(context.resultPoint, target->transform.position + back * 4.0f), 0.0f, 1.0e-3f);
    EXPECT_EQ(context.goalClear, 1);

    // Exactly halfway between (8, 10) and (11, 6), so it blocks the way only if the test is made
    // along the right line in the world.
    Post({9.5f, 0, 8, 1}, 0.3f);  // on the way back from the goal to the character
    context = Build(c);
    ASSERT_TRUE(SolveMovePosition(tracker_.get(), &context));
    EXPECT_EQ(context.goalClear, 0);
}

}  // namespace
