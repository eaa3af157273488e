#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "character/class/character.h"
#include "components/character_component18.h"
#include "components/travel_link.h"
#include "components/travel_states.h"
#include "engine/animation/animation.h"
#include "engine/core/time.h"
#include "engine/interaction/support_object.h"
#include "engine/world/entity_state.h"
#include "engine/world/motion_settings.h"

namespace {

using C18 = CharacterComponent18;

class TravelTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedStep = GetFrameDeltaTime();
        SetFrameDeltaTime(1.0f / 30.0f);
        clock.elapsed = GameTime{1} << 27;  // a sixteenth of a second
        character.clock = &clock;
        Entity::SetAnimationComponent(&character, &animation);
        Entity::SetMovementSettings(&character, &settings);
        SupportObject::Reset();
        component = C18::Create(&character);
        ASSERT_NE(component, nullptr);
    }
    void TearDown() override {
        delete component;
        TravelTuning::gUseSupportTravel = false;
        SupportObject::Reset();
        Entity::SetMovementSettings(&character, nullptr);
        Entity::ForgetState(&character);
        SetFrameDeltaTime(savedStep);
    }
    void Frame() {
        C18::Tick(component);
        C18::StepStateB(component);
    }
    // A produced path through the points (assigned: a copy-built path starts unproduced).
    static const PathObject& Path(std::initializer_list<Vec4> points) {
        static PathObject path;
        path = PathObject{};
        for (const Vec4& p : points) path.points[path.count++] = p;
        path.flags = PathObject::kProducedFlag;
        return path;
    }
    // A path request along the points, made current by one frame.
    void TravelAlong(std::initializer_list<Vec4> points, float radius = 0.0f) {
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
    C18::RequestPathTravel(component, TravelTarget{});
    EXPECT_EQ(component->pendingRequest.id, -1);
    EXPECT_EQ(component->pendingRequest.mode, TravelRequest::kModePath);
    EXPECT_EQ(component->pendingRequest.status, TravelRequest::kStatusRequested);
    EXPECT_EQ(component->requestCounter, 1u);

    TravelDirect direct;
    direct.facingKind = 0;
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
    component->activePath.lastPoint = {0.0f, 0.0f, 0.95f, 1.0f};
    EXPECT_TRUE(C18::IsNearDestination(component));
    component->activePath.lastPoint = {0.0f, 0.0f, 1.05f, 1.0f};
    EXPECT_FALSE(C18::IsNearDestination(component));
    component->currentRequest.radius = 2.0f;
    EXPECT_TRUE(C18::IsNearDestination(component));
}

TEST_F(TravelTest, TheHeadingTurnsBySlerpAndLandsOnTheDesiredDirectionWhenTheStepIsLong) {
    struct Case {
        Vec4 heading;
        Vec4 desired;
        GameTime step;
        Vec4 expected;
    };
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
    C18::UpdateHeading(component, true);
    EXPECT_EQ(component->heading.x, 1.0f);
}

TEST_F(TravelTest, ResetKeepsThePreviousRequestAndReturnsToInactive) {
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
    TravelAlong({{0, 0, 0, 1}, {0, 0, 2, 1}, {0, 0, 4, 1}});
    // The start action played out at once (the graph holds nothing), so the owner moves.
    EXPECT_EQ(State(), TravelStates::kPathMoving.nameHash);
    EXPECT_TRUE(C18::IsTravelling(component));
    EXPECT_FLOAT_EQ(component->desiredDirection.z, 1.0f);
    EXPECT_FALSE(C18::IsSucceeded(component));

    character.transform.position = {0.0f, 0.0f, 2.0f, 1.0f};
    Frame();
    EXPECT_EQ(State(), TravelStates::kPathMoving.nameHash) << "still two units from the end";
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
    StateRunner::Sync(&component->stateRunner);
    EXPECT_EQ(State(), TravelStates::kStopping.nameHash);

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
    SupportObject* object = SupportObject::FindChildOfType(&character, C18::kSupportKind);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->attachedType, C18::kTravelLinkType);
    EXPECT_NE(dynamic_cast<TravelLink*>(SupportObject::GetLink(object)), nullptr);
    EXPECT_EQ(component->currentRequest.status, TravelRequest::kStatusActive);

    // The stop in a start action goes to the support object as well.
    C18::StopOrSupport(component);
    StateRunner::Sync(&component->stateRunner);
    EXPECT_EQ(State(), TravelStates::kWithSupport.nameHash);

    object = SupportObject::FindChildOfType(&character, C18::kSupportKind);
    ASSERT_NE(object, nullptr);
    object->reportKind = 5;
    Frame();
    EXPECT_TRUE(C18::IsFailed(component));
    EXPECT_EQ(State(), TravelStates::kHolding.nameHash);
}

