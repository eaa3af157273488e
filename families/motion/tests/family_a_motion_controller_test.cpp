/*
 * Checks a motion controller against a real entity, its motion record and an animation component,
 * with the navigation, registry and message services the controller calls. The shared fixture
 * builds one entity turned to face +x and attaches a freshly initialised controller, so a heading
 * of pi/2 throughout means "taken from the entity's facing". The controller keeps headings and
 * speeds in the entity's record, not in itself, so tests change the record or the component, make
 * one call and read the record back. Many fields are first given values that no right answer has,
 * which makes a missing write show. Objects local to a test are registered by address and have to
 * be taken out again before it ends.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/data/registry_entries.h"
#include "engine/interaction/interaction_user.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/tests/family_a_fixture.h"
#include "families/motion/family_a_heading.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/motion/family_a_motion_states.h"

namespace {

constexpr float kPi = 3.14159265f;

// Init needs both the user and the entity, and it reads the entity's facing, so the rotation is
// set before it runs. The controller is then handed to the entity, and no test deletes controller_
// itself. Controllers that are never attached to an entity are deleted by the test that created
// them.
class MotionControllerTest : public FamilyAFixture {
protected:
    void SetUp() override {
        FamilyAFixture::SetUp();
        entity_ = Make(false);
        // Facing +x: heading pi/2.
        entity_->transform.rotation = Quat{0.0f, std::sin(kPi / 4.0f), 0.0f, std::cos(kPi / 4.0f)};
        entity_->animation = &animation_;
        controller_ = FamilyAMotionController::Create(0);
        ASSERT_NE(controller_, nullptr);
        ASSERT_TRUE(FamilyAMotionController::Init(controller_, &user_, entity_));
        entity_->motionController = controller_;
    }
    void TearDown() override {
        // The component is a member of the fixture, so the entity must let go of it before being
        // destroyed. Clips are filed from test locals, and the Reset below keeps their keys from
        // being found by a later test.
        entity_->animation = nullptr;
        Entity::Destroy(entity_);
        AnimClips::Reset();
        FamilyAFixture::TearDown();
    }

    // A read-only view for expectations; tests that prepare values write through
    // entity_->motionRecord. The reference leads to the entity's own record, so it shows what the
    // controller last wrote there.
    const FamilyAMotionRecord& record() const { return entity_->motionRecord; }

    FamilyAEntity* entity_ = nullptr;
    FamilyAMotionController* controller_ = nullptr;
    AnimationComponent animation_{};
    InteractionUser user_;
};

TEST_F(MotionControllerTest, StartsFacingItsEntityWithTheStandModeAndNoMeasuredClip) {
    EXPECT_EQ(controller_->defaultMode, FamilyAMotionController::kStandMode);
    // FLT_MAX is the mark for "no clip measured" in the inverse speed, paired with a clip speed of
    // 0. The rate functions have to recognise it and must not multiply by it.
    EXPECT_EQ(controller_->inverseClipSpeed, FLT_MAX);
    EXPECT_EQ(controller_->clipSpeed, 0.0f);
    EXPECT_TRUE(controller_->IsRegistered());
    EXPECT_EQ(controller_->priority, 240);
    EXPECT_EQ(controller_->GetBlockSize(), 544u);
    EXPECT_NEAR(record().currentHeading, kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(record().targetHeading, kPi / 2.0f, 1e-5f);
    EXPECT_EQ(controller_->GetCurrent(), nullptr);
    // Starts at 1 so that the 0 reported for "no state yet" has to be written by the call.
    // GetModeId returns the address it was given, which is why the result is dereferenced.
    uint64_t mode = 1;
    EXPECT_EQ(*FamilyAMotionController::GetModeId(controller_, &mode), 0u);

    FamilyAMotionController* custom = FamilyAMotionController::Create(0x1234);
    EXPECT_EQ(custom->defaultMode, 0x1234u);
    delete custom;
}

// Each row names the mode asked for, the state it must enter, the two speeds it must leave and the
// mode read back. Starting and stopping both give a current speed of 1 with a target of 0, while
// moving has 1 for both. The last row shows that an unknown mode falls back to standing, and that
// GetModeId then reports the stand mode, not the number asked for.
TEST_F(MotionControllerTest, SetModeChoosesTheStateAndSpeedsAndTheModeIdNamesIt) {
    struct Case {
        uint64_t mode;
        uint64_t stateHash;
        float currentSpeed;
        float targetSpeed;
        uint64_t modeId;
    };
    const Case cases[] = {
        {FamilyAMotionController::kMoveMode, FamilyAMotionStates::kMoveHash, 1.0f, 1.0f,
         FamilyAMotionController::kMoveMode},
        {FamilyAMotionController::kStartMoveMode, FamilyAMotionStates::kStartMoveHash, 1.0f, 0.0f,
         FamilyAMotionController::kStartMoveMode},
        {FamilyAMotionController::kStopMoveMode, FamilyAMotionStates::kStopMoveHash, 1.0f, 0.0f,
         FamilyAMotionController::kStopMoveMode},
        {FamilyAMotionController::kStandMode, FamilyAMotionStates::kStandHash, 0.0f, 0.0f,
         FamilyAMotionController::kStandMode},
        {0x5555, FamilyAMotionStates::kStandHash, 0.0f, 0.0f, FamilyAMotionController::kStandMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both headings are moved off pi/2 before each call; otherwise the value left by the
        // previous row would satisfy the checks even if SetMode wrote none. No Sync is needed
        // afterwards: the new state is readable as soon as SetMode returns.
        entity_->motionRecord.currentHeading = 0.0f;
        entity_->motionRecord.targetHeading = 0.0f;
        FamilyAMotionController::SetMode(controller_, c.mode, -1.0f);
        EXPECT_EQ(controller_->GetCurrentNameHash(), c.stateHash);
        EXPECT_EQ(record().currentSpeed, c.currentSpeed);
        EXPECT_EQ(record().targetSpeed, c.targetSpeed);
        EXPECT_NEAR(record().currentHeading, kPi / 2.0f, 1e-5f);
        EXPECT_NEAR(record().targetHeading, kPi / 2.0f, 1e-5f);
        uint64_t id = 0;
        EXPECT_EQ(*FamilyAMotionController::GetModeId(controller_, &id), c.modeId);
    }
    // The loop's last row ended in the stand state with -1 passed as blend, so this shows that
    // SetMode hands its third argument on unchanged. ApplyDefaultMode then enters the same state
    // again, and the blend becoming 0 proves that it was really re-entered with a value of its
    // own.
    EXPECT_EQ(static_cast<FamilyAStandState*>(controller_->GetCurrent())->blend, -1.0f);

    FamilyAMotionController::ApplyDefaultMode(controller_);
    EXPECT_EQ(controller_->GetCurrentNameHash(), FamilyAMotionStates::kStandHash);
    EXPECT_EQ(static_cast<FamilyAStandState*>(controller_->GetCurrent())->blend, 0.0f);

    // Hold and reaction are reached here through the state table, not through SetMode, and the
    // switch is read after Sync. Hold has a mode id of its own; a reaction has none and reports 0,
    // the same answer as a controller without a state.
    StateRunner::SwitchTo(controller_, FamilyAMotionStates::Get(FamilyAMotionStates::kHold));
    StateRunner::Sync(controller_);
    uint64_t id = 0;
    EXPECT_EQ(*FamilyAMotionController::GetModeId(controller_, &id), FamilyAMotionController::kHoldMode);
    FamilyAMotionStates::SwitchToReaction(controller_, false);
    StateRunner::Sync(controller_);
    EXPECT_EQ(*FamilyAMotionController::GetModeId(controller_, &id), 0u);
}

// The types 1, 26, 27 and 28 ask for resume requests 1 to 4, and the other types tried clear the
// request to 0. Types 2 and 26 set a target speed of 1; the remaining rows set 0, among them type
// 3 and type 0. Apart from 27, each type tried also takes the current heading back from the
// entity's facing.
TEST_F(MotionControllerTest, SetMotionTypeSetsTheResumeRequestAndTargetSpeed) {
    struct Case {
        int32_t type;
        int32_t resume;
        float speed;
    };
    const Case cases[] = {{1, 1, 0.0f},  {2, 0, 1.0f}, {26, 2, 1.0f},
                          {28, 4, 0.0f}, {3, 0, 0.0f}, {0, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The request 9, speed 7 and heading 0 are results no row expects, so each of the three
        // fields must be written anew for its check to pass.
        controller_->resumeRequest = 9;
        entity_->motionRecord.targetSpeed = 7.0f;
        entity_->motionRecord.currentHeading = 0.0f;
        FamilyAMotionController::SetMotionType(controller_, c.type);
        EXPECT_EQ(controller_->resumeRequest, c.resume);
        EXPECT_EQ(record().targetSpeed, c.speed);
        EXPECT_NEAR(record().currentHeading, kPi / 2.0f, 1e-5f);
    }
    // 27 changes only the resume request.
    entity_->motionRecord.targetSpeed = 7.0f;
    entity_->motionRecord.currentHeading = 0.25f;
    FamilyAMotionController::SetMotionType(controller_, 27);
    EXPECT_EQ(controller_->resumeRequest, 3);
    EXPECT_EQ(record().targetSpeed, 7.0f);
    EXPECT_EQ(record().currentHeading, 0.25f);
}

TEST_F(MotionControllerTest, ClipSpeedComesFromTheRootTrackAndWithoutOneEveryRateIsZero) {
    // A clip with a length but no tracks has no root movement to measure. The measurement then
    // gives the "none" pair, FLT_MAX and 0.
    AnimClip flat;
    flat.key = 0xc1;
    flat.frameCount = 30;
    flat.frameTime = 1.0f / 30.0f;
    AnimClips::File(&flat);
    EXPECT_EQ(FamilyAMotionController::MeasureClipSpeed(controller_, 0xc1), FLT_MAX);
    EXPECT_EQ(controller_->clipSpeed, 0.0f);
    // Without the special case for an unmeasured clip, a speed of 50 times FLT_MAX would overflow
    // to infinity and reach playback as a rate. The result has to be exactly 0, whatever speed is
    // asked for.
    for (float speed : {0.0f, 1.0f, 50.0f})
        EXPECT_EQ(FamilyAMotionController::RateForSpeed(controller_, speed), 0.0f);

    AnimClip walk = flat;
    walk.key = 0xc2;
    walk.frameCount = 60;  // two seconds
    // The first track moves 9 along x but carries another name, so a measurement that took track 0
    // instead of searching for the root track would give 4.5. The root track covers 4 units in 60
    // x 1/30 = 2 seconds: speed 2, inverse 0.5. A wanted speed of 3 then needs rate 3 x 0.5 = 1.5,
    // and a rate of 3 gives speed 3 x 2 = 6.
    walk.tracks[0] = AnimTrack{0x1111, Vec4{9.0f, 0.0f, 0.0f, 0.0f}, Quat{}};
    walk.tracks[1] = AnimTrack{FamilyAMotionController::kRootTrack, Vec4{0.0f, 0.0f, 4.0f, 0.0f}, Quat{}};
    walk.trackCount = 2;
    AnimClips::File(&walk);
    EXPECT_NEAR(FamilyAMotionController::MeasureClipSpeed(controller_, 0xc2), 0.5f, 1e-5f);
    EXPECT_NEAR(controller_->clipSpeed, 2.0f, 1e-5f);
    EXPECT_NEAR(FamilyAMotionController::RateForSpeed(controller_, 3.0f), 1.5f, 1e-5f);
    EXPECT_NEAR(FamilyAMotionController::SpeedForRate(controller_, 3.0f), 6.0f, 1e-5f);

    // An unfiled clip measures as none again.
    EXPECT_EQ(FamilyAMotionController::MeasureClipSpeed(controller_, 0xc3), FLT_MAX);
    // The measurement of the walk clip must not linger: had its inverse of 0.5 been kept, this
    // would be 1.5.
    EXPECT_EQ(FamilyAMotionController::RateForSpeed(controller_, 3.0f), 0.0f);
}

// Two results come out of one call. The return value is the product of the four factors and the
// controller's scale, 0.5 x 2 x 3 x 0.5 x 2 = 3, without the speed. The rate stored in the
// playback also takes the current speed, 3 x 0.25 = 0.75.
TEST_F(MotionControllerTest, AnimationRateMultipliesTheFactorsAndTheSpeedOutsideTheUseGroup) {
    AnimPlayback& playback = animation_.playback;
    playback.rateFactors[0] = 0.5f;
    playback.rateFactors[1] = 2.0f;
    playback.rateFactors[2] = 3.0f;
    playback.rateFactors[3] = 0.5f;
    controller_->animationRateScale = 2.0f;
    entity_->motionRecord.currentSpeed = 0.25f;
    EXPECT_FLOAT_EQ(FamilyAMotionController::UpdateAnimationRate(controller_), 3.0f);
    EXPECT_FLOAT_EQ(playback.rate, 0.75f);

    // Suspended: F1 becomes 1.
    entity_->motionMode = FamilyACommand::kSuspend;
    // With the first factor at 1 the product is 1 x 2 x 3 x 0.5 x 2 = 6. The factor is overwritten
    // in the playback itself, so it stays 1 after the motion mode goes back to 0, and the
    // use-group checks below expect 6 for that reason.
    EXPECT_FLOAT_EQ(FamilyAMotionController::UpdateAnimationRate(controller_), 6.0f);
    EXPECT_EQ(playback.rateFactors[0], 1.0f);
    entity_->motionMode = 0;

    // In the use group the speed does not count.
    StateRunner::SwitchTo(controller_, FamilyAMotionStates::Get(FamilyAMotionStates::kUse));
    StateRunner::Sync(controller_);
    EXPECT_TRUE(FamilyAMotionController::IsInUseState(controller_));
    // Speed 0 is the telling value: were the speed still counted, the playback rate would be 0 and
    // an animation in the use group would stand still.
    for (float speed : {0.0f, 0.25f, 4.0f}) {
        entity_->motionRecord.currentSpeed = speed;
        EXPECT_FLOAT_EQ(FamilyAMotionController::UpdateAnimationRate(controller_), 6.0f);
        EXPECT_FLOAT_EQ(playback.rate, 6.0f);
    }

    // An entity without an animation component is allowed: the call returns 0 instead of reading
    // through the pointer.
    entity_->animation = nullptr;
    EXPECT_EQ(FamilyAMotionController::UpdateAnimationRate(controller_), 0.0f);
}

// What the listener callback saw: how often it ran and who sent the last message. The sender is
// kept as a handle, which can be resolved after the callback has returned.
struct Heard {
    int32_t count = 0;
    EntityHandle sender;
};

// The context is the pointer given at registration, so the cast is right only while this callback
// is registered with a Heard. Registration and removal therefore pass the same three values.
void CountListenerMessage(void* context, NamedMessage* message) {
    auto* heard = static_cast<Heard*>(context);
    heard->count += 1;
    heard->sender = message->sender;
}

// PreUpdate is run in three situations: no listener set, a live one, and one destroyed since. The
// count goes 0, 1, 1, so a destroyed listener is passed over without the controller being told to
// drop it.
TEST_F(MotionControllerTest, PreUpdateTellsOnlyALiveListener) {
    Heard heard;
    RegisterNamedMessageListener(FamilyAMotionController::kListenerMessage, &CountListenerMessage, &heard);
    FamilyAMotionController::PreUpdate(controller_);
    EXPECT_EQ(heard.count, 0);

    FamilyAEntity* listener = Make(false);
    FamilyAMotionController::SetListener(controller_, listener);
    FamilyAMotionController::PreUpdate(controller_);
    EXPECT_EQ(heard.count, 1);
    // The message names the listener as its sender, not the controller's own entity.
    EXPECT_EQ(heard.sender.Resolve(), listener);

    Entity::Destroy(listener);
    FamilyAMotionController::PreUpdate(controller_);
    EXPECT_EQ(heard.count, 1);
    // The context points at a local of this test, so the registration must end before heard goes
    // out of scope. The checks above use EXPECT, not ASSERT, and a failing one still lets this
    // line run.
    UnregisterNamedMessageListener(FamilyAMotionController::kListenerMessage, &CountListenerMessage, &heard);
}

// Relocate is for a block whose bytes have already been copied elsewhere. It adds the distance
// between the blocks to pointers that lead into the old block's range and leaves the others as
// they are. The range is half open: its first byte belongs to it, which the user at offset 0
// tests, and its end does not.
TEST_F(MotionControllerTest, RelocateMovesOnlyThePointersInsideTheOldBlock) {
    // A controller and its interaction user in one block, the user at its very start, the entity
    // outside it.
    struct Block {
        InteractionUser user;
        // Raw storage with the controller's alignment and size, so that it can be built in place
        // with Construct and copied as bytes. Because no constructor or destructor runs by itself
        // for it, the test calls the destructor by hand.
        alignas(FamilyAMotionController) unsigned char controller[sizeof(FamilyAMotionController)];
    };
    auto from = std::make_unique<Block>();
    auto* original = reinterpret_cast<FamilyAMotionController*>(from->controller);
    FamilyAMotionController::Construct(original, 0);
    original->interactionUser = &from->user;
    original->entity = entity_;

    auto to = std::make_unique<Block>();
    // Copied bytewise and not by assignment, so the copy still holds the old addresses, which is
    // the state Relocate expects. Calling it before the copy would adjust an object that has no
    // contents yet.
    std::memcpy(static_cast<void*>(to->controller), from->controller, sizeof(FamilyAMotionController));
    auto* moved = reinterpret_cast<FamilyAMotionController*>(to->controller);
    const ptrdiff_t delta = reinterpret_cast<uint8_t*>(to.get()) - reinterpret_cast<uint8_t*>(from.get());
    moved->Relocate(delta, from.get(), reinterpret_cast<uint8_t*>(from.get()) + sizeof(Block));
    EXPECT_EQ(moved->interactionUser, &to->user);
    EXPECT_EQ(moved->entity, entity_);

    // A pointer to the first byte past the old block is not the block's own.
    auto* pastTheEnd =
        reinterpret_cast<FamilyAEntity*>(reinterpret_cast<uint8_t*>(from.get()) + sizeof(Block));
    // If the end of the range counted as inside, this pointer would be shifted by delta and
    // differ. It serves as an address only and is never read through.
    moved->entity = pastTheEnd;
    moved->Relocate(delta, from.get(), reinterpret_cast<uint8_t*>(from.get()) + sizeof(Block));
    EXPECT_EQ(moved->entity, pastTheEnd);
    // The pointer past the end leads to no entity, so a real one is put back before the destructor
    // runs. The copy has taken the original's place, and the destructor is run just once, on the
    // copy.
    moved->entity = entity_;
    moved->~FamilyAMotionController();
}

TEST_F(MotionControllerTest, HeadingSettersWriteTheHeadingsAndSpeedsTheyName) {
    // Facing +x (heading pi/2); the record starts at rest.
    FamilyAMotionRecord& r = entity_->motionRecord;
    // Nonzero starting values for the turn state, speed rate and current speed show which setter
    // clears a field and which leaves it alone. SetTurnTarget keeps the turn state, while both
    // SetAll forms clear it.
    r.turnState = 0.7f;
    r.speedRate = 0.3f;
    r.currentSpeed = 0.25f;

    FamilyAMotionController::SetTurnTarget(controller_, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 2.0f);
    EXPECT_FLOAT_EQ(r.targetHeading, 0.0f);
    EXPECT_FLOAT_EQ(r.currentHeading, 0.0f);
    EXPECT_FLOAT_EQ(r.targetSpeed, 2.0f);
    EXPECT_FLOAT_EQ(r.currentSpeed, 0.25f);  // only the target speed
    EXPECT_FLOAT_EQ(r.turnState, 0.7f);

    // The height of 4 is ignored: the heading is atan2(-1, 0) = -pi/2. The speed is the argument
    // 3, not a length taken from the vector.
    EXPECT_EQ(FamilyAMotionController::SetAllFromDirection(controller_, Vec4{-1.0f, 4.0f, 0.0f, 0.0f}, 3.0f),
              0);
    EXPECT_NEAR(r.currentHeading, -kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(r.targetHeading, -kPi / 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.currentSpeed, 3.0f);
    EXPECT_FLOAT_EQ(r.targetSpeed, 3.0f);
    EXPECT_FLOAT_EQ(r.turnState, 0.0f);
    EXPECT_FLOAT_EQ(r.speedRate, 0.3f);  // the direction form keeps the speed rate

    r.turnState = 0.7f;
    // Here the vector supplies the speed as well. With x 3 and z 4 the horizontal length is 5;
    // counting the height of 9 would give about 10.3. Unlike the direction form, this one clears
    // the speed rate.
    EXPECT_EQ(FamilyAMotionController::SetAllFromVector(controller_, Vec4{3.0f, 9.0f, 4.0f, 0.0f}), 0);
    EXPECT_NEAR(r.currentHeading, std::atan2(3.0f, 4.0f), 1e-5f);
    EXPECT_NEAR(r.targetHeading, std::atan2(3.0f, 4.0f), 1e-5f);
    EXPECT_FLOAT_EQ(r.currentSpeed, 5.0f);  // the horizontal length only
    EXPECT_FLOAT_EQ(r.targetSpeed, 5.0f);
    EXPECT_FLOAT_EQ(r.turnState, 0.0f);
    EXPECT_FLOAT_EQ(r.speedRate, 0.0f);

    // A vertical vector has no heading of its own: the facing's, at speed 0.
    FamilyAMotionController::SetAllFromVector(controller_, Vec4{0.0f, 7.0f, 0.0f, 0.0f});
    EXPECT_NEAR(r.currentHeading, kPi / 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.currentSpeed, 0.0f);
}

// The velocity is stored in the entity's frame, so it has to be rotated by the entity's transform
// before a heading can be taken from it. The speed written is its length times the inverse clip
// speed, in other words a playback rate and not a world speed.
TEST_F(MotionControllerTest, FaceLookTargetTakesTheVelocityInTheWorldAndScalesItByTheClip) {
    FamilyAMotionRecord& r = entity_->motionRecord;
    // Forward in the entity's frame is +x in the world.
    entity_->localVelocity = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    r.currentHeading = 1.0f;
    r.currentSpeed = 9.0f;
    FamilyAMotionController::FaceLookTarget(controller_);
    EXPECT_NEAR(r.currentHeading, kPi / 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.currentSpeed, 0.0f);  // the clip is not measured

    // Set directly instead of measuring a clip: a velocity of length 2 times 0.5 gives the speed 1
    // expected below.
    controller_->inverseClipSpeed = 0.5f;
    entity_->localVelocity = Vec4{-2.0f, 0.0f, 0.0f, 0.0f};  // -x of the entity is +z of the world
    FamilyAMotionController::FaceLookTarget(controller_);
    EXPECT_NEAR(r.currentHeading, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.currentSpeed, 1.0f);

    // Zero velocity has no direction, so the heading falls back to the entity's facing of pi/2 and
    // does not stay at the 0 left by the call before.
    entity_->localVelocity = Vec4{};
    FamilyAMotionController::FaceLookTarget(controller_);
    EXPECT_NEAR(r.currentHeading, kPi / 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.currentSpeed, 0.0f);
}

// The pose is turned when the controller is in the move state, the node has an item and neither of
// the two flag bits tried here is set. On refusal the output is left untouched, so a caller must
// look at the result before using it.
TEST_F(MotionControllerTest, FaceAlongHeadingTurnsThePoseOnlyWhileMovingOnAFreeNode) {
    const int item = 0;
    FamilyAPoseNode node{&item, 0};
    Transform source;
    source.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    Transform out;
    // A position unlike the source's, so that a write made by a refused call would show in the
    // check that x is still -5.
    out.position = Vec4{-5.0f, -5.0f, -5.0f, 1.0f};

    EXPECT_FALSE(FamilyAMotionController::FaceAlongHeading(controller_, &node, source, &out));  // no state
    FamilyAMotionController::SetMode(controller_, FamilyAMotionController::kMoveMode, 0.0f);
    const FamilyAPoseNode blocked[] = {{nullptr, 0}, {&item, 0x8}, {&item, 0x4000}};
    for (const FamilyAPoseNode& b : blocked)
        EXPECT_FALSE(FamilyAMotionController::FaceAlongHeading(controller_, &b, source, &out));
    EXPECT_FALSE(FamilyAMotionController::FaceAlongHeading(controller_, nullptr, source, &out));
    EXPECT_FLOAT_EQ(out.position.x, -5.0f);

    entity_->motionRecord.currentHeading = 0.0f;  // +z
    ASSERT_TRUE(FamilyAMotionController::FaceAlongHeading(controller_, &node, source, &out));
    // Success takes the position from the source, while the rotation comes from the heading: 0 is
    // +z, so the rotated forward axis has z 1.
    EXPECT_FLOAT_EQ(out.position.x, 1.0f);
    EXPECT_FLOAT_EQ(out.position.z, 3.0f);
    Vec4 forward = Transform::Rotate(&out, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(forward.z, 1.0f, 1e-5f);

    // The heading is still 0 here, so a forward axis of -x can come only from the override, which
    // therefore wins over the record. The up axis is checked too: a half turn the wrong way, about
    // x or z, would tip the pose over.
    entity_->facingOverrideSet = 1;
    entity_->facingOverride = Vec4{-1.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(FamilyAMotionController::FaceAlongHeading(controller_, &node, source, &out));
    forward = Transform::Rotate(&out, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(forward.x, -1.0f, 1e-5f);
    EXPECT_NEAR(Transform::Rotate(&out, Vec4{0.0f, 1.0f, 0.0f, 0.0f}).y, 1.0f, 1e-5f);
}

TEST_F(MotionControllerTest, GraphQueriesAndTheGraphVariableHook) {
    // The value needs more than 32 bits. A time cut to 32 bits anywhere on the way would come back
    // as 0, because its low half is empty.
    GetEntityClock()->now = 0x500000000;
    entity_->clock = GetEntityClock();
    controller_->inverseClipSpeed = 2.0f;
    FamilyAMotionController::OnGraphVariable(controller_, 0xd929926dbf27f334, 0, 1);
    EXPECT_EQ(controller_->lastGraphEventTime, 0x500000000);
    EXPECT_EQ(controller_->inverseClipSpeed, FLT_MAX);  // measured again: the entity names no clip

    // HasGraphChanged compares the component's graph with the one last stamped, so it stays true
    // until StampGraphId is called and turns true again when 7 becomes 8. It does not stamp by
    // itself, and repeated queries agree.
    animation_.graphResource = 7;
    EXPECT_TRUE(FamilyAMotionController::HasGraphChanged(controller_));
    FamilyAMotionController::StampGraphId(controller_);
    EXPECT_FALSE(FamilyAMotionController::HasGraphChanged(controller_));
    animation_.graphResource = 8;
    EXPECT_TRUE(FamilyAMotionController::HasGraphChanged(controller_));
    // An entity without animation has graph 0, so a stamp of 0 stands.
    entity_->animation = nullptr;
    FamilyAMotionController::StampGraphId(controller_);
    EXPECT_FALSE(FamilyAMotionController::HasGraphChanged(controller_));
    // Attached again because the queries below go through the controller, which reaches the
    // component by way of the entity.
    entity_->animation = &animation_;

    struct Case {
        uint8_t present, busy;
        uint64_t state;
        bool expected;
    };
    // Three conditions must hold together: present, not busy and in the named state. Each of the
    // false rows breaks exactly one of them.
    const Case cases[] = {{1, 0, FamilyAMotionController::kGraphBState, true},
                          {0, 0, FamilyAMotionController::kGraphBState, false},
                          {1, 1, FamilyAMotionController::kGraphBState, false},
                          {1, 0, 0x1234, false}};
    for (const Case& c : cases) {
        animation_.graphBPresent = c.present;
        animation_.graphBBusy = c.busy;
        animation_.graphBState = c.state;
        EXPECT_EQ(FamilyAMotionController::IsGraphBInState(controller_), c.expected);
    }

    // A component without the parameter and a null component both read as 0, so a caller cannot
    // tell a missing value from a stored 0.
    EXPECT_EQ(FamilyAMotionController::GetFamilyGraphValue(&animation_), 0.0f);
    EXPECT_EQ(FamilyAMotionController::GetFamilyGraphValue(nullptr), 0.0f);
    AnimationComponent::AddParameter(&animation_, FamilyAMotionController::kFamilyGraphValue)->value = 0.75f;
    EXPECT_EQ(FamilyAMotionController::GetFamilyGraphValue(&animation_), 0.75f);
}

// The two missing cases differ: an entity without an agent knows no obstacles and any point is
// clear, while a controller without an entity answers false.
TEST_F(MotionControllerTest, APointIsClearUnlessAnObstacleOfTheAgentCoversIt) {
    const Vec4 point{4.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(FamilyAMotionController::IsPointClear(controller_, point));  // no agent
    NavigationAgent agent;
    // The obstacle's centre is 0.5 from the point, within its size of 1, so the point is covered.
    // The point at x 9 lies 4.5 away and is clear.
    agent.obstacles[0] = NavObstacle{Vec4{4.5f, 0.0f, 0.0f, 1.0f}, 1.0f, 1, 0xffff};
    agent.obstacleCount = 1;
    entity_->navAgent = &agent;
    EXPECT_FALSE(FamilyAMotionController::IsPointClear(controller_, point));
    EXPECT_TRUE(FamilyAMotionController::IsPointClear(controller_, Vec4{9.0f, 0.0f, 0.0f, 1.0f}));
    // The agent is a local, so the entity must drop it before the test returns and TearDown
    // destroys the entity.
    entity_->navAgent = nullptr;

    FamilyAMotionController* orphan = FamilyAMotionController::Create(0);
    EXPECT_FALSE(FamilyAMotionController::IsPointClear(orphan, point));
    delete orphan;
}

TEST_F(MotionControllerTest, DebugTextsNameTheStateAndStayInsideTheirBuffer) {
    EXPECT_STREQ(FamilyAMotionController::GetStateLabel(controller_), "");
    FamilyAMotionController::SetMode(controller_, FamilyAMotionController::kMoveMode, 0.0f);
    EXPECT_STREQ(FamilyAMotionController::GetStateLabel(controller_),
                 FamilyAMotionStates::Get(FamilyAMotionStates::kMove)->name);
    // 12 and -1 lie beyond the two ends of the known kinds. Both must give a fixed text and never
    // index a table.
    EXPECT_STREQ(FamilyAMotionController::GetUseKindName(12), "unknown");
    EXPECT_STREQ(FamilyAMotionController::GetUseKindName(-1), "unknown");

    // Twelve bytes hold eleven characters and the terminator, so "in transition" is cut to "in
    // transiti". Filling the buffer with x first makes a missing terminator visible.
    char text[12];
    std::memset(text, 'x', sizeof(text));
    controller_->flags |= FamilyAMotionController::kInTransition;
    FamilyAMotionController::Describe(controller_, text, sizeof(text));
    EXPECT_EQ(text[sizeof(text) - 1], '\0');
    EXPECT_EQ(std::string(text), std::string("in transition").substr(0, sizeof(text) - 1));

    // The entity's motion record gives the headings and speeds.
    controller_->flags &= ~FamilyAMotionController::kInTransition;
    // Four different numbers, so that a swapped pair would change the text. Each pair is printed
    // as current/target with two decimals.
    entity_->motionRecord.currentHeading = 1.0f;
    entity_->motionRecord.targetHeading = 2.0f;
    entity_->motionRecord.currentSpeed = 3.0f;
    entity_->motionRecord.targetSpeed = 4.0f;
    char whole[128];
    FamilyAMotionController::Describe(controller_, whole, sizeof(whole));
    EXPECT_EQ(std::string(whole), std::string("settled ") +
                                      FamilyAMotionController::GetStateLabel(controller_) +
                                      " heading 1.00/2.00 speed 3.00/4.00");
}

// The two functions are inverses on headings between -pi and pi: a heading becomes (sin h, 0, cos
// h), and atan2 brings it back. The values tried stay inside that range, since 4.0 would return as
// 4.0 - 2 pi. A vector with no horizontal part gives 0, and the output pointer may be null.
TEST(FamilyAHeading, HeadingsAndDirectionsAgree) {
    float out = 9.0f;
    EXPECT_EQ(FamilyAHeadingOf(&out, Vec4{0.0f, 5.0f, 0.0f, 0.0f}), 0.0f);
    EXPECT_EQ(FamilyAHeadingOf(&out, Vec4{}), 0.0f);
    EXPECT_NEAR(FamilyAHeadingOf(&out, Vec4{1.0f, 0.0f, 0.0f, 0.0f}), kPi / 2.0f, 1e-6f);
    EXPECT_NEAR(out, kPi / 2.0f, 1e-6f);
    for (float h : {0.0f, 0.7f, -2.0f, 3.0f}) {
        Vec4 direction;
        FamilyADirectionOfHeading(&h, &direction);
        EXPECT_NEAR(direction.x, std::sin(h), 1e-5f);
        EXPECT_NEAR(direction.z, std::cos(h), 1e-5f);
        EXPECT_EQ(direction.y, 0.0f);
        EXPECT_NEAR(FamilyAHeadingOf(nullptr, direction), h, 1e-5f);
    }
}

// The clips an entity names by kind: 0xc100 + kind.
class KindClipEntity : public FamilyAEntity {
public:
    uint64_t GetClipKey(int32_t kind, int32_t) const override { return 0xc100 + static_cast<uint64_t>(kind); }
};

TEST_F(MotionControllerTest, TheMoveClipIsTheEntitysClipOfKindOne) {
    KindClipEntity* entity = Make<KindClipEntity>(false);
    entity->animation = &animation_;
    FamilyAMotionController* controller = FamilyAMotionController::Create(0);
    ASSERT_TRUE(FamilyAMotionController::Init(controller, &user_, entity));
    entity->motionController = controller;
    // Both clips last 30 x 1/30 = 1 second. Key 0xc101 moves 2 units and key 0xc102 moves 4, so
    // the measured speed, 2 or 4, says which one was used.
    AnimClip clips[2];
    for (int32_t i = 0; i < 2; ++i) {
        clips[i].key = 0xc101 + static_cast<uint64_t>(i);
        clips[i].frameCount = 30;
        clips[i].frameTime = 1.0f / 30.0f;
        clips[i].tracks[0] =
            AnimTrack{FamilyAMotionController::kRootTrack, Vec4{0, 0, 2.0f * (i + 1), 0}, Quat{}};
        clips[i].trackCount = 1;
        AnimClips::File(&clips[i]);
    }
    FamilyAMotionController::MeasureMoveClipSpeed(controller);
    EXPECT_NEAR(controller->clipSpeed, 2.0f, 1e-5f) << "kind 1's clip, not kind 2's";
    // This entity borrows the fixture's component, so it needs the same release before destruction
    // that TearDown does for entity_.
    entity->animation = nullptr;
    Entity::Destroy(entity);
}

// The profile is found in two steps: the entity's data record names a definition, and the
// definition's default profile id names the profile. Both are registered before Init is called
// again; the Init in SetUp ran before the record was set.
TEST_F(MotionControllerTest, InitTakesTheDefinitionsProfileAndShutdownLeavesNoUse) {
    constexpr uint64_t kDefinitionKey = 0x5154;
    constexpr uint64_t kProfile = 0x9f0f11e;
    FamilyADefinition definition{};
    definition.defaultProfileId = kProfile;
    FamilyAMotionProfile profile{};
    NameRegistry::Register(kDefinitionKey, &definition);
    NameRegistry::Register(kProfile, &profile);
    NamedRef::Init(&entity_->dataRecord, kDefinitionKey, 0);
    ASSERT_TRUE(FamilyAMotionController::Init(controller_, &user_, entity_));
    EXPECT_EQ(NamedRef::Get(&controller_->profile), &profile);

    // A phase and an object as if a use were under way. Shutdown must end it: phase 0 and object
    // -1, the value for "no object".
    controller_->usePhase = 2;
    controller_->useObject = 12;
    FamilyAMotionController::Shutdown(controller_);
    EXPECT_EQ(controller_->usePhase, 0);
    EXPECT_EQ(controller_->useObject, -1);
    // The definition and profile are locals, so the entity's reference is cleared and both names
    // are removed before TearDown destroys the entity.
    NamedRef::Init(&entity_->dataRecord, 0, 0);
    NameRegistry::Unregister(kProfile);
    NameRegistry::Unregister(kDefinitionKey);
}

// ResetGoal clears the goal and the hold flag at once and sets a countdown of 1. PostUpdate takes
// it down to 0 and then leaves it there, so the reset can be seen for exactly one update.
TEST_F(MotionControllerTest, AResetGoalLastsOnePostUpdateAndTheGoalIsNoLongerValid) {
    entity_->motionRecord.goalValid = 1;
    controller_->flags |= FamilyAMotionController::kHoldStill;
    FamilyAMotionController::ResetGoal(controller_);
    EXPECT_EQ(record().goalValid, 0);
    EXPECT_EQ(record().goalResetCountdown, 1);
    EXPECT_FALSE(FamilyAMotionController::IsHoldingStill(controller_));
    FamilyAMotionController::PostUpdate(controller_);
    EXPECT_EQ(record().goalResetCountdown, 0);
    FamilyAMotionController::PostUpdate(controller_);
    EXPECT_EQ(record().goalResetCountdown, 0) << "never below 0";
}

// With the tracking flag set, Tick writes 1 when the tracked name leads to an item and 0 when it
// leads to none. setCount counts the writes, which is how a Tick that sets the same value again
// can be told from one that sets nothing: three Ticks make two writes.
TEST_F(MotionControllerTest, TheTrackedResourceSetsTheSwitchParameterOnlyWhenWhatItNamesChanges) {
    constexpr uint64_t kParameter = 0x81b46a69304ee2c9;
    AnimParameter* parameter = AnimationComponent::EnsureParameter(&animation_, kParameter, 1, 0);
    ASSERT_NE(parameter, nullptr);
    entity_->flagsC |= FamilyAEntity::kTrackResource;
    int32_t item = 0;
    NameRegistry::Register(FamilyAMotionController::kTrackedResource, &item);
    FamilyAMotionController::Tick(controller_);
    EXPECT_EQ(parameter->value, 1.0f);
    EXPECT_EQ(parameter->setCount, 1u);
    FamilyAMotionController::Tick(controller_);
    EXPECT_EQ(parameter->setCount, 1u) << "the same item sets nothing";
    // Removing the name is the change the third Tick must notice. It also ends the registry's hold
    // on item, which is a local.
    NameRegistry::Unregister(FamilyAMotionController::kTrackedResource);
    FamilyAMotionController::Tick(controller_);
    EXPECT_EQ(parameter->value, 0.0f);
    EXPECT_EQ(parameter->setCount, 2u);
    entity_->flagsC &= static_cast<uint8_t>(~FamilyAEntity::kTrackResource);
}

// The label depends on the object the controller refers to by id, and its kind is read at each
// call: changing object.kind from 4 to 1 alters the label without a new state or id.
TEST_F(MotionControllerTest, TheStateLabelNamesUseObjectKindsZeroToThreeOnly) {
    EngineObject object{};
    object.kind = 4;
    controller_->useObject = static_cast<int32_t>(ObjectId::Make(&object));
    FamilyAMotionStates::SwitchToStand(controller_, 0.0f);
    StateRunner::Sync(controller_);
    EXPECT_STREQ(FamilyAMotionController::GetStateLabel(controller_), "FamilyAStandState");
    object.kind = 1;
    EXPECT_STRNE(FamilyAMotionController::GetStateLabel(controller_), "FamilyAStandState");
    // The object is a local, so its id is forgotten and the controller's reference set back to -1
    // before it goes away.
    ObjectId::Forget(&object);
    controller_->useObject = -1;
    // The state table answers null just past either end, so kCount is a bound and not a state.
    EXPECT_EQ(FamilyAMotionStates::Get(FamilyAMotionStates::kCount), nullptr);
    EXPECT_EQ(FamilyAMotionStates::Get(-1), nullptr);
}

}  // namespace
