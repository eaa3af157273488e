/*
 * Follows a character's travel component from request to result, together with the link that ties
 * it to a support object and a remap helper. A request waits as pending until Tick makes it
 * current and runs the state machine; UpdateTarget gives it a path, and StepStateB does the late
 * part of the frame. Tests that switch states themselves call Sync before reading the result.
 * Clock, settings and animation data are set by hand, and the owner moves only when a test writes
 * its transform. Tuning globals, filed clips and support objects are shared, so they are put back
 * after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component18.h"
#include "components/travel_link.h"
#include "components/travel_states.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/motion_record.h"
#include "engine/core/time.h"
#include "engine/interaction/support_object.h"
#include "engine/motion/motion_settings.h"
#include "engine/world/entity_state.h"

namespace {

using C18 = CharacterComponent18;

class TravelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The frame time is global, so the earlier value is kept here for TearDown.
        savedStep = GetFrameDeltaTime();
        SetFrameDeltaTime(1.0f / 30.0f);
        clock.elapsed = GameTime{1} << 27;  // a sixteenth of a second
        // The component measures its steps by the owner's clock, so a test writes clock.elapsed to
        // choose how long the next one is.
        character.clock = &clock;
        Entity::SetAnimationComponent(&character, &animation);
        Entity::SetMovementSettings(&character, &settings);
        // Support objects are kept outside the fixture, so they are reset on both sides of a test.
        SupportObject::Reset();
        component = C18::Create(&character);
        ASSERT_NE(component, nullptr);
    }
    void TearDown() override {
        // The component goes first, while the settings and the state of its owner are still
        // registered.
        delete component;
        // A test may have switched this on, and left on it would send the starts of later tests to
        // a support object.
        TravelTuning::gUseSupportTravel = false;
        SupportObject::Reset();
        Entity::SetMovementSettings(&character, nullptr);
        Entity::ForgetState(&character);
        SetFrameDeltaTime(savedStep);
    }
    // One frame of the component: Tick takes up a pending request and runs the state, then
    // StepStateB does what comes late, such as the support arrival. Tests that need to see the
    // effect of one half call it alone.
    void Frame() {
        C18::Tick(component);
        C18::StepStateB(component);
    }
    // A produced path through the points (assigned: a copy-built path starts unproduced).
    static const PathObject& Path(std::initializer_list<Vec4> points) {
        // One static object serves every call, so the reference shows these points only until the
        // next call; callers copy it or pass it on at once. It is emptied first so that nothing of
        // an earlier path stays behind.
        static PathObject path;
        path = PathObject{};
        for (const Vec4& p : points) path.points[path.count++] = p;
        path.flags = PathObject::kProducedFlag;
        return path;
    }
    // A path request along the points, made current by one frame.
    void TravelAlong(std::initializer_list<Vec4> points, float radius = 0.0f) {
        // The request has to come before its path. With a request pending UpdateTarget serves that
        // one, and with none it would change the travel already under way.
        TravelTarget target;
        target.radius = radius;
        C18::RequestPathTravel(component, target);
        C18::UpdateTarget(component, Path(points), TravelFacingBlock{});
        Frame();
    }
    uint64_t State() const { return C18::CurrentStateId(component); }

    float savedStep = 0.0f;
    EntityClock clock{};
    Character character;
    AnimationComponent animation{};
    MovementSettings settings{};
    C18* component = nullptr;
};

TEST_F(TravelTest, PathRequestsKeepIdMinusOneAndDirectOnesTakeTheCounterBeforeItsIncrement) {
    // Emptied so that the 1 belongs to the extra component alone; the fixture's own was attached
    // before this.
    TravelCounts::Reset();
    C18* counted = C18::Create(&character);
    EXPECT_EQ(TravelCounts::Attached(), 1u);
    delete counted;
    C18::RequestPathTravel(component, TravelTarget{});
    EXPECT_EQ(component->pendingRequest.id, -1);
    EXPECT_EQ(component->pendingRequest.mode, TravelRequest::kModePath);
    EXPECT_EQ(component->pendingRequest.status, TravelRequest::kStatusRequested);
    EXPECT_EQ(component->requestCounter, 1u);

    TravelDirect direct;
    direct.facingKind = 0;
    // The counter stands at 1, so this request gets id 1 and leaves 2 behind, which the next
    // direct request takes. The path request keeps -1 and has no number of its own.
    C18::RequestDirectTravel(component, direct);
    // The direct request replaced the pending path request.
    EXPECT_EQ(component->pendingRequest.mode, TravelRequest::kModeDirect);
    EXPECT_EQ(component->pendingRequest.id, 1);
    EXPECT_EQ(component->pendingRequest.directFacingKind, 0);
    EXPECT_EQ(component->requestCounter, 2u);
    C18::RequestDirectTravel(component, direct);
    EXPECT_EQ(component->pendingRequest.id, 2);
}

TEST_F(TravelTest, TheArrivalRadiusIsNeverBelowTheOwnersMinimumNorTheNearTestBelowOne) {
    // The stored radius is the larger of the one asked for and the owner's minimum: 0.5 becomes
    // 0.75 and 2.0 stays 2.0. A direct request keeps the raw value as well, so 0.25 is stored as a
    // radius of 0.75 and a directRadius of 0.25.
    settings.minimumRadius = 0.75f;
    TravelTarget target;
    target.radius = 0.5f;
    C18::RequestPathTravel(component, target);
    EXPECT_FLOAT_EQ(component->pendingRequest.radius, 0.75f);
    target.radius = 2.0f;
    C18::RequestPathTravel(component, target);
    EXPECT_FLOAT_EQ(component->pendingRequest.radius, 2.0f);
    TravelDirect direct;
    direct.radius = 0.25f;
    C18::RequestDirectTravel(component, direct);
    EXPECT_FLOAT_EQ(component->pendingRequest.radius, 0.75f);
    EXPECT_FLOAT_EQ(component->pendingRequest.directRadius, 0.25f);

    // A radius of 0.75 still counts the path's end as near within 1.0.
    component->currentRequest.radius = 0.75f;
    component->activePath.active = 1;
    component->activePath.path = Path({{0, 0, 0, 1}, {0, 0, 5, 1}});
    // The near test reads lastPoint and not the last of the path's points, which lies at 5. With
    // the owner at the origin, 0.95 is inside the floor of 1.0 and 1.05 is outside, until the
    // radius of 2.0 takes over.
    component->activePath.lastPoint = {0.0f, 0.0f, 0.95f, 1.0f};
    EXPECT_TRUE(C18::IsNearDestination(component));
    component->activePath.lastPoint = {0.0f, 0.0f, 1.05f, 1.0f};
    EXPECT_FALSE(C18::IsNearDestination(component));
    component->currentRequest.radius = 2.0f;
    EXPECT_TRUE(C18::IsNearDestination(component));
}

TEST_F(TravelTest, TheHeadingTurnsBySlerpAndLandsOnTheDesiredDirectionWhenTheStepIsLong) {
    // GameTime has 1 << 32 to the second, so the share turned in a step is 6 times the seconds: 60
    // for ten seconds, cut to 1, then 0.5 and 0.25. For opposite directions a share of 0.25 blends
    // to 0.75 - 0.25 = 0.5 along the old heading, which is brought back to length 1; at 0.5 the
    // halves cancel.
    struct Case {
        Vec4 heading;
        Vec4 desired;
        GameTime step;
        Vec4 expected;
    };
    // Half of a quarter turn is 45 degrees, whose sine and cosine are both the square root of one
    // half.
    const float half = std::sqrt(0.5f);
    const Case cases[] = {
        // rate x dt above 1: exactly the desired direction.
        {{0, 0, 1, 0}, {1, 0, 0, 0}, GameTime{10} << 32, {1, 0, 0, 0}},
        // Half a quarter turn: kTurnRate 6 a second over 1/12 s.
        {{0, 0, 1, 0}, {1, 0, 0, 0}, (GameTime{1} << 32) / 12, {half, 0, half, 0}},
        // Opposite directions lerp: a quarter of the way still points along the heading...
        {{0, 0, 1, 0}, {0, 0, -1, 0}, (GameTime{1} << 32) / 24, {0, 0, 1, 0}},
        // ...and half of the way gives nothing, so the desired direction is taken.
        {{0, 0, 1, 0}, {0, 0, -1, 0}, (GameTime{1} << 32) / 12, {0, 0, -1, 0}},
    };
    for (const Case& k : cases) {
        component->heading = k.heading;
        component->desiredDirection = k.desired;
        clock.elapsed = k.step;
        C18::UpdateHeading(component, false);
        EXPECT_NEAR(component->heading.x, k.expected.x, 1e-5f);
        EXPECT_EQ(component->heading.y, 0.0f);
        EXPECT_NEAR(component->heading.z, k.expected.z, 1e-5f);
    }
    component->heading = {0, 0, 1, 0};
    component->desiredDirection = {1, 0, 0, 0};
    // The clock still holds the step of 1/12 s, which would turn only half way. With true the
    // heading lands on the desired direction whatever the time.
    C18::UpdateHeading(component, true);
    EXPECT_EQ(component->heading.x, 1.0f);
}

TEST_F(TravelTest, ResetKeepsThePreviousRequestAndReturnsToInactive) {
    // Two travels are needed, as it is the second that moves the first into previousRequest.
    TravelAlong({{0, 0, 0, 1}, {0, 0, 4, 1}});
    TravelAlong({{0, 0, 0, 1}, {4, 0, 0, 1}});
    ASSERT_EQ(component->previousRequest.mode, TravelRequest::kModePath);
    ASSERT_EQ(component->previousRequest.status, TravelRequest::kStatusActive);
    C18::Reset(component);
    EXPECT_EQ(State(), TravelStates::kInactive.nameHash);
    EXPECT_EQ(component->currentRequest.mode, TravelRequest::kModeNone);
    EXPECT_EQ(component->currentRequest.id, -1);
    EXPECT_EQ(component->previousRequest.mode, TravelRequest::kModePath);
    EXPECT_EQ(component->previousRequest.status, TravelRequest::kStatusActive);
    EXPECT_FALSE(PathFollowState::IsReady(&component->activePath));
}

TEST_F(TravelTest, APathTravelStartsMovesAlongThePathAndSucceedsAtItsEnd) {
    TravelTarget target;
    C18::RequestPathTravel(component, target);
    C18::UpdateTarget(component, Path({{0, 0, 0, 1}, {0, 0, 2, 1}, {0, 0, 4, 1}}), TravelFacingBlock{});
    // Tick alone, so that the state checked is the one reached by taking up the request, before
    // StepStateB has run.
    C18::Tick(component);
    // The start action played out at once (the graph holds nothing), so the owner moves.
    EXPECT_EQ(State(), TravelStates::kPathMoving.nameHash);
    EXPECT_TRUE(C18::IsTravelling(component));
    EXPECT_FLOAT_EQ(component->desiredDirection.z, 1.0f);
    EXPECT_FALSE(C18::IsSucceeded(component));

    character.transform.position = {0.0f, 0.0f, 2.0f, 1.0f};
    Frame();
    EXPECT_EQ(State(), TravelStates::kPathMoving.nameHash) << "still two units from the end";
    // At 0.2 units from the end the owner has arrived, where 2 units were too many. The result is
    // set when the stop begins, so success can already be read in kStopping.
    character.transform.position = {0.0f, 0.0f, 3.8f, 1.0f};
    Frame();
    EXPECT_EQ(State(), TravelStates::kStopping.nameHash);
    EXPECT_TRUE(C18::IsSucceeded(component));
    EXPECT_FALSE(C18::IsTravelling(component));
}

TEST_F(TravelTest, AStopSeenInTheGraphMovesOnOnlyWithAReadyPath) {
    animation.graphBPresent = 1;
    animation.graphBState = C18::kStopAction;
    C18::DecideFromGraph(component);
    // DecideFromGraph leaves the switch with the runner, and Sync carries it out before the state
    // is read.
    StateRunner::Sync(&component->stateRunner);
    EXPECT_EQ(State(), TravelStates::kStopping.nameHash);

    // A path is ready when it is active, produced and has at least two points. With one in place
    // the same stop action leads on to moving.
    component->activePath.active = 1;
    component->activePath.path = Path({{0, 0, 0, 1}, {0, 0, 5, 1}});
    C18::DecideFromGraph(component);
    StateRunner::Sync(&component->stateRunner);
    EXPECT_EQ(State(), TravelStates::kPathMoving.nameHash);

    // In a start action the travel holds; elsewhere it stays as it is.
    animation.graphBState = C18::kStartAction;
    C18::DecideFromGraph(component);
    StateRunner::Sync(&component->stateRunner);
    EXPECT_EQ(State(), TravelStates::kHolding.nameHash);
}

TEST_F(TravelTest, WithSupportTravelEveryStartGoesToTheSupportObjectWhichEndsItWhenLost) {
    TravelTuning::gUseSupportTravel = true;
    TravelAlong({{0, 0, 0, 1}, {0, 0, 4, 1}});
    ASSERT_EQ(State(), TravelStates::kWithSupport.nameHash);
    // The object is found as a child of the owner by its kind. The link attached to it is what
    // leads from the object back to the travel.
    SupportObject* object = SupportObject::FindChildOfType(&character, C18::kSupportKind);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->attachedType, C18::kTravelLinkType);
    EXPECT_NE(dynamic_cast<TravelLink*>(SupportObject::GetLink(object)), nullptr);
    EXPECT_EQ(component->currentRequest.status, TravelRequest::kStatusActive);

    // The stop in a start action goes to the support object as well.
    C18::StopOrSupport(component);
    StateRunner::Sync(&component->stateRunner);
    EXPECT_EQ(State(), TravelStates::kWithSupport.nameHash);

    // Looked up again, as the second start into support travel need not have kept the object found
    // above.
    object = SupportObject::FindChildOfType(&character, C18::kSupportKind);
    ASSERT_NE(object, nullptr);
    // The next frame reads this report from the object, fails the travel and falls back to
    // holding.
    object->reportKind = 5;
    Frame();
    EXPECT_TRUE(C18::IsFailed(component));
    EXPECT_EQ(State(), TravelStates::kHolding.nameHash);
}

TEST_F(TravelTest, ADeferredSupportSpawnWaitsAndAReleasedObjectFailsTheTravel) {
    TravelTuning::gUseSupportTravel = true;
    // A deferred spawn gives no object yet, so the travel waits in a state of its own and is
    // neither active on an object nor failed.
    SupportObject::SetSpawnAnswer(SupportObject::kSpawnDeferred);
    TravelAlong({{0, 0, 0, 1}, {0, 0, 4, 1}});
    EXPECT_EQ(State(), TravelStates::kSupportWait.nameHash);
    SupportObject::SetSpawnAnswer(0);
    // The waiting state asks for the object again in this frame and now gets it, so no new request
    // is needed.
    Frame();
    ASSERT_EQ(State(), TravelStates::kWithSupport.nameHash);
    // The object is taken away from outside. The next frame finds it gone and fails the travel; it
    // does not go back to waiting for another one.
    SupportObject::Release(SupportObject::FindChildOfType(&character, C18::kSupportKind));
    Frame();
    EXPECT_TRUE(C18::IsFailed(component));
}

TEST_F(TravelTest, TheStateQueriesReadTheRunnerAndTheSecondGraph) {
    struct Case {
        const StateDescriptor* state;
        bool turningOrMoving;
        bool pathMoving;
    };
    // The table leaves out kWithSupport and kTransition, which other tests reach through the
    // component's own steps.
    const Case cases[] = {
        {&TravelStates::kInactive, false, false},   {&TravelStates::kHolding, false, false},
        {&TravelStates::kPathStart, true, false},   {&TravelStates::kPathMoving, true, true},
        {&TravelStates::kDirectStart, true, false}, {&TravelStates::kStopping, false, false},
        {&TravelStates::kFinalTurn, false, false},  {&TravelStates::kSupportWait, false, false},
    };
    for (const Case& k : cases) {
        const AnimClip* none = nullptr;
        // Each state is entered with a null clip as its parameters, so one that takes a clip on
        // entry is given none.
        StateRunner::SwitchTo(&component->stateRunner, k.state, &none, sizeof(none));
        StateRunner::Sync(&component->stateRunner);
        ASSERT_EQ(State(), k.state->nameHash) << k.state->name;
        EXPECT_EQ(C18::IsTurningOrMoving(component), k.turningOrMoving) << k.state->name;
        EXPECT_EQ(C18::IsPathMoving(component), k.pathMoving) << k.state->name;
        EXPECT_EQ(C18::IsInactive(component), k.state == &TravelStates::kInactive) << k.state->name;
    }
    animation.graphBPresent = 1;
    // Two ids count as a start action and one as the stop action; 0x1234 is none of them and must
    // get false from both queries.
    const uint64_t ids[] = {C18::kStartAction, C18::kOtherStartAction, C18::kStopAction, 0x1234};
    for (const uint64_t id : ids) {
        animation.graphBState = id;
        EXPECT_EQ(C18::IsInStartAction(component), id == C18::kStartAction || id == C18::kOtherStartAction);
        EXPECT_EQ(C18::IsInStopAction(component), id == C18::kStopAction);
    }
}

TEST_F(TravelTest, APathIsWithinReachOnlyWhenEveryPointIsOrTheTravelIsDirect) {
    EXPECT_FALSE(C18::IsPathWithinReach(component, 10.0f)) << "no path";
    component->activePath.active = 1;
    // The far point lies 2 units away on the ground and 5 up. A reach of 1.5 falls short by
    // itself, so the request's radius of 1 has to count as well; with 0.5 the two together are
    // still too little.
    component->activePath.path = Path({{0, 0, 0, 1}, {0, 5, 2, 1}});
    component->currentRequest.radius = 1.0f;
    EXPECT_TRUE(C18::IsPathWithinReach(component, 1.5f)) << "height is left out";
    EXPECT_FALSE(C18::IsPathWithinReach(component, 0.5f));
    settings.minimumRadius = 2.5f;
    EXPECT_TRUE(C18::IsPathWithinReach(component, 0.5f)) << "never below the owner's minimum";
    // Lowered again so that the direct travel passes by its mode and not by the owner's minimum.
    settings.minimumRadius = 0.0f;
    component->currentRequest.mode = TravelRequest::kModeDirect;
    EXPECT_TRUE(C18::IsPathWithinReach(component, 0.0f));
    // The mode is still direct here, so a direct travel too needs a usable path before it counts
    // as within reach.
    component->activePath.path = Path({{0, 0, 0, 1}});
    EXPECT_FALSE(C18::IsPathWithinReach(component, 10.0f)) << "one point is no path";
}

TEST_F(TravelTest, TheFacingDirectionComesFromTheOverrideTheRequestTheHeadingOrTheOwner) {
    class OverridingCharacter : public Character {
    public:
        // Writes the direction only when it returns true, and does so only once has is set, so one
        // owner can show the answer with and without the override.
        bool GetFacingOverride(Vec4* out) const override {
            if (has == 0) return false;
            *out = {1, 0, 0, 0};
            return true;
        }
        uint8_t has = 0;
    };
    Vec4 out;
    // A direct travel faces its orientation: a half turn about the height axis faces -z.
    component->currentRequest.mode = TravelRequest::kModeDirect;
    // Read as a quaternion, (0, 1, 0, 0) is 180 degrees about y and turns the forward (0, 0, 1)
    // into (0, 0, -1).
    component->currentRequest.directPoint = {0, 1, 0, 0};
    C18::GetFacingDirection(component, &out);
    EXPECT_NEAR(out.z, -1.0f, 1e-5f);
    // A path travel on a far path faces the heading while moving, the owner's way otherwise.
    component->currentRequest.mode = TravelRequest::kModePath;
    component->currentRequest.pathTarget.facingKind = 2;
    component->activePath.active = 1;
    component->activePath.path = Path({{0, 0, 0, 1}, {0, 0, 20, 1}});
    // The heading points along x while the owner still faces z, so the component of out that comes
    // to 1 tells which source was used.
    component->heading = {1, 0, 0, 0};
    C18::GetFacingDirection(component, &out);
    EXPECT_NEAR(out.z, 1.0f, 1e-5f) << "standing: the owner's forward";
    StateRunner::SwitchTo(&component->stateRunner, &TravelStates::kPathMoving);
    StateRunner::Sync(&component->stateRunner);
    C18::GetFacingDirection(component, &out);
    EXPECT_NEAR(out.x, 1.0f, 1e-5f) << "moving: the heading";
    // The runner stays in kPathMoving; the stop action in the second graph is enough to take the
    // heading out of use.
    animation.graphBPresent = 1;
    animation.graphBState = C18::kStopAction;
    C18::GetFacingDirection(component, &out);
    EXPECT_NEAR(out.z, 1.0f, 1e-5f) << "in the stop action: the owner's forward";

    OverridingCharacter owner;
    owner.clock = &clock;
    C18* other = C18::Create(&owner);
    ASSERT_NE(other, nullptr);
    C18::GetFacingDirection(other, &out);
    EXPECT_NEAR(out.z, 1.0f, 1e-5f);
    // Nothing but this field changes between the two calls, so the move from z to x is the
    // override's doing.
    owner.has = 1;
    C18::GetFacingDirection(other, &out);
    EXPECT_EQ(out.x, 1.0f);
    // The component goes before its owner, and ForgetState then drops what is registered under an
    // address that ends with this test.
    delete other;
    Entity::ForgetState(&owner);
}

TEST_F(TravelTest, ATravelAlreadyThereAndFacingEndsAtOnceUnlessTheComponentIsInactive) {
    // From TravelInactive the request goes to the states even when the owner stands there.
    TravelAlong({{0, 0, -1, 1}, {0, 0, 0.5f, 1}});
    EXPECT_NE(State(), TravelStates::kHolding.nameHash);
    EXPECT_EQ(component->currentRequest.status, TravelRequest::kStatusActive);
    // Now under way: a new request that is already there and facing succeeds and holds.
    TravelAlong({{0, 0, -1, 1}, {0, 0, 0.5f, 1}});
    EXPECT_TRUE(C18::IsSucceeded(component));
    EXPECT_EQ(State(), TravelStates::kHolding.nameHash);
    EXPECT_FALSE(PathFollowState::IsReady(&component->activePath));
    // There but facing away: the travel goes on.
    character.transform.rotation = Quat{0, 1, 0, 0};
    // The component is holding now and not inactive, so the early end could apply again. The
    // owner's half turn is the one thing that prevents it.
    TravelAlong({{0, 0, -1, 1}, {0, 0, 0.5f, 1}});
    EXPECT_EQ(component->currentRequest.status, TravelRequest::kStatusActive);
    EXPECT_NE(State(), TravelStates::kHolding.nameHash);
}

TEST_F(TravelTest, ANewPathForTheSameRouteGoesStraightToTheActivePath) {
    TravelTarget target;
    target.pathId = 7;
    C18::RequestPathTravel(component, target);
    C18::UpdateTarget(component, Path({{0, 0, 0, 1}, {0, 0, 9, 1}}), TravelFacingBlock{});
    // Makes route 7 the current one; without this the next request would have nothing to match.
    Frame();
    ASSERT_FLOAT_EQ(component->activePath.lastPoint.z, 9.0f);
    C18::RequestPathTravel(component, target);
    C18::UpdateTarget(component, Path({{0, 0, 0, 1}, {0, 0, 6, 1}}), TravelFacingBlock{});
    EXPECT_FLOAT_EQ(component->activePath.lastPoint.z, 6.0f) << "same path id and facing kind";
    // The path went past the pending stage, so the next frame finds none waiting to replace the
    // active one.
    EXPECT_FALSE(PathFollowState::IsReady(&component->pendingPath));
    target.pathId = 8;
    C18::RequestPathTravel(component, target);
    C18::UpdateTarget(component, Path({{0, 0, 0, 1}, {0, 0, 3, 1}}), TravelFacingBlock{});
    EXPECT_FLOAT_EQ(component->activePath.lastPoint.z, 6.0f) << "another path waits as pending";
    EXPECT_FLOAT_EQ(component->pendingPath.lastPoint.z, 3.0f);
    // Without a pending request the path and the facing block go to the current request.
    Frame();
    TravelFacingBlock block;
    block.facingKind = 0;
    // The frame above took up the request for path 8. With none pending, UpdateTarget writes into
    // the travel under way, facing kind included.
    C18::UpdateTarget(component, Path({{0, 0, 0, 1}, {0, 0, 4, 1}}), block);
    EXPECT_FLOAT_EQ(component->activePath.lastPoint.z, 4.0f);
    EXPECT_EQ(component->currentRequest.pathTarget.facingKind, 0);
}

TEST_F(TravelTest, TheSpeedValueFollowsTheTurnWhileMovingAndStopHoldsWithoutPaths) {
    TravelAlong({{0, 0, 0, 1}, {0, 0, 2, 1}, {0, 0, 4, 1}});
    StateRunner::SwitchTo(&component->stateRunner, &TravelStates::kPathStart);
    StateRunner::Sync(&component->stateRunner);
    // Moving with the heading at right angles to the wanted direction: the low ends.
    component->heading = {1, 0, 0, 0};
    component->desiredDirection = {0, 0, 1, 0};
    // The dot product of (1, 0, 0) and (0, 0, 1) is 0, and there the factor is at its low end.
    EXPECT_FLOAT_EQ(C18::GetSpeedFactor(component), Travel::kSpeedFactorLow);
    // Ten seconds lets the smoothing reach its goal in a single Tick, so the parameter can be
    // compared with the goal itself.
    clock.elapsed = GameTime{10} << 32;
    C18::Tick(component);
    const AnimParameter* speed = AnimationComponent::FindParameter(&animation, Travel::kSpeedParameter);
    ASSERT_NE(speed, nullptr);
    EXPECT_FLOAT_EQ(speed->value, Travel::kSpeedDotFactor);

    // A stop after the travel's result holds (one under way would start again).
    component->currentRequest.status = TravelRequest::kStatusFailed;
    // Stop drops the path and empties the heading, so the factor is 1 again at once. The smoothed
    // parameter keeps its low value until later Ticks raise it.
    C18::Stop(component, false);
    EXPECT_EQ(State(), TravelStates::kHolding.nameHash);
    EXPECT_FALSE(PathFollowState::IsReady(&component->activePath));
    EXPECT_EQ(component->heading.x, 0.0f);
    EXPECT_FLOAT_EQ(C18::GetSpeedFactor(component), 1.0f);
    // Standing, the value climbs back towards 1 at the smoothing rate.
    clock.elapsed = (GameTime{1} << 32) / 60;
    C18::Tick(component);
    // One step of 1/60 s closes this share of the gap: the new value is the old one plus the share
    // of what was missing to 1. The pointer still leads to the same parameter, so it shows the new
    // value without another lookup.
    const float share = Travel::kSpeedSmoothRate / 60.0f;
    EXPECT_NEAR(speed->value, Travel::kSpeedDotFactor + (1.0f - Travel::kSpeedDotFactor) * share, 1e-4f);
    clock.elapsed = GameTime{10} << 32;
    C18::Tick(component);
    EXPECT_FLOAT_EQ(speed->value, 1.0f);
}

TEST_F(TravelTest, OnlyClipsThatMoveAndTurnWithinTheLimitFit) {
    AnimClip clip;
    clip.key = 0x5151;
    // The clip lasts one second and moves its root by 2, so a limit of 2.5 admits it and 1.5 does
    // not. A scale of 2 doubles the speed to 4, which is over 2.5.
    clip.duration = 1.0f;
    clip.tracks[0].name = C18::kRootTrack;
    clip.tracks[0].displacement = {0, 0, 2, 0};  // two units a second
    clip.trackCount = 1;
    EXPECT_FALSE(C18::ClipFits(0, &clip, 0.5f, 1.0f, -1.0f)) << "a negative limit fits nothing";
    // No clip means no motion, which fits even a limit of 0. The blocking count below depends on
    // this: a node whose clip is not on file must not block.
    EXPECT_TRUE(C18::ClipFits(0, nullptr, 0.5f, 1.0f, 0.0f));
    EXPECT_TRUE(C18::ClipFits(0, &clip, 0.5f, 1.0f, 2.5f));
    EXPECT_FALSE(C18::ClipFits(0, &clip, 0.5f, 1.0f, 1.5f));
    EXPECT_FALSE(C18::ClipFits(0, &clip, 0.5f, 2.0f, 2.5f)) << "the scale counts";
    // At the clip's end the window is cut to one side: still two units a second.
    EXPECT_FALSE(C18::ClipFits(0, &clip, 1.0f, 1.0f, 1.5f));
    clip.tracks[0].rotation = Quat{0, 0.7071068f, 0, 0.7071068f};  // a quarter turn over the clip
    // The turn limit is global, so it is saved first. Limits of 60 and 120 lie on either side of
    // the clip's 90 degrees a second, while its speed stays within 2.5 both times, so only the
    // turn decides.
    const float saved = Travel::gMaxTurnRate;
    Travel::gMaxTurnRate = 60.0f;
    EXPECT_FALSE(C18::ClipFits(0, &clip, 0.5f, 1.0f, 2.5f)) << "90 degrees a second is above the limit";
    Travel::gMaxTurnRate = 120.0f;
    EXPECT_TRUE(C18::ClipFits(0, &clip, 0.5f, 1.0f, 2.5f));
    Travel::gMaxTurnRate = saved;

    // The second graph's walking node blocks the support arrival while its clip does not fit.
    AnimClips::File(&clip);
    AnimState node{};
    node.nameHash = 0x77;
    node.clipKey = C18::kBlockingClip;
    node.normalisedTime = 0.5f;
    animation.graphBPresent = 1;
    animation.graphB.activeState = &node;
    EXPECT_EQ(C18::CountBlockingNodes(component, 0.0f), 0) << "no clip under that key: it fits";
    // Filed once more under the key the node names. At a limit of 0 its 2 units a second are too
    // fast and the node blocks; at 5.0 it does not. The clip still has its quarter turn, so that
    // second answer also needs the restored turn limit to admit 90 degrees a second.
    clip.key = C18::kBlockingClip;
    AnimClips::File(&clip);
    EXPECT_EQ(C18::CountBlockingNodes(component, 0.0f), 1);
    EXPECT_EQ(C18::CountBlockingNodes(component, 5.0f), 0);
    node.clipKey = 0x5151;
    EXPECT_EQ(C18::CountBlockingNodes(component, 0.0f), 0) << "another clip never blocks";
    animation.graphBPresent = 0;
    EXPECT_EQ(C18::CountBlockingNodes(component, 0.0f), 0);
    AnimClips::Reset();
}

TEST_F(TravelTest, TheTravelAlignmentLeadsAlongTheHeadingOnlyWhileMovingOnAPath) {
    AnimState node{};
    node.flags = 0;
    Transform out;
    component->heading = {1, 0, 0, 0};
    // The component is not yet moving on a path, so there is nothing to align to. The next two
    // refusals come with the right state, from a null node and from flag 0x8.
    EXPECT_FALSE(C18::GetTravelAlignment(component, &node, {0, 0, 0, 1}, &out));
    StateRunner::SwitchTo(&component->stateRunner, &TravelStates::kPathMoving);
    StateRunner::Sync(&component->stateRunner);
    EXPECT_FALSE(C18::GetTravelAlignment(component, nullptr, {0, 0, 0, 1}, &out));
    node.flags = 0x8;
    EXPECT_FALSE(C18::GetTravelAlignment(component, &node, {0, 0, 0, 1}, &out)) << "an excluded flag";
    node.flags = 0x1;
    // With no clip to find, the point passed in comes back as it is, turned to look along the
    // heading.
    ASSERT_TRUE(C18::GetTravelAlignment(component, &node, {2, 0, 3, 1}, &out));
    EXPECT_FLOAT_EQ(out.position.x, 2.0f) << "no clip: no lead";
    EXPECT_FLOAT_EQ(Transform::Forward(&out).x, 1.0f);
    // With the node's clip the point leads along the heading by its root's reach.
    AnimClip clip;
    clip.key = 0x6161;
    clip.duration = 1.0f;
    clip.tracks[0].name = C18::kRootTrack;
    clip.tracks[0].displacement = {0, 0, 1.5f, 0};
    clip.trackCount = 1;
    AnimClips::File(&clip);
    node.clipKey = clip.key;
    // The root moves 1.5 along the clip's own z. That length is laid along the heading, which is
    // x, so 2 becomes 3.5 and z stays 3.
    ASSERT_TRUE(C18::GetTravelAlignment(component, &node, {2, 0, 3, 1}, &out));
    EXPECT_FLOAT_EQ(out.position.x, 3.5f);
    EXPECT_FLOAT_EQ(out.position.z, 3.0f);
    AnimClips::Reset();
}

TEST_F(TravelTest, ADirectTravelSucceedsStandingAndEndsWithAFinalTurnOnlyWhenItMustTurn) {
    // Standing: the owner is where the request wants it, at once.
    TravelCounts::Reset();
    C18::RequestDirectTravel(component, TravelDirect{});
    Frame();
    EXPECT_TRUE(C18::IsSucceeded(component));
    EXPECT_EQ(State(), TravelStates::kHolding.nameHash);
    EXPECT_EQ(TravelCounts::Requests(), 1u);
    EXPECT_EQ(TravelCounts::Results(), 1u);

    struct Case {
        Vec4 orientation;
        uint64_t turnState;  // the state the direct start leaves for
        int32_t status;
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, TravelStates::kHolding.nameHash, TravelRequest::kStatusSucceeded},
        // A half turn: the final turn plays, and the owner still faces the other way.
        {{0, 1, 0, 0}, TravelStates::kFinalTurn.nameHash, TravelRequest::kStatusFailed},
    };
    for (const Case& k : cases) {
        // Set by hand for each row, since what ran before it ended in kHolding.
        StateRunner::SwitchTo(&component->stateRunner, &TravelStates::kPathMoving);
        StateRunner::Sync(&component->stateRunner);
        TravelDirect direct;
        direct.point = k.orientation;
        C18::RequestDirectTravel(component, direct);
        // The first Tick enters the direct start and leaves it again, so State gives its
        // successor: holding when the owner already faces the orientation, the final turn when it
        // does not.
        C18::Tick(component);
        ASSERT_EQ(State(), k.turnState);
        EXPECT_EQ(animation.preparedSet, 0x3c5a1e2f80d4b697u) << "no clip: the settings' default clip";
        // This Tick ends the final turn. Nothing in the test rotates the owner, so the half turn
        // is still to be made when the facing is judged, and the request fails. In the first row
        // the component just goes on holding.
        C18::Tick(component);
        EXPECT_EQ(State(), TravelStates::kHolding.nameHash);
        EXPECT_EQ(component->currentRequest.status, k.status);
    }
}

TEST_F(TravelTest, ATransitionStartsTheTravelWhenItEndsOrItsNodeIsGone) {
    TravelAlong({{0, 0, 0, 1}, {0, 0, 9, 1}});
    ASSERT_EQ(State(), TravelStates::kPathMoving.nameHash);
    MotionRecord record;
    record.mode = 3;
    record.endTime = -1.0f;
    record.leaveTime = 0.8f;
    record.serial = 1;
    // The record is set on the owner and not on the component. StepStateA picks it up and enters
    // the transition without a Tick.
    Entity::SetTransitionRecord(&character, record);
    C18::StepStateA(component);
    ASSERT_EQ(State(), TravelStates::kTransition.nameHash);

    // Without a node the start plays at once and the travel holds, then starts its path.
    C18::Tick(component);
    EXPECT_EQ(animation.graph.requestedState, C18::kStartAction);
    EXPECT_EQ(State(), TravelStates::kPathStart.nameHash);

    // Gives the transition something to wait for. The normalised times used here, 0.2 and then
    // 0.9, lie on either side of the record's leaveTime of 0.8, and the travel starts only at the
    // second.
    AnimState node{};
    node.nameHash = 0x4444;
    node.normalisedTime = 0.2f;
    node.clipDuration = 5.0f;
    animation.graph.activeState = &node;
    C18::DecideFromGraph(component);
    C18::Tick(component);
    ASSERT_EQ(State(), TravelStates::kTransition.nameHash);
    // Emptied so that a value seen after the next Tick must have been written by it. The heading
    // is lined up as well, which leaves no turn to be made.
    animation.graph.requestedState = 0;
    component->heading = component->desiredDirection;
    C18::Tick(component);
    EXPECT_EQ(State(), TravelStates::kTransition.nameHash) << "the node still plays early in its clip";
    EXPECT_EQ(animation.graph.requestedState, 0u);
    node.normalisedTime = 0.9f;
    C18::Tick(component);
    EXPECT_EQ(animation.graph.requestedState, C18::kStartAction) << "past its minimum time";
    EXPECT_NE(State(), TravelStates::kTransition.nameHash);

    // A record of another kind ends in the stop action.
    record.mode = 1;
    // The serial tells one record from another. It is 2 here; changing it to 3 further down, with
    // the component already in the transition, leaves the component with a record that the owner
    // no longer has.
    record.serial = 2;
    Entity::SetTransitionRecord(&character, record);
    C18::DecideFromGraph(component);
    StateRunner::Sync(&component->stateRunner);
    ASSERT_EQ(State(), TravelStates::kTransition.nameHash);
    C18::Tick(component);
    EXPECT_EQ(animation.graph.requestedState, C18::kStopAction);
    EXPECT_EQ(State(), TravelStates::kStopping.nameHash);

    // A record that no longer matches the owner's starts the travel.
    Entity::SetTransitionRecord(&character, record);
    C18::DecideFromGraph(component);
    StateRunner::Sync(&component->stateRunner);
    record.serial = 3;
    Entity::SetTransitionRecord(&character, record);
    animation.graph.requestedState = 0;
    C18::Tick(component);
    EXPECT_EQ(animation.graph.requestedState, C18::kStartAction);
    // The record is registered under the owner's address and the node is a local, so neither may
    // be left behind.
    Entity::ForgetTransitionRecord(&character);
    animation.graph.activeState = nullptr;
}

TEST_F(TravelTest, SupportTravelArrivesWithinReachFacingAndWithoutTurning) {
    // The link finds the travel component through its owner's table.
    character.componentTable = CharacterComponentTable::Create();
    // Written straight into the slot to make the component findable; TearDown still deletes it.
    character.componentTable->slots[18] = component;
    TravelTuning::gUseSupportTravel = true;
    TravelAlong({{0, 0, 0, 1}, {0, 0, 9, 1}}, 1.0f);
    ASSERT_EQ(State(), TravelStates::kWithSupport.nameHash);
    EXPECT_EQ(component->currentRequest.status, TravelRequest::kStatusActive)
        << "the path's end is out of reach";

    // The owner has turned a quarter since the last step: facing the new orientation, it
    // still turns too fast to arrive.
    const Quat quarter{0, 0.7071068f, 0, 0.7071068f};
    character.transform.rotation = quarter;
    TravelFacingBlock block;
    block.vector = {quarter.x, quarter.y, quarter.z, quarter.w};
    // No request is pending, so this changes the current one. The path's end is now about 0.28
    // from the owner, inside the radius of 1, and the block asks for the very orientation the
    // owner has just been given.
    C18::UpdateTarget(component, Path({{0, 0, 0, 1}, {0.2f, 0, 0.2f, 1}}), block);
    // The turn is judged against the rotation at the step before. This call sees a quarter turn
    // made in one step and does not arrive. The next sees none, as nothing rotates the owner in
    // between, and succeeds.
    C18::StepStateB(component);
    EXPECT_EQ(component->currentRequest.status, TravelRequest::kStatusActive);
    C18::StepStateB(component);
    EXPECT_TRUE(C18::IsSucceeded(component));

    // The link reads the travel: its motion target follows the path while support travel runs.
    component->currentRequest.status = TravelRequest::kStatusActive;
    TravelLink* link = dynamic_cast<TravelLink*>(
        SupportObject::GetLink(SupportObject::FindChildOfType(&character, C18::kSupportKind)));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(TravelLink::GetTravelComponent(link), component);
    LocomotionRequest request;
    // The link offers its provider while the travel is active; once the result is set further
    // down, the same call gives kNoProvider.
    TravelLink::FillLocomotion(link, &request);
    EXPECT_EQ(request.kind, TravelLink::kRequestKind);
    EXPECT_EQ(request.provider, LocomotionRequest::kMoveTargetProvider);
    LocomotionMoveTarget target;
    // The provider is handed the owner and not the link, so it has to reach the travel through
    // slot 18 of the owner's table. That is why this test needs a table.
    TravelLink::ProvideMotionTarget(&target, &character, 0.0f);
    EXPECT_EQ(target.pointCount, 2);
    EXPECT_FLOAT_EQ(target.points[1].x, 0.2f);
    EXPECT_EQ(target.reverse, 0) << "facing kind 2";
    EXPECT_EQ(target.near, 1);
    EXPECT_FLOAT_EQ(target.stopDistance, 0.5f);
    EXPECT_FLOAT_EQ(target.speed, 1.0f);
    // The last argument sets the speed: 3.0 is passed on as it is, while the 0 given before led to
    // 1.0.
    TravelLink::ProvideMotionTarget(&target, &character, 3.0f);
    EXPECT_FLOAT_EQ(target.speed, 3.0f);
    // Ended, the motion target is empty.
    component->currentRequest.status = TravelRequest::kStatusSucceeded;
    TravelLink::ProvideMotionTarget(&target, &character, 0.0f);
    EXPECT_EQ(target.pointCount, 0);
    TravelLink::FillLocomotion(link, &request);
    EXPECT_EQ(request.provider, LocomotionRequest::kNoProvider);
    // With its table the owner's animation plays the travel's variant of its name.
    const std::string variant = std::string("travel/") + character.GetNameText() + "/b";
    // The animation keeps the hash of the set's name, so the expected name is hashed for the
    // comparison.
    EXPECT_EQ(animation.variantSet, HashName64(variant));
    // The slot is emptied before the table is deleted, because TearDown deletes the component
    // itself.
    character.componentTable->slots[18] = nullptr;
    delete character.componentTable;
    character.componentTable = nullptr;
}

TEST_F(TravelTest, TheTargetPointIsThePathsEndTurnedAsTheRequestAsks) {
    character.transform.position = {1, 0, 1, 1};
    Transform out;
    // With no path the owner's own position is the answer, and it is again once ClearPaths has
    // run.
    C18::GetTargetPoint(component, &out);
    EXPECT_FLOAT_EQ(out.position.x, 1.0f);
    TravelTarget target;
    target.orientation = {0, 1, 0, 0};
    C18::RequestPathTravel(component, target);
    C18::UpdateTarget(component, Path({{1, 0, 1, 1}, {1, 0, 8, 1}}), TravelFacingBlock{{0, 1, 0, 0}});
    EXPECT_EQ(component->pendingRequest.pathTarget.orientation.y, 1.0f) << "the pending facing block";
    Frame();
    // The z value tells the two sources apart: 8 is the path's end and 1 is the owner.
    C18::GetTargetPoint(component, &out);
    EXPECT_FLOAT_EQ(out.position.z, 8.0f);
    EXPECT_FLOAT_EQ(out.rotation.y, 1.0f);
    EXPECT_EQ(C18::ClearPaths(component), 0);
    EXPECT_FALSE(PathFollowState::IsReady(&component->activePath));
    C18::GetTargetPoint(component, &out);
    EXPECT_FLOAT_EQ(out.position.z, 1.0f);
}

TEST_F(TravelTest, OnATwoPointPathTheReachOfTheDirectClipStartsTheArrival) {
    TravelAlong({{0, 0, 0, 1}, {0, 0, 4, 1}}, 2.0f);
    ASSERT_EQ(State(), TravelStates::kPathMoving.nameHash);
    character.transform.position = {0.0f, 0.0f, 2.8f, 1.0f};
    // At 2.8 the owner is inside the request's radius of 2 and yet keeps moving: with no direct
    // clip on file, the radius alone does not begin the arrival.
    Frame();
    EXPECT_EQ(State(), TravelStates::kPathMoving.nameHash) << "no clip: 1.2 still to go";
    AnimClip clip;
    clip.key = 0x2183983c46bec2e5;  // the first direct clip: one and a half units straight on
    clip.duration = 1.0f;
    clip.tracks[0].name = C18::kRootTrack;
    clip.tracks[0].displacement = {0, 0, 1.5f, 0};
    clip.trackCount = 1;
    AnimClips::File(&clip);
    float distance = 0.0f;
    // The clip's root covers 1.5 units, more than the 1.2 still to go, so playing it would carry
    // the owner to the end. The next Frame therefore begins the arrival from the same position as
    // before.
    EXPECT_EQ(C18::ChooseDirectClip(component, component->activePath, &distance), AnimClips::Find(clip.key));
    EXPECT_FLOAT_EQ(distance, 1.5f);
    Frame();
    EXPECT_EQ(State(), TravelStates::kStopping.nameHash);
    EXPECT_TRUE(C18::IsSucceeded(component));
    AnimClips::Reset();
}

TEST_F(TravelTest, AnArrivalThatMustFaceTheOrientationTurnsAndHoldingTurnsTheHeading) {
    // Facing kind 0: arriving at the path's end starts the direct turn instead of stopping.
    TravelTarget target;
    target.facingKind = 0;
    C18::RequestPathTravel(component, target);
    TravelFacingBlock block;
    // Set here as well as in the request, since UpdateTarget writes the block's facing kind into
    // the request it serves and would otherwise replace the 0.
    block.facingKind = 0;
    C18::UpdateTarget(component, Path({{0, 0, 0, 1}, {0, 0, 4, 1}}), block);
    Frame();
    ASSERT_EQ(State(), TravelStates::kPathMoving.nameHash);
    character.transform.position = {0.0f, 0.0f, 3.8f, 1.0f};
    // At 3.8 the plain path travel of the earlier test goes to kStopping; here the wish to face
    // the orientation leads to the direct start.
    C18::Tick(component);
    EXPECT_EQ(State(), TravelStates::kDirectStart.nameHash);
    EXPECT_EQ(animation.variantSet, 0u) << "an owner without a table plays no travel variant";

    // Holding (after a result) turns the heading towards the wanted direction at the turn rate.
    component->currentRequest.status = TravelRequest::kStatusSucceeded;
    StateRunner::SwitchTo(&component->stateRunner, &TravelStates::kHolding);
    StateRunner::Sync(&component->stateRunner);
    component->heading = {0, 0, 1, 0};
    component->desiredDirection = {1, 0, 0, 0};
    // At a turn rate of 6 a second, 1/60 s makes a tenth of the quarter turn, about 9 degrees,
    // which puts x near 0.16. The checks ask only that the heading lies strictly between the two
    // directions.
    clock.elapsed = (GameTime{1} << 32) / 60;
    C18::Tick(component);
    ASSERT_EQ(State(), TravelStates::kHolding.nameHash);
    EXPECT_GT(component->heading.x, 0.0f);
    EXPECT_LT(component->heading.x, 1.0f);
}

TEST(TravelLinkTest, TheSpeedNeverFallsBelowTheMinimumAndTheProgressNeverFalls) {
    TravelLink link;
    const float minimum = TravelLinkTuning::kMinSupportSpeed;
    // Null is an accepted argument and gives the minimum speed.
    EXPECT_FLOAT_EQ(TravelLink::ComputeSpeed(nullptr), minimum);
    // A negative progress does not scale the speed: the expected value is the scale itself, held
    // to the minimum, and not -2 times the scale. A progress of 0.8 does multiply it.
    link.progress = -2.0f;
    EXPECT_GE(TravelLink::ComputeSpeed(&link), minimum);
    EXPECT_FLOAT_EQ(TravelLink::ComputeSpeed(&link), std::max(TravelTuning::gSupportSpeedScale, minimum));
    link.progress = 0.8f;
    EXPECT_FLOAT_EQ(TravelLink::ComputeSpeed(&link), 0.8f * TravelTuning::gSupportSpeedScale);

    link.progress = 0.0f;
    // Progress is the first number over the second: 3 / 4 = 0.75. After that, 1 / 4 = 0.25 is
    // lower and changes nothing, and 9 / 4 = 2.25 is cut to 1.
    EXPECT_FLOAT_EQ(TravelLink::UpdateProgress(&link, {3.0f, 4.0f, {1, 2, 3, 1}}), 0.75f);
    EXPECT_FLOAT_EQ(link.position.z, 3.0f);
    EXPECT_FLOAT_EQ(TravelLink::UpdateProgress(&link, {1.0f, 4.0f, {}}), 0.75f) << "never lowered";
    EXPECT_FLOAT_EQ(TravelLink::UpdateProgress(&link, {9.0f, 4.0f, {}}), 1.0f) << "clamped to 1";
    // Set back to 0 by hand, since the 1 reached above cannot fall and would hide what a length of
    // 0 gives.
    link.progress = 0.0f;
    EXPECT_FLOAT_EQ(TravelLink::UpdateProgress(&link, {1.0f, 0.0f, {}}), 0.0f) << "no length, no progress";
}

TEST(TravelRemapTest, TheRemapHoldsItsEndsAndRunsEitherWay) {
    // The arguments are the two x ends, the two y ends and the x to map. Outside the range the y
    // of the nearer end is returned, so -1 gives 2 and 2 gives 4.
    EXPECT_FLOAT_EQ(Travel::LinearRemap(0.0f, 1.0f, 2.0f, 4.0f, -1.0f), 2.0f);
    EXPECT_FLOAT_EQ(Travel::LinearRemap(0.0f, 1.0f, 2.0f, 4.0f, 0.5f), 3.0f);
    EXPECT_FLOAT_EQ(Travel::LinearRemap(0.0f, 1.0f, 2.0f, 4.0f, 2.0f), 4.0f);
    // -0.25 is half way from -0.5 to 0, and half way from 1 to 0.25 is 0.625, so y may fall while
    // x rises.
    EXPECT_FLOAT_EQ(Travel::LinearRemap(-0.5f, 0.0f, 1.0f, 0.25f, -0.25f), 0.625f);
    // A falling range: at or below the lower x the y of that end.
    EXPECT_FLOAT_EQ(Travel::LinearRemap(1.0f, 0.0f, 2.0f, 4.0f, -1.0f), 4.0f);
    // The x ends run from 1 down to 0, so 3 lies beyond the first of them and takes the first y,
    // 2.
    EXPECT_FLOAT_EQ(Travel::LinearRemap(1.0f, 0.0f, 2.0f, 4.0f, 3.0f), 2.0f);
}

}  // namespace