TEST_F(TravelTest, ADeferredSupportSpawnWaitsAndAReleasedObjectFailsTheTravel) {
    TravelTuning::gUseSupportTravel = true;
    SupportObject::SetSpawnAnswer(SupportObject::kSpawnDeferred);
    TravelAlong({{0, 0, 0, 1}, {0, 0, 4, 1}});
    EXPECT_EQ(State(), TravelStates::kSupportWait.nameHash);
    SupportObject::SetSpawnAnswer(0);
    Frame();
    ASSERT_EQ(State(), TravelStates::kWithSupport.nameHash);
    SupportObject::Release(SupportObject::FindChildOfType(&character, C18::kSupportKind));
    Frame();
    EXPECT_TRUE(C18::IsFailed(component));
}

TEST(TravelLinkTest, TheSpeedNeverFallsBelowTheMinimumAndTheProgressNeverFalls) {
    TravelLink link;
    const float minimum = TravelLinkTuning::kMinSupportSpeed;
    EXPECT_FLOAT_EQ(TravelLink::ComputeSpeed(nullptr), minimum);
    link.progress = -2.0f;
    EXPECT_GE(TravelLink::ComputeSpeed(&link), minimum);
    EXPECT_FLOAT_EQ(TravelLink::ComputeSpeed(&link), std::max(TravelTuning::gSupportSpeedScale, minimum));
    link.progress = 0.8f;
    EXPECT_FLOAT_EQ(TravelLink::ComputeSpeed(&link), 0.8f * TravelTuning::gSupportSpeedScale);

    link.progress = 0.0f;
    EXPECT_FLOAT_EQ(TravelLink::UpdateProgress(&link, {3.0f, 4.0f, {1, 2, 3, 1}}), 0.75f);
    EXPECT_FLOAT_EQ(link.position.z, 3.0f);
    EXPECT_FLOAT_EQ(TravelLink::UpdateProgress(&link, {1.0f, 4.0f, {}}), 0.75f) << "never lowered";
    EXPECT_FLOAT_EQ(TravelLink::UpdateProgress(&link, {9.0f, 4.0f, {}}), 1.0f) << "clamped to 1";
    link.progress = 0.0f;
    EXPECT_FLOAT_EQ(TravelLink::UpdateProgress(&link, {1.0f, 0.0f, {}}), 0.0f) << "no length, no progress";
}

TEST(TravelRemapTest, TheRemapHoldsItsEndsAndRunsEitherWay) {
    EXPECT_FLOAT_EQ(Travel::LinearRemap(0.0f, 1.0f, 2.0f, 4.0f, -1.0f), 2.0f);
    EXPECT_FLOAT_EQ(Travel::LinearRemap(0.0f, 1.0f, 2.0f, 4.0f, 0.5f), 3.0f);
    EXPECT_FLOAT_EQ(Travel::LinearRemap(0.0f, 1.0f, 2.0f, 4.0f, 2.0f), 4.0f);
    EXPECT_FLOAT_EQ(Travel::LinearRemap(-0.5f, 0.0f, 1.0f, 0.25f, -0.25f), 0.625f);
    // A falling range: at or below the lower x the y of that end.
    EXPECT_FLOAT_EQ(Travel::LinearRemap(1.0f, 0.0f, 2.0f, 4.0f, -1.0f), 4.0f);
    EXPECT_FLOAT_EQ(Travel::LinearRemap(1.0f, 0.0f, 2.0f, 4.0f, 3.0f), 2.0f);
}

}  // namespace
