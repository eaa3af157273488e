/*
 * Exercises a carrier's motion one call at a time, going straight to the static update functions
 * of CharacterVariantB instead of running a world. The fixture registers a settings record by
 * name, points the carrier at it and drives time by hand, so a test sets a velocity, transform or
 * state and reads back the fields the call changed. Expected spring values are recomputed with the
 * same SpringDamperStep and frame step. The clock service, name registry, player pointer,
 * controller links and spatial scenes outlive a single test, so what a test installs there it also
 * takes out, and the running counters are compared as differences.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "character/variants/character_variants.h"
#include "engine/bodies/shape_host.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/core/time.h"
#include "engine/data/curve.h"
#include "engine/data/data_ref.h"
#include "engine/navigation/travel_path.h"
#include "engine/players/controller_link.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/static_level.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"

namespace {

// Both the clock and the hand-computed spring steps use this length. If the two differed, the
// comparisons against SpringDamperStep would no longer describe the same frame.
constexpr float kStep = 1.0f / 30.0f;

// The clock service on a manual clock: frames of kStep seconds.
class ManualClock {
public:
    // The frame delta is global, so the old value is saved before SetFrameDeltaTime overwrites it.
    // The FrameState is built in place inside block_, and the locator is given its address, which
    // ties the registration to the lifetime of this object.
    ManualClock() : savedStep_(GetFrameDeltaTime()) {
        frame_ = FrameState::Construct(block_);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
        // Time and frame counter start above zero, so a stamp taken in the first frame can be told
        // from a field that was merely zeroed.
        frame_->time = GameTime{1000} << 32;
        frame_->frameCounter = 10;
        SetFrameDeltaTime(kStep);
    }
    ~ManualClock() {
        SetFrameDeltaTime(savedStep_);
        // The service is taken out of the locator before the FrameState is destroyed, so the
        // locator does not keep a pointer to a dead object. The destructor call is explicit
        // because the object was constructed in raw storage.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        frame_->~FrameState();
    }
    // Moves the time alone; the frame counter and the frame delta stay as they are. A test can
    // thus let 44 seconds pass between two updates while the springs still integrate a step of
    // kStep. NextFrame moves time and counter together.
    void Advance(double seconds) { frame_->time += SecondsToTime(seconds); }
    void NextFrame() {
        Advance(kStep);
        ++frame_->frameCounter;
    }
    GameTime Now() const { return frame_->time; }

private:
    // Raw storage for the FrameState. It must keep its alignment and must not move while
    // registered, since frame_ and the locator both point into it.
    alignas(16) unsigned char block_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
    float savedStep_;
};

ShapeHost ShapeOf(float a, float b) {
    ShapeHost host;
    host.extents[0] = a;
    host.extents[1] = b;
    return host;
}

// A carrier whose engine motion the test sets.
class MovingCarrier : public CharacterVariantB {
public:
    // UpdateMotion learns the speed through this virtual call, so writing the velocity field is
    // enough to make the carrier move without simulating a body.
    Vec4* GetVelocity(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    // Null until a test sets hasShape, so the height code can be checked both with and without
    // shape extents. The shape is mutable because this const getter hands out a writable pointer.
    ShapeHost* GetShapeHost() const override { return hasShape ? &shape : nullptr; }
    void RefreshAfterStep(int32_t mode) override {
        ++refreshes;
        lastRefreshMode = mode;
    }
    int32_t refreshes = 0;
    // Starts at -1 so that a refresh with mode 0 can be told from no refresh at all.
    int32_t lastRefreshMode = -1;
    Vec4 velocity{};
    mutable ShapeHost shape = ShapeOf(1.0f, 3.0f);
    bool hasShape = false;
};

class CarrierMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_.motion.upperBound = 4.0f;
        settings_.motion.lowerBound = 2.0f;
        // The registry is given the address of settings_, so a test that later writes
        // settings_.motion changes what the carrier reads through its reference, with no need to
        // register again.
        NameRegistry::Register(kSettingsKey, &settings_);
        NamedRef::Init(&carrier_.settingsRef, kSettingsKey, CharacterVariantB::kSettingsGroup);
        Transform::InitIdentity(&carrier_.transform);
    }
    // The registered address belongs to a fixture member, so it has to be withdrawn before the
    // fixture is destroyed.
    void TearDown() override { NameRegistry::Unregister(kSettingsKey); }
    // The clock moves before the update, so after the call the last update ran at exactly
    // clock_.Now(). Tests that compare a stored stamp with Now() depend on this order.
    void Frames(int32_t count, uint8_t state) {
        for (int32_t i = 0; i < count; ++i) {
            clock_.NextFrame();
            CharacterVariantB::UpdateFollowState(&carrier_, state);
        }
    }
    static constexpr uint64_t kSettingsKey = 0x7e57c0de;
    // Declared first, so the clock service exists before the carrier is constructed and is still
    // registered while the carrier is destroyed.
    ManualClock clock_;
    CharacterVariantB::Settings settings_{};
    MovingCarrier carrier_;
};

TEST_F(CarrierMotionTest, TheFastFlagChangesOnlyBeyondItsBounds) {
    struct Step {
        float speed;
        bool fast;
    };
    // With bounds 4 and 2, a speed of 3 leaves the flag as it was: off at the start, on after 4.5.
    // Exactly 2 still keeps it on, 1.5 turns it off, and 3.9 is not enough to turn it on again.
    // That makes two changes in six steps.
    const Step steps[] = {{3.0f, false}, {4.5f, true},  {3.0f, true},
                          {2.0f, true},  {1.5f, false}, {3.9f, false}};
    const uint64_t changes = CharacterVariantB::GetMotionCounts().fastChanges.load();
    for (const Step& step : steps) {
        carrier_.velocity = Vec4{0.0f, 0.0f, step.speed, 0.0f};
        CharacterVariantB::UpdateMotion(&carrier_);
        EXPECT_EQ((carrier_.carrierFlags & CharacterVariantB::kFastFlag) != 0, step.fast) << step.speed;
    }
    EXPECT_EQ(CharacterVariantB::GetMotionCounts().fastChanges.load() - changes, 2u) << "on, then off";
}

TEST_F(CarrierMotionTest, WhileThePlayerSteersItTheMotionStepClearsTheSteeringListsAndAccumulators) {
    Character player;
    ControllerLink link;
    link.steering = carrier_.GetHandle();
    ControllerLinks::Set(&player, &link);
    SetPlayerCharacter(&player);
    // Kind 0 is the control run: the player's link names this carrier, yet the lists and words
    // must keep their numbers. With kSteeringKind the same link makes UpdateMotion zero them. The
    // values are written again in each pass because the previous pass may have cleared them.
    for (const uint64_t kind : {uint64_t{0}, CharacterVariantB::kSteeringKind}) {
        link.kind = kind;
        carrier_.pointListA5.header[0] = 3;
        carrier_.pointListB5.header[0] = 4;
        carrier_.pointListB5.header[2] = 9;
        carrier_.steeringWords[0] = 6;
        carrier_.steeringWords[1] = 5;
        CharacterVariantB::UpdateMotion(&carrier_);
        const bool steered = kind == CharacterVariantB::kSteeringKind;
        EXPECT_EQ(carrier_.pointListA5.header[0], steered ? 0 : 3) << steered;
        EXPECT_EQ(carrier_.pointListB5.header[0], steered ? 0 : 4) << steered;
        EXPECT_EQ(carrier_.pointListB5.header[2], steered ? 0 : 9) << steered;
        EXPECT_EQ(carrier_.steeringWords[0], steered ? 0u : 6u) << steered;
        EXPECT_EQ(carrier_.steeringWords[1], steered ? 0u : 5u) << steered;
    }
    // The link and the player are locals of this test, so both registrations are undone before
    // they go out of scope.
    ControllerLinks::Set(&player, nullptr);
    SetPlayerCharacter(nullptr);
}

// The motion object takes the carrier's transform and answers the state the follow condition
// reads: 18 follows on the right, 20 on the left, anything else not at all.
TEST_F(CarrierMotionTest, TheMotionObjectsStateDecidesTheFollowCondition) {
    carrier_.motionObject = CarrierMotionObject::Create(&carrier_);
    ASSERT_NE(carrier_.motionObject, nullptr);
    carrier_.transform.position = Vec4{1, 2, 3, 1};
    struct Case {
        uint8_t state;
        uint8_t active;
        uint8_t side;
    };
    // The order of the states matters. After 18 the side is 1, and the inactive 0 must leave it
    // there; after 20 it is 0, and the inactive 19 must leave that alone too. The last 18 shows
    // that the side can switch back.
    for (const Case& c : {Case{18, 1, 1}, Case{0, 0, 1}, Case{20, 1, 0}, Case{19, 0, 0}, Case{18, 1, 1}}) {
        carrier_.motionObject->motionState = c.state;
        clock_.NextFrame();
        CharacterVariantB::UpdateMotion(&carrier_);
        EXPECT_EQ(carrier_.followState.wasActive, c.active) << int{c.state};
        EXPECT_EQ(carrier_.followState.side, c.side) << int{c.state};
    }
    // The position was set on the carrier after the motion object had been created, so finding it
    // here shows that UpdateMotion passed the transform on.
    EXPECT_EQ(carrier_.motionObject->carrierTransform.position, (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(carrier_.smoothedPosition.heightSide[1], 1) << "the smoothed height lies below the carrier";
    CarrierMotionObject::Destroy(carrier_.motionObject);
    carrier_.motionObject = nullptr;
}

TEST_F(CarrierMotionTest, AHeldEntityIsPlacedAboveTheCarrierFacingItsForward) {
    WorldEntity held;
    carrier_.heldEntity = held.GetHandle();
    carrier_.transform.position = Vec4{2.0f, 1.0f, 3.0f, 1.0f};
    // No player is set yet, so the facing can come from nothing but the carrier, whose identity
    // rotation looks along +z.
    CharacterVariantB::PlaceHeldEntity(&carrier_);
    EXPECT_FLOAT_EQ(held.transform.position.x, 2.0f);
    EXPECT_GT(held.transform.position.y, 1.0f) << "raised by the offset";
    const Vec4 facing = Transform::Rotate(&held.transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(facing.z, 1.0f, 1e-4f) << "the carrier's forward";
    // The player's own facing does not count; the entity it is linked to does.
    Character player;
    Transform::InitIdentity(&player.transform);
    // The player is turned to -x, away from the carrier's +z. If its own rotation were used, the z
    // component checked below would fall to about 0 instead of staying at 1.
    player.transform.rotation = Quat::FromForward(Vec4{-1.0f, 0.0f, 0.0f, 0.0f});
    SetPlayerCharacter(&player);
    CharacterVariantB::PlaceHeldEntity(&carrier_);
    EXPECT_NEAR(Transform::Rotate(&held.transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f}).z, 1.0f, 1e-4f);
    WorldEntity linked;
    Transform::InitIdentity(&linked.transform);
    linked.transform.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    player.linkedEntity = linked.GetHandle();
    CharacterVariantB::PlaceHeldEntity(&carrier_);
    EXPECT_NEAR(Transform::Rotate(&held.transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f}).x, 1.0f, 1e-4f);
    // The player, the linked entity and the held entity live on this test's stack, so the global
    // pointer and the carrier's handle are cleared before they are destroyed.
    SetPlayerCharacter(nullptr);
    carrier_.heldEntity.Clear();
}

TEST_F(CarrierMotionTest, TheSpeedChangeIsPerSecondOfTheFrame) {
    carrier_.currentSpeed = 1.0f;
    carrier_.velocity = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    CharacterVariantB::UpdateMotion(&carrier_);
    // The speed rises from 1 to 2 within one frame of 1/30 s, so the change per second is 1 /
    // (1/30) = 30.
    EXPECT_NEAR(carrier_.steerValue, 1.0f / kStep, 1e-3f);
}

TEST_F(CarrierMotionTest, AFollowEndedLongAgoLeavesTheLateralMagnitudeUnbounded) {
    // Within 45 s of the follow condition the magnitude is held to the follow point's distance
    // (0 here: the point sits on the carrier); afterwards only its spring moves it.
    struct Case {
        const char* what;
        double sinceActive;
        bool bounded;
    };
    for (const Case& c : {Case{"ended just now", 1.0, true}, Case{"ended 44 s ago", 44.0, true},
                          Case{"ended 46 s ago", 46.0, false}}) {
        carrier_.followState = {};
        Frames(1, 18);
        // The last frame in state 18 stamps the active time, and the frame after this jump adds
        // another 1/30 s. The ages tested are therefore about 1.03, 44.03 and 46.03 seconds, on
        // both sides of the 45 second limit.
        clock_.Advance(c.sinceActive);
        carrier_.followState.followPoint = carrier_.transform.position;
        // Starting at 5 with no velocity, one spring step cannot pull the magnitude below 4. A
        // result under 0.5 can therefore come only from the bound, which is 0 while the follow
        // point sits on the carrier.
        carrier_.followState.lateralMagnitude = 5.0f;
        carrier_.followState.lateralVelocity = 0.0f;
        Frames(1, 0);
        if (c.bounded) {
            EXPECT_LT(carrier_.followState.lateralMagnitude, 0.5f) << c.what;
        } else {
            EXPECT_GT(carrier_.followState.lateralMagnitude, 4.0f) << c.what;
            // State 18 follows on the right of travel: the carrier faces +z, so +x.
            EXPECT_GT(carrier_.followState.lateralOffset.x, 4.0f) << c.what;
        }
    }
    // The left side (state 20) long after: the offset points the other way.
    carrier_.followState = {};
    Frames(1, 20);
    clock_.Advance(50.0);
    carrier_.followState.lateralMagnitude = 5.0f;
    // State 0 ends the condition but keeps the side chosen by state 20. The jump of 50 s is past
    // the limit, so the magnitude of 5 survives and shows up along -x.
    Frames(1, 0);
    EXPECT_LT(carrier_.followState.lateralOffset.x, -4.0f);
}

TEST_F(CarrierMotionTest, TheFollowConditionSetsItsSideAndRampsItsBlendsUpAndDown) {
    settings_.motion.rampUp = 1.0f;
    settings_.motion.rampDown = 1.0f;
    Frames(1, 20);
    EXPECT_EQ(carrier_.followState.side, 0) << "state 20 follows on the left";
    const GameTime start = carrier_.followState.rampStartTime;
    EXPECT_EQ(start, clock_.Now());
    // Going from 20 to 18 changes the side without a frame in which the condition is off, so the
    // start time of the ramp must not move. Sixty frames are two seconds, time enough for the
    // blend to pass 0.9.
    Frames(60, 18);
    EXPECT_EQ(carrier_.followState.side, 1);
    EXPECT_EQ(carrier_.followState.rampStartTime, start) << "the ramp starts when the condition begins";
    EXPECT_EQ(carrier_.followState.lastActiveTime, clock_.Now());
    EXPECT_GT(carrier_.followState.blend, 0.9f);
    EXPECT_GT(carrier_.followState.ramp, 0.5f);
    EXPECT_LE(carrier_.followState.ramp, 1.0f);
    // Ninety frames are three seconds without the condition. The blends fall toward 0, and the
    // ramp must not drop below it.
    Frames(90, 0);
    EXPECT_EQ(carrier_.followState.side, 1) << "the side stays once the condition ends";
    EXPECT_LT(carrier_.followState.blend, 0.1f);
    EXPECT_LT(carrier_.followState.ramp, 0.2f);
    EXPECT_GE(carrier_.followState.ramp, 0.0f);
}

TEST_F(CarrierMotionTest, TheFollowPointTrailsTheCarrier) {
    carrier_.transform.position = Vec4{6.0f, 0.0f, 0.0f, 1.0f};
    float last = 0.0f;
    // The follow point starts at x = 0 with the carrier at 6. Within 30 frames, one second, it
    // must cover more than half the way, moving forward or resting in each frame.
    for (int32_t i = 0; i < 30; ++i) {
        Frames(1, 0);
        const float x = carrier_.followState.followPoint.x;
        EXPECT_GE(x, last) << "it closes in without turning back";
        EXPECT_LE(x, 6.0f) << "without passing the carrier";
        last = x;
    }
    EXPECT_GT(last, 3.0f);
}

TEST_F(CarrierMotionTest, TheSmoothedPositionAndHeightFollowTheCarrierOnTheClock) {
    settings_.motion.smoothingRate = 8.0f;
    settings_.motion.blendInput = 6.0f;
    carrier_.transform.position = Vec4{10.0f, 2.0f, 0.0f, 1.0f};
    CharacterVariantB::SmoothedPosition& s = carrier_.smoothedPosition;
    {
        // The reference height adds half the two shape floats to the carrier's height.
        carrier_.hasShape = true;
        float v = 0.0f;
        // The reference is 2 + (1 + 3) * 0.5 = 4, so the expected height is one spring step from 0
        // toward 4 at the rate of 6 taken from blendInput.
        const float from = 0.0f, reference = 2.0f + (1.0f + 3.0f) * 0.5f;
        const float expected = SpringDamperStep(&v, &from, &reference, kStep, 6.0f);
        CharacterVariantB::UpdateHeightAndPosition(&carrier_);
        EXPECT_FLOAT_EQ(s.height, expected);
        carrier_.hasShape = false;
        // The shape is switched off and the smoothed state zeroed, so that the next comparison
        // again starts from height 0 at rest.
        s = {};
    }
    // One step by hand: the height springs toward the carrier's height.
    float velocity = 0.0f;
    const float height = 0.0f, target = 2.0f;
    const float expected = SpringDamperStep(&velocity, &height, &target, kStep, 6.0f);
    CharacterVariantB::UpdateHeightAndPosition(&carrier_);
    EXPECT_FLOAT_EQ(s.height, expected);
    EXPECT_FLOAT_EQ(s.heightVelocity, velocity);
    EXPECT_EQ(s.heightSide[1], 1) << "below the reference";
    float lastX = s.position.x;
    for (int32_t i = 0; i < 90; ++i) {
        clock_.NextFrame();
        CharacterVariantB::UpdateHeightAndPosition(&carrier_);
        EXPECT_GE(s.position.x, lastX);
        EXPECT_LE(s.position.x, 10.0f + 1e-4f) << "critically damped: no overshoot";
        lastX = s.position.x;
    }
    EXPECT_NEAR(s.position.x, 10.0f, 0.01f);
    // The carrier stands at y = 2, so a y of 0 shows that the height is kept in its own field and
    // not in the smoothed position.
    EXPECT_EQ(s.position.y, 0.0f) << "horizontal only";
    EXPECT_NEAR(s.height, 2.0f, 0.05f);

    // Crossing to the other side of the reference drops the height velocity first.
    s.height = 3.0f;
    // Height 3 is above the reference of 2, while the last step was below it. The upward velocity
    // of 9 must not enter the step, which is why the expected value is computed from a velocity of
    // 0.
    s.heightVelocity = 9.0f;
    velocity = 0.0f;
    const float from = 3.0f;
    const float expectedAbove = SpringDamperStep(&velocity, &from, &target, kStep, 6.0f);
    CharacterVariantB::UpdateHeightAndPosition(&carrier_);
    EXPECT_EQ(s.heightSide[0], 1);
    EXPECT_EQ(s.heightSide[1], 0);
    EXPECT_FLOAT_EQ(s.height, expectedAbove);
}

TEST_F(CarrierMotionTest, TheGroundProbeAnswersOneFrameBehind) {
    StaticLevel::Clear();
    StaticLevel::AddPlane(Vec4{0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, StaticShapeInfo{0x400, 0x400, 0, nullptr});
    carrier_.transform.position = Vec4{0.0f, 0.5f, 0.0f, 1.0f};
    EXPECT_FLOAT_EQ(CharacterVariantB::ProbeGroundHeight(&carrier_), -1.0f) << "nothing has come back yet";
    carrier_.transform.position = Vec4{0.0f, 0.8f, 0.0f, 1.0f};
    // The hit on the plane at height 0 comes from the earlier call, but it is measured from the
    // present height: 0 - 0.8 = -0.8. Measured from where the ray was launched it would be -0.5.
    EXPECT_NEAR(CharacterVariantB::ProbeGroundHeight(&carrier_), -0.8f, 1e-4f)
        << "last frame's hit, from here";
    StaticLevel::Clear();
    // This answer is ignored because it may still belong to the ray cast while the plane stood.
    // The call after it sees the miss and returns -1.
    CharacterVariantB::ProbeGroundHeight(&carrier_);
    EXPECT_FLOAT_EQ(CharacterVariantB::ProbeGroundHeight(&carrier_), -1.0f) << "a miss gives the default";
}

TEST_F(CarrierMotionTest, TheMoveTargetLiesAheadByTheSpeedOrAtTheWallInTheWay) {
    SpatialScene::Clear();
    carrier_.velocity = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    EXPECT_TRUE(CharacterVariantB::ProjectMoveTarget(&carrier_));
    EXPECT_EQ(carrier_.moveTargetSet, 1);
    EXPECT_NEAR(carrier_.moveTargetPoint.z, 2.0f, 1e-4f) << "a second ahead along its forward";
    EXPECT_EQ(carrier_.moveTarget.Resolve(), &carrier_);
    SceneShapeInfo wall{};
    wall.filter = 0x2;
    // The near face of the box is at z = 1, in front of the free target at z = 2, so the target
    // has to stop at 1.
    SpatialScene::AddBox(Vec4{-5.0f, -1.0f, 1.0f, 0.0f}, Vec4{5.0f, 3.0f, 1.5f, 0.0f}, wall);
    EXPECT_TRUE(CharacterVariantB::ProjectMoveTarget(&carrier_));
    EXPECT_NEAR(carrier_.moveTargetPoint.z, 1.0f, 1e-3f) << "stopped at the wall";
    // A kerb below the lifted ray does not stop it.
    SpatialScene::Clear();
    SpatialScene::AddBox(Vec4{-5.0f, -1.0f, 1.0f, 0.0f}, Vec4{5.0f, 0.25f, 1.5f, 0.0f}, wall);
    EXPECT_TRUE(CharacterVariantB::ProjectMoveTarget(&carrier_));
    EXPECT_NEAR(carrier_.moveTargetPoint.z, 2.0f, 1e-4f) << "the ray runs above the kerb";
    SpatialScene::Clear();
    // A path that leads along +x: the target lies along the travel, not the forward, and faces it.
    TravelPath path;
    path.count = 1;
    // Both directions are the same, so the travel direction is +x whichever of them is read. The
    // carrier still faces +z, which keeps the two possible answers apart.
    path.directions[0] = path.directions[1] = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    carrier_.travelPath = &path;
    EXPECT_TRUE(CharacterVariantB::ProjectMoveTarget(&carrier_));
    carrier_.travelPath = nullptr;
    EXPECT_NEAR(carrier_.moveTargetPoint.x, 2.0f, 1e-4f);
    EXPECT_NEAR(carrier_.moveTargetPoint.z, 0.0f, 1e-4f);
    const Vec4 facing = Transform::Rotate(&carrier_.moveTargetOffset, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(facing.x, 1.0f, 1e-4f);
}

TEST_F(CarrierMotionTest, ThePoseStepTellsTheOccupantLinkAboutTheFrontRider) {
    carrier_.occupantLink = OccupantLink::Create(&carrier_);
    ASSERT_NE(carrier_.occupantLink, nullptr);
    carrier_.PoseStep();
    EXPECT_EQ(carrier_.occupantLink->riderCalls, 0u) << "nobody in front";
    Character rider;
    carrier_.occupantSlots[0] = rider.GetHandle();
    carrier_.PoseStep();
    EXPECT_EQ(carrier_.occupantLink->riderCalls, 1u);
    EXPECT_EQ(carrier_.occupantLink->lastRider, &rider);
    EXPECT_EQ(carrier_.occupantLink->lastRiding, 0) << "a rider without a ride component is not riding";
    carrier_.occupantSlots[0].Clear();
    OccupantLink::Destroy(carrier_.occupantLink);
    carrier_.occupantLink = nullptr;
}

TEST_F(CarrierMotionTest, ThePostStepAppliesAWaitingTransformAndMeasuresTheStep) {
    carrier_.pendingTransform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    // The rotation is copied from the carrier so that the waiting transform changes nothing but
    // the position.
    carrier_.pendingTransform.rotation = carrier_.transform.rotation;
    carrier_.pendingTransformSet = 1;
    carrier_.PostWorldStep();
    EXPECT_EQ(carrier_.transform.position.x, 3.0f);
    EXPECT_EQ(carrier_.pendingTransformSet, 0);
    EXPECT_EQ(carrier_.measuredSpeed, 0.0f) << "no snapshot yet";
    // A speed needs two snapshots. The first is taken at x = 3 and the second at 3.5, so the post
    // step measures 0.5 / (1/30) = 15.
    carrier_.SnapshotStep(0, 0, 0);
    carrier_.transform.position.x = 3.5f;
    carrier_.SnapshotStep(0, 0, 0);
    carrier_.PostWorldStep();
    EXPECT_NEAR(carrier_.measuredSpeed, 0.5f / kStep, 1e-3f);
}

TEST_F(CarrierMotionTest, APathTheCarrierFollowsSetsItsSideOffsetAlongItsVelocity) {
    // The path's curve gives 0.5 at its input: the offset sought is 2 / 0.5 x scale / 4 x the
    // settings' lateral scale (3 here), across the direction the carrier moves in (+x, while it
    // faces +z). The magnitude springs toward it frame by frame; the follow point is kept far
    // off, so the follow bound (its distance) never holds the magnitude back.
    const CurvePoint points[] = {{0.0f, 0.5f}, {1.0f, 0.5f}};
    const Curve curve{points, 2};
    const CurvePoint zeros[] = {{0.0f, 0.0f}};
    const Curve flat{zeros, 1};
    struct Case {
        const char* what;
        int32_t count;
        const Curve* curve;
        uint8_t state;
        float target;
        float sideZ;  // on the right of +x travel with y up lies -z
    };
    const Case cases[] = {
        {"a path, following on the right", 3, &curve, 18, 3.0f, -1.0f},
        {"on the left", 3, &curve, 20, 3.0f, 1.0f},
        {"the condition ended: no offset", 3, &curve, 0, 0.0f, 0.0f},
        {"an empty path: none", 0, &curve, 18, 0.0f, 0.0f},
        {"a curve without a positive value: none", 3, &flat, 18, 0.0f, 0.0f},
    };
    // Traced through the formula: 2 / 0.5 = 4, times the path scale 1.5 is 6, divided by 4 is 1.5,
    // times this 2 is 3. That is the target of the first two rows.
    settings_.motion.lateralScale = 2.0f;
    for (const Case& c : cases) {
        TravelPath path;
        path.count = c.count;
        path.scale = 1.5f;
        path.curve = c.curve;
        carrier_.travelPath = &path;
        carrier_.velocity = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
        carrier_.followState = {};
        float velocity = 0.0f, magnitude = 0.0f;
        const uint64_t lateral = CharacterVariantB::GetMotionCounts().lateralFrames.load();
        for (int32_t i = 0; i < 5; ++i) {
            // The update moves the follow point, so it is put back before each frame; set once, it
            // would drift in and its distance could begin to limit the magnitude.
            carrier_.followState.followPoint = Vec4{0.0f, 0.0f, 100.0f, 1.0f};
            Frames(1, c.state);
            magnitude =
                SpringDamperStep(&velocity, &magnitude, &c.target, kStep, settings_.motion.timeConstant);
            EXPECT_NEAR(carrier_.followState.lateralMagnitude, magnitude, 1e-5f) << c.what << " frame " << i;
        }
        EXPECT_NEAR(carrier_.followState.lateralOffset.z, c.sideZ * magnitude, 1e-5f) << c.what;
        EXPECT_NEAR(carrier_.followState.lateralOffset.x, 0.0f, 1e-5f) << c.what;
        // The counter follows the path, not the offset: the ended condition and the flat curve
        // still count five frames with a target of 0, while an empty path counts none.
        EXPECT_EQ(CharacterVariantB::GetMotionCounts().lateralFrames.load() - lateral, c.count > 0 ? 5u : 0u)
            << c.what;
        carrier_.travelPath = nullptr;
    }
}

TEST_F(CarrierMotionTest, AlongAPathAStandingCarrierKeepsToTheSideOfItsForward) {
    const CurvePoint points[] = {{0.0f, 1.0f}};
    const Curve curve{points, 1};
    TravelPath path;
    path.count = 1;
    path.curve = &curve;
    carrier_.travelPath = &path;
    carrier_.followState.followPoint = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    // Twenty seconds of frames let the spring settle within 0.01 of its target. The velocity is
    // zero, so the side is taken from the forward direction.
    Frames(600, 18);
    // 2 / 1 x 1 / 4 x 1; the carrier faces +z, so its right is +x.
    EXPECT_NEAR(carrier_.followState.lateralOffset.x, 0.5f, 1e-2f);
    EXPECT_NEAR(carrier_.followState.lateralOffset.z, 0.0f, 1e-4f);
    carrier_.travelPath = nullptr;
}

TEST_F(CarrierMotionTest, ThePostStepEndsWithTheRefreshAfterIt) {
    carrier_.PostWorldStep();
    EXPECT_EQ(carrier_.refreshes, 1);
    EXPECT_EQ(carrier_.lastRefreshMode, 0);
}

// A player character a scene may hold in a restricted state.
class RestrictedPlayer : public Character {
public:
    bool IsInRestrictedState() const override { return restricted; }
    bool restricted = false;
};

TEST_F(CarrierMotionTest, TheWorldIsHeldByServiceTwoOrWhileThePlayerRidesOrIsRestricted) {
    EngineStartableService service{};
    RestrictedPlayer player;
    CharacterVariantB ridden;
    struct Case {
        const char* what;
        bool registered;
        bool active;
        bool hasPlayer;
        bool rides;
        bool restricted;
        bool held;
    };
    const Case cases[] = {
        {"nothing holds it", false, false, false, false, false, false},
        {"service 2 holds it", true, true, false, false, false, true},
        {"service 2 does not", true, false, true, false, false, false},
        {"the player rides a carrier", false, false, true, true, false, true},
        {"the player is restricted", false, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        service.specialViewMode = c.active ? 1 : 0;
        ServiceLocator::Register(2, c.registered ? &service : nullptr, c.registered ? sizeof(service) : 0);
        player.restricted = c.restricted;
        // The player rides another carrier than the one being asked about, which shows that riding
        // a carrier holds the world for the others as well.
        player.carrierHandle = c.rides ? ridden.GetHandle() : EntityHandle{};
        SetPlayerCharacter(c.hasPlayer ? &player : nullptr);
        EXPECT_EQ(CharacterVariantB::IsWorldHeld(&carrier_), c.held) << c.what;
    }
    SetPlayerCharacter(nullptr);
    ServiceLocator::Register(2, nullptr, 0);
}

}  // namespace
