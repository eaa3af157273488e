/*
 * Takes a character's ride component from mount to dismount on a two-seat carrier, with its seat
 * switches, waiting dismounts, pose, hands and per-frame mirroring of the carrier. No game loop
 * runs: a test points the graph at an animation state, raises the frame number or the clock by
 * hand and calls the component. What the component decided is then read from the graph's latest
 * request, its own flags, the rider's attach record and the carrier's slots. The fixtures build on
 * each other, the later ones adding a hand-contact set or a carrier with a graph of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "animation/limb_contact.h"
#include "behaviour/behaviour_module.h"
#include "character/class/character_component_table.h"
#include "character/class/slot_question_survey.h"
#include "character/variants/carrier_seat_controller.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component27.h"
#include "components/ride_interaction.h"
#include "components/ride_pose_state.h"
#include "engine/actors/ride_object.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_query.h"
#include "engine/animation/animation.h"
#include "engine/animation/attach_record.h"
#include "engine/animation/graph_action.h"
#include "engine/animation/layer_stack.h"
#include "engine/animation/variant_channel.h"
#include "engine/core/assert.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/core/name_hash_append.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/motion/entity_placement.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "options/frame_state.h"

namespace {

using Ride = CharacterComponent15;

constexpr uint64_t kMainTuning = 0x1111;
constexpr uint64_t kAltTuning = 0x2222;

// A rider and a two-seat carrier 10 m along x, with the clock service, a main and an
// alternative tuning and a seat controller whose answers the tests set.
class RideTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Built in place inside frameBlock_, which is why the block is aligned and TearDown calls
        // the destructor itself.
        frame_ = FrameState::Construct(frameBlock_);
        frame_->frameCounter = 100;
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
        GetEntityClock()->now = SecondsToWorldTime(50);
        // The switch blends differ, 0.4 and 0.7, so a request shows which tuning it came from.
        main_.switchBlend = 0.4f;
        main_.followWeight = 0.0f;
        alt_.switchBlend = 0.7f;
        // Registered by address before the ride component starts, so a test can change main_ later
        // and the component reads the new values.
        NameRegistry::Register(kMainTuning, &main_);
        NameRegistry::Register(kAltTuning, &alt_);

        ASSERT_NE(Entity::CreateAnimationComponent(&rider_), nullptr);
        graph_ = AnimationComponent::GetGraph(Entity::GetAnimationComponent(&rider_));
        rider_.componentTable = CharacterComponentTable::Create();
        rider_.rideTuningNames[0] = kMainTuning;
        rider_.rideTuningNames[1] = kAltTuning;
        ride_ = Ride::Create(&rider_);
        ASSERT_NE(ride_, nullptr);
        ComponentTable::Set(rider_.componentTable, Ride::kSlot, ride_);
        ride_->Start(&rider_, 0);

        carrier_.transform.position = {10.0f, 0.0f, 0.0f, 1.0f};
        // The seats mirror each other in z, so the sign of z tells the seat, and the anchors lie
        // at height 1.0 while the reference points lie at 1.2, so the height tells which of the
        // two a position came from.
        carrier_.seatAnchors[0].position = {0.0f, 1.0f, 0.5f, 1.0f};
        carrier_.seatAnchors[1].position = {0.0f, 1.0f, -0.5f, 1.0f};
        carrier_.referencePoints[0].position = {0.0f, 1.2f, 0.5f, 1.0f};
        carrier_.referencePoints[1].position = {0.0f, 1.2f, -0.5f, 1.0f};
        carrier_.seatController = &controller_;
    }
    void TearDown() override {
        ComponentTable::Set(rider_.componentTable, Ride::kSlot, nullptr);
        NameRegistry::Unregister(kMainTuning);
        NameRegistry::Unregister(kAltTuning);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        frame_->~FrameState();
        // From here on the calls reset global state that a test may have changed and that outlives
        // the fixture.
        Engine::SetAlternativeMode(false);
        Engine::SetGlobalLevel(0, 0.0f);
        SurfacePoints::Clear();
        Entity::ForgetPlacement(&carrier_);  // leaving stops the carrier; the next test starts clean
    }

    // Moves only the frame number: no update runs and the clock stands still. Mounting counts for
    // the frame it happened in, so tests call this to get past it.
    void NextFrame() { ++frame_->frameCounter; }
    // The carrier gives the rider a seat, as a used interactive object would.
    void GiveSeat(int32_t seat, bool immediate = false) {
        // The side is given and of kind 0, so a mount made through here plays the right-hand
        // action wherever the rider stands.
        CharacterVariantB::ReleaseOccupantAndNotify(&carrier_, &rider_, seat, immediate, false,
                                                    RideSide{0, 1});
    }
    void PlayState(uint64_t name, float time) {
        // state_ is overwritten in place, so a later call replaces the state the graph sees;
        // nothing is blended or requested.
        state_ = AnimState{name, time, 0, 1.0f};
        graph_->activeState = &state_;
    }

    ScopedAssertThrow assertThrow_;
    alignas(16) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
    RideTuning main_{};
    RideTuning alt_{};
    CharacterVariantC rider_;
    CharacterVariantB carrier_;
    CarrierSeatController controller_;
    Ride* ride_ = nullptr;
    AnimGraph* graph_ = nullptr;
    AnimState state_{};
};

TEST_F(RideTest, WithoutACharacterOwnerBothTuningsTakeTheDefaultName) {
    Ride* loose = Ride::Create(nullptr);
    ASSERT_NE(loose, nullptr);
    WorldEntity plain;
    // A plain entity carries no tuning names, so both references take the default instead of
    // staying empty.
    loose->Start(&plain, 0);
    EXPECT_EQ(loose->tuningRef.id, Ride::kDefaultTuningName);
    EXPECT_EQ(loose->altTuningRef.id, Ride::kDefaultTuningName);
    EXPECT_EQ(loose->altTuningName, Ride::kDefaultTuningName);
    delete loose;
}

// Started on its rider, the component binds its seat track to the rider with the limb
// contact's chain name.
TEST_F(RideTest, StartBindsTheSeatTrackToTheRiderWithTheContactChain) {
    const AlignmentTrack* track = ride_->GetSeatTrack();
    EXPECT_EQ(track->owner.Resolve(), &rider_);
    EXPECT_EQ(track->chainName, LimbContact::kChainName);
    EXPECT_EQ(track->bound, 1);
}

TEST_F(RideTest, TheAlternativeTuningIsTakenOnlyWhenItsConditionHoldsAndItIsSet) {
    EXPECT_EQ(ride_->GetTuning(), &main_) << "the condition does not hold";
    Engine::SetAlternativeMode(true);
    EXPECT_EQ(ride_->GetTuning(), &alt_);
    // The alternative mode is still on, so the fall back to the main tuning comes from the missing
    // record alone.
    ride_->SetAltTuning(0x9999);  // names no record
    EXPECT_EQ(ride_->GetTuning(), &main_) << "an unset alternative falls back";
    Engine::SetAlternativeMode(false);

    ride_->SetBlendOverride(0.3f);
    ride_->SetTuning(kMainTuning);
    EXPECT_EQ(ride_->blendOverrideSet, 0) << "a tuning change drops the override";
    // The value itself stays; blendOverrideSet alone says whether it counts.
    EXPECT_FLOAT_EQ(ride_->blendOverride, 0.3f);
}

TEST_F(RideTest, WithoutALiveCarrierTheRiderIsFreeAndRidesNothing) {
    for (bool mount : {false, true})
        for (bool dismount : {false, true}) EXPECT_TRUE(ride_->IsFree(mount, dismount));
    GiveSeat(0);
    ASSERT_EQ(ride_->GetCarrier(), &carrier_);
    EXPECT_FALSE(ride_->IsFree(false, false)) << "mounting this frame";

    // A stale handle reads as no carrier everywhere.
    ride_->carrier.id += 1;
    // The carrier's slot still names the rider at this point; only the rider's own handle has
    // stopped resolving.
    EXPECT_EQ(ride_->GetCarrier(), nullptr);
    EXPECT_TRUE(ride_->IsFree(false, false));
    EXPECT_FALSE(ride_->IsMounting());
    Transform point;
    uint8_t found = 1;
    ride_->GetSeatPoint(&point, &found);
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(ride_->RequestDismount(false));
}

TEST(RideDebugColour, EachIndexHasItsColourAndOthersAreOpaqueWhite) {
    const struct {
        int32_t index;
        float rgba[4];
    } cases[] = {
        {0, {0.5f, 0.5f, 0.5f, 1.0f}},  {1, {1.0f, 1.0f, 1.0f, 1.0f}}, {2, {1.0f, 0.5f, 0.0f, 1.0f}},
        {3, {1.0f, 0.0f, 1.0f, 1.0f}},  {4, {0.0f, 1.0f, 1.0f, 1.0f}}, {7, {1.0f, 1.0f, 1.0f, 1.0f}},
        {-1, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const auto& k : cases) {
        float out[4] = {};
        DebugColour(out, k.index);
        for (int32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], k.rgba[i]) << k.index << " " << i;
    }
}

TEST_F(RideTest, MountingSeatZeroPlaysTheSidesFrontActionAndPlacesTheRider) {
    rider_.transform.position = {12.0f, 0.0f, 0.0f, 1.0f};  // on the carrier's right
    GiveSeat(0);
    EXPECT_EQ(ride_->GetSeat(), 0);
    // Seat 0 takes the side's action name with "_front" hashed on; the seat behind takes the bare
    // name.
    EXPECT_EQ(graph_->requestedState, ContinueNameHash(Ride::kMountRight, "_front"));
    EXPECT_FLOAT_EQ(graph_->requestBlend[0], Ride::kPerformBlendIn) << "no action entry: the perform blend";
    EXPECT_EQ(ride_->flags & (Ride::kRidingLayersUp | Ride::kReapplySeatPoints),
              Ride::kRidingLayersUp | Ride::kReapplySeatPoints);
    EXPECT_EQ(ride_->mountFrame, 100);
    EXPECT_EQ(ride_->mountTime, SecondsToWorldTime(50));
    EXPECT_FLOAT_EQ(rider_.transform.position.z, 0.5f) << "placed at the seat anchor";
    EXPECT_FLOAT_EQ(ride_->seatPoint1.position.z, -0.5f);
    EXPECT_EQ(Entity::GetAttachRecord(&rider_)->seatOne, 0);
    EXPECT_EQ(CharacterVariantB::GetOccupantOfTypeY(&carrier_, 0), &rider_);
    EXPECT_EQ(graph_->activeTargetState, graph_->requestedState) << "the mount aims at its seat";
    // Height 1.2 is the seat's reference point, not the anchor at 1.0: the rider is placed by the
    // anchor, while the action aims at the reference point.
    EXPECT_FLOAT_EQ(graph_->activeTarget.position.y, 1.2f);
    EXPECT_FLOAT_EQ(graph_->activeTarget.position.z, 0.5f);
}

TEST_F(RideTest, TheSideGivenOrTheRidersPositionPicksTheMountSide) {
    // The second number of the side says whether the first one counts. In the last case kind 0
    // would mean the right, but it is not given, and a rider at x = 8 beside a carrier at 10 is on
    // the left.
    const struct {
        RideSide side;
        float riderX;
        uint64_t action;
    } cases[] = {
        {{0, 1}, 8.0f, Ride::kMountRight},   // given: kind 0 is the right
        {{1, 1}, 12.0f, Ride::kMountLeft},   // given: kind 1 is the left
        {{1, 0}, 12.0f, Ride::kMountRight},  // not given: the rider stands to the right
        {{0, 0}, 8.0f, Ride::kMountLeft},
    };
    for (const auto& k : cases) {
        rider_.transform.position = {k.riderX, 0.0f, 0.0f, 1.0f};
        // The seat behind keeps the suffix for seat 0 out of the name, so the bare side action is
        // compared.
        ride_->seat = 1;
        uint64_t out = 0;
        ride_->ChooseMountAction(&out, &carrier_, &rider_, k.side);
        EXPECT_EQ(out, k.action) << k.riderX;
    }
}

TEST_F(RideTest, TheSameSeatAgainChangesNothingAndAnEarlySwitchWaits) {
    GiveSeat(0);
    const uint32_t requests = graph_->requestId;
    ride_->SetCarrier(&carrier_, false, false, false, RideSide{});
    EXPECT_EQ(graph_->requestId, requests) << "the seat it has";
    EXPECT_EQ(ride_->pendingSwitch.pending, 0);

    // Early in the mount action a switch cannot happen yet: it waits as pending.
    PlayState(0x8a8ef45575111e01, 0.1f);
    GiveSeat(1);
    // The wish is stored with its seat, and neither the seat nor the graph changes until it is
    // carried out.
    EXPECT_EQ(ride_->pendingSwitch.pending, 1);
    EXPECT_EQ(ride_->pendingSwitch.seat, 1);
    EXPECT_EQ(ride_->GetSeat(), 0);
    EXPECT_EQ(graph_->requestId, requests);

    // Later, the switch is possible and plays its action; the seat toggles when it ends.
    NextFrame();
    PlayState(Ride::kRidingState, 0.0f);
    ASSERT_TRUE(ride_->CanSwitchSeatNow());
    // The arguments are the seat, whether to switch at once, and whether the switch comes from a
    // pending wish; the last sets kSwitchFromPending, and starting the switch clears the wish.
    ride_->SwitchSeat(1, false, true);
    EXPECT_EQ(graph_->requestedState, Ride::kSwitchToSeatOne);
    EXPECT_FLOAT_EQ(graph_->requestBlend[0], 0.4f) << "the tuning's switch blend";
    EXPECT_FLOAT_EQ(graph_->activeTarget.position.z, -0.5f) << "toward the seat it goes to";
    EXPECT_NE(ride_->flags2 & Ride::kSwitchingSeat, 0);
    EXPECT_NE(ride_->flags2 & Ride::kSwitchFromPending, 0);
    EXPECT_EQ(ride_->pendingSwitch.pending, 0);
    EXPECT_TRUE(ride_->IsSwitchingSeat());
    EXPECT_EQ(Entity::GetAttachRecord(&rider_)->seatOne, 1) << "the seat it goes to";
}

TEST_F(RideTest, AnImmediateSwitchTakesTheSeatAtOnceAndTheAlternativeSideNamesTheAction) {
    GiveSeat(1);
    NextFrame();
    ride_->SwitchSeat(0, true, false);
    EXPECT_EQ(ride_->GetSeat(), 0);
    // An immediate switch leaves no start frame and no action behind, so nothing later takes it
    // for a switch in progress.
    EXPECT_EQ(ride_->switchFrame, 0u);
    EXPECT_EQ(ride_->rideAction, 0u);

    // The seat is put back by hand so that the same switch can be asked for again, once with the
    // alternative side and once without.
    ride_->seat = 1;
    ride_->SetAltExit(true);
    ride_->SwitchSeat(0, false, false);
    EXPECT_EQ(ride_->rideAction, Ride::kSwitchToSeatZeroAlt);
    ride_->SetAltExit(false);
    ride_->SwitchSeat(0, false, false);
    EXPECT_EQ(ride_->rideAction, Ride::kSwitchToSeatZero);
}

TEST_F(RideTest, APassengerNeverPlaysAnExitAndDropsItsRequestOnceTheFrontSeatIsTaken) {
    GiveSeat(1);
    NextFrame();
    CharacterVariantB::FreeSeat free{};
    CharacterVariantB::FindFreeOccupantSlot(&carrier_, &free, 0);
    ASSERT_EQ(free.seat, 0);
    ASSERT_TRUE(ride_->RequestDismount(false));
    EXPECT_NE(ride_->flags & Ride::kDismountWanted, 0);
    const uint32_t requests = graph_->requestId;

    // With seat 0 free the passenger would move forward first, so the wish is kept and nothing is
    // played.
    EXPECT_FALSE(ride_->StartDismount()) << "seat 0 free: it waits";
    EXPECT_NE(ride_->flags & Ride::kDismountWanted, 0);

    CharacterVariantC front;
    // Written straight into the carrier's slot: the front seat counts as taken without a second
    // ride component having mounted.
    EntityHandle::FromEntity(&carrier_.occupantSlots[0], &front);
    // Now both dismount flags fall, yet the passenger stays on its carrier. The call returns false
    // here as it did while waiting, so the flags are what tells waiting from dropped.
    EXPECT_FALSE(ride_->StartDismount());
    EXPECT_EQ(ride_->flags & (Ride::kDismountWanted | Ride::kDismountWaiting), 0);
    EXPECT_EQ(graph_->requestId, requests) << "no exit action";
    EXPECT_EQ(ride_->GetCarrier(), &carrier_);
}

// A carrier whose exit for the back seat lies elsewhere than for the front one.
class SeatedExit : public CarrierSeatController {
public:
    Transform GetExitTransform(const Character* /*rider*/, bool seatIsOne) override {
        Transform out;
        // The sign of x tells for which seat the exit was asked.
        out.position = {seatIsOne ? -5.0f : 5.0f, 0.0f, 0.0f, 1.0f};
        return out;
    }
};

TEST_F(RideTest, TheExitAimsAtTheFrontSeatsExit) {
    SeatedExit exit;
    carrier_.seatController = &exit;
    GiveSeat(0);
    NextFrame();
    ASSERT_TRUE(ride_->RequestDismount(false));
    ASSERT_TRUE(ride_->StartDismount());
    EXPECT_FLOAT_EQ(graph_->activeTarget.position.x, 5.0f);
    // exit is local to this test, so the carrier gets back the fixture's controller before it is
    // destroyed.
    carrier_.seatController = &controller_;
}

TEST_F(RideTest, ExitSideTwoKeepsTheDismountWaitingAndTheNextFrameLeaves) {
    GiveSeat(0);
    NextFrame();
    ASSERT_TRUE(ride_->DismountHolding(&carrier_, 3));
    controller_.exitSide = 2;
    // On side 2 the start fails, but the wish stays pending and the rider keeps its carrier, so it
    // can be tried again.
    EXPECT_FALSE(ride_->StartDismount());
    EXPECT_TRUE(ride_->IsDismountPending());
    EXPECT_EQ(ride_->GetCarrier(), &carrier_);

    NextFrame();
    controller_.exitSide = 1;
    controller_.exitTransform.position = {20.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(ride_->StartDismount());
    EXPECT_EQ(graph_->requestedState, ContinueNameHash(Ride::kDismountSideOne, "_front"));
    EXPECT_FLOAT_EQ(graph_->requestBlend[0], Ride::kDismountBlend);
    EXPECT_EQ(graph_->activeTargetState, graph_->requestedState);
    EXPECT_FLOAT_EQ(graph_->activeTarget.position.x, 20.0f) << "the exit ends where the carrier lets out";
    EXPECT_EQ(graph_->requestMode, 3);
    EXPECT_EQ(ride_->flags & (Ride::kDismountWanted | Ride::kDismountWaiting), 0);
    // The link is cut as the exit starts, not when it ends; the old carrier stays reachable as the
    // previous one.
    EXPECT_EQ(ride_->GetCarrier(), nullptr);
    EXPECT_EQ(ride_->GetPreviousCarrier(), &carrier_);
    EXPECT_FALSE(CharacterVariantB::IsSlotOccupied(&carrier_, 2));
    EXPECT_EQ(carrier_.ridersLeft, 1u);
    EXPECT_EQ(carrier_.riderEventTime, SecondsToWorldTime(50) + Ride::kDismountEventDelay);
    EXPECT_EQ(Entity::GetStopCount(&carrier_), 1u);
    EXPECT_TRUE(ObjectLink::IsActive(&ride_->heldRequest)) << "held until the exit has run far enough";
}

TEST_F(RideTest, AWarpFindsTheSeatsSurfacePointOrWarnsAndUsesTheAnchor) {
    ScopedLogCapture log;
    SetLogQuiet(true);
    // The third flag asks for a warp. With no surface point filed under the seat's name, the rider
    // lands at the anchor: x = 10 + 0 and z = 0.5.
    ride_->SetCarrier(&carrier_, false, false, true, RideSide{});
    EXPECT_TRUE(log.Contains("no surface point"));
    EXPECT_FLOAT_EQ(rider_.transform.position.x, 10.0f);
    EXPECT_FLOAT_EQ(rider_.transform.position.z, 0.5f);
    // Left first, so that the next call is a fresh mount and not a switch on the same carrier.
    ride_->LeaveCarrier(0.0f, 3);

    uint64_t name = 0;
    CharacterVariantB::SlotNameHash(&name, 1, true);  // warp side 0 is not 1
    Transform point;
    point.position = {10.0f, 1.0f, -2.0f, 1.0f};
    SurfacePoints::Add(name, point);
    Transform offset;
    offset.position = {0.0f, 0.5f, 0.0f, 0.0f};
    Entity::SetAnchorOffset(&carrier_, offset);
    ride_->SetCarrier(&carrier_, true, false, true, RideSide{});
    // The point's z of -2 replaces the anchor's -0.5, and its height 1.0 plus the offset's 0.5
    // gives the 1.5 below.
    EXPECT_FLOAT_EQ(rider_.transform.position.z, -2.0f);
    EXPECT_FLOAT_EQ(rider_.transform.position.y, 1.5f) << "composed with the carrier's anchor offset";
    Entity::ForgetPlacement(&carrier_);
    SetLogQuiet(false);
}

TEST(RideSeatBlend, TheFollowWeightTurnsTheBackSeatTowardTheFront) {
    Ride::SeatPoints points{};
    // The front seat lies at (1, 5, 0) and the back one at (0, 1, 0). The line between them is (1,
    // 4, 0); with its height removed it is (1, 0, 0), so full weight must look along +x.
    points.seatPoint0.position = {1.0f, 5.0f, 0.0f, 1.0f};
    points.seatPoint1.position = {0.0f, 1.0f, 0.0f, 1.0f};
    Transform out;
    points.followWeight = 0.0f;
    Ride::SeatBlendTransform(points, &out);
    EXPECT_FLOAT_EQ(out.rotation.w, 1.0f) << "weight 0 keeps the seat's own rotation";
    EXPECT_FLOAT_EQ(out.position.y, 1.0f);

    points.followWeight = 1.0f;
    Ride::SeatBlendTransform(points, &out);
    const Vec4 forward = Transform::Rotate(&out, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f) << "looks along the flattened line to the front seat";
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f);

    points.seatPoint0.position = {0.0f, 3.0f, 0.0f, 1.0f};  // straight above: no direction
    // The line is now (0, 2, 0), which flattens to zero length, so the blend must fall back to the
    // seat's own +z instead of normalising it.
    Ride::SeatBlendTransform(points, &out);
    EXPECT_NEAR(Transform::Rotate(&out, Vec4{0.0f, 0.0f, 1.0f, 0.0f}).z, 1.0f, 1e-5f);
}

TEST_F(RideTest, AUsedRideObjectAsksItsCarrierForAFreeSeat) {
    CarrierInteractive object;
    object.carrier = EntityHandle::FromEntity(&carrier_);
    object.requestKind = 1;  // seat 1 first
    object.id = 7;
    // A kind other than the ride kind is still recorded as the last object used, but no seat is
    // asked for.
    object.kind = 3;
    ride_->GetInteraction()->OnUse(&object);
    EXPECT_EQ(ride_->GetCarrier(), nullptr) << "only kind 7 rides";
    EXPECT_EQ(ride_->GetInteraction()->lastObjectId, 7u);

    object.kind = CarrierInteractive::kRideKind;
    // The same object with the ride kind now mounts; its request kind 1 tries seat 1 first, which
    // is free.
    ride_->GetInteraction()->OnUse(&object);
    EXPECT_EQ(ride_->GetCarrier(), &carrier_);
    EXPECT_EQ(ride_->GetSeat(), 1);
    RideUseRequest request{};
    EXPECT_TRUE(ride_->GetInteraction()->DescribeUse(&object, &request));
    EXPECT_EQ(request.flagWord, 0x0101);
}

TEST_F(RideTest, TheRiderIsHeldBackWhileNotFreeAndWithTransitionsWhileInARidingState) {
    Transform seat;
    uint8_t found = 7;
    EXPECT_FALSE(Character::IsBlockedBySlot15(&rider_, false, false, true)) << "no carrier, no riding state";
    Character::GetSlot15Transform(&rider_, &seat, &found, 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(seat.position, (Vec4{0.0f, 0.0f, 0.0f, 1.0f})) << "the identity without a carrier";

    PlayState(Ride::kRidingTransitionA, 0.5f);
    EXPECT_FALSE(Character::IsBlockedBySlot15(&rider_, false, false, false)) << "free without a carrier";
    // The last argument makes the riding states count on their own, even with no carrier; the line
    // before asks the same without it.
    EXPECT_TRUE(Character::IsBlockedBySlot15(&rider_, false, false, true));
    PlayState(0x1234, 0.0f);

    GiveSeat(0);
    EXPECT_TRUE(Character::IsBlockedBySlot15(&rider_, false, false, false)) << "mounting this frame";
    Character::GetSlot15Transform(&rider_, &seat, &found, 0);
    EXPECT_EQ(found, 1) << "the seat point of the carrier";
}

// The character's slot-15 questions reach its ride component: the block test with dismounting
// ignored, the engagement of the front seat, and the veto of a dismount that waits.
TEST_F(RideTest, TheCharactersRideQuestionsAskItsRideComponent) {
    EXPECT_FALSE(rider_.QueryComponent15(0, 1)) << "free, in no riding state";
    EXPECT_FALSE(rider_.IsComponent15EngagedKind0(0, 0, 0));
    PlayState(Ride::kRidingState, 0.5f);
    EXPECT_FALSE(rider_.QueryComponent15(0, 0)) << "free without a carrier";
    EXPECT_TRUE(rider_.QueryComponent15(0, 1)) << "riding states count";
    EXPECT_TRUE(rider_.IsComponent15EngagedKind0(0, 0, 0)) << "riding on seat 0";
    ride_->seat = 1;
    EXPECT_FALSE(rider_.IsComponent15EngagedKind0(0, 0, 0)) << "the back seat";
    ride_->seat = 0;
    PlayState(Ride::kMountRight, 0.1f);
    EXPECT_FALSE(rider_.IsComponent15EngagedKind0(0, 0, 0)) << "mounting does not count";
    EXPECT_TRUE(rider_.IsComponent15EngagedKind0(1, 0, 0)) << "unless asked to";
    PlayState(Ride::kDismountSideOne, 0.1f);
    EXPECT_TRUE(rider_.IsComponent15EngagedKind0(0, 1, 0)) << "dismounting, asked to count";
    PlayState(0x1234, 0.0f);

    GiveSeat(0);
    EXPECT_TRUE(rider_.QueryComponent15(0, 0)) << "mounting this frame";
    EXPECT_FALSE(rider_.QueryComponent15(1, 0)) << "mounting ignored";

    BehaviourModule module;
    EXPECT_TRUE(Character::ActiveModuleAllows(&rider_, 0, 0, 0));
    // A veto needs three things at once: an active module, a wanted dismount and the waiting flag.
    // The steps from here show it missing without the module, present with all three and gone
    // again without the waiting flag.
    ride_->flags |= Ride::kDismountWanted | Ride::kDismountWaiting;
    EXPECT_TRUE(Character::ActiveModuleAllows(&rider_, 0, 0, 0)) << "no active module";
    rider_.activeModule = &module;
    EXPECT_FALSE(Character::ActiveModuleAllows(&rider_, 0, 0, 0)) << "a dismount waits for the carrier";
    ride_->flags &= static_cast<uint8_t>(~Ride::kDismountWaiting);
    EXPECT_TRUE(Character::ActiveModuleAllows(&rider_, 0, 0, 0)) << "wanted, not waiting";
    rider_.activeModule = nullptr;
}

// The end-of-run survey counts what the rider's own questions answer.
TEST_F(RideTest, TheSlotSurveyCountsTheRidersAnswers) {
    // Two entries are read: the rider counts and the null one is passed over, giving 1. Reading
    // the third would give 2.
    const Character* riders[] = {&rider_, nullptr, &rider_};  // the third is past the count
    SlotQuestionSurvey survey = SurveySlotQuestions(riders, 2);
    EXPECT_EQ(survey.characters, 1);
    EXPECT_EQ(survey.rides, 1);
    EXPECT_EQ(survey.ridesHolding + survey.frontSeatRides + survey.rideVetoes, 0)
        << "free, in no riding state";
    PlayState(Ride::kRidingState, 0.5f);
    BehaviourModule module;
    rider_.activeModule = &module;
    ride_->flags |= Ride::kDismountWanted | Ride::kDismountWaiting;
    survey = SurveySlotQuestions(riders, 2);
    EXPECT_EQ(survey.ridesHolding, 1);
    EXPECT_EQ(survey.frontSeatRides, 1);
    EXPECT_EQ(survey.rideVetoes, 1);
    EXPECT_EQ(survey.stepAsides + survey.usePoints, 0);
    rider_.activeModule = nullptr;
}

TEST_F(RideTest, TheRidingQueriesReadTheRidersStateAndSeat) {
    // Mounting and dismounting states count only when their own flag asks for them: the dismount
    // state with just the mount flag is not riding. The four riding states count without a flag.
    const struct {
        uint64_t state;
        bool mount, dismount;
        bool riding;
    } cases[] = {
        {Ride::kRidingTransitionA, false, false, true},
        {Ride::kRidingTransitionB, false, false, true},
        {Ride::kRidingState, false, false, true},
        {Ride::kRidingAltState, false, false, true},
        {Ride::kMountRight, false, false, false},
        {Ride::kMountRight, true, false, true},
        {Ride::kDismountSideOne, false, true, true},
        {Ride::kDismountSideOne, true, false, false},
        {0x1234, true, true, false},
    };
    for (const auto& k : cases) {
        PlayState(k.state, 0.9f);
        EXPECT_EQ(ride_->IsRiding(k.mount, k.dismount), k.riding) << std::hex << k.state;
    }
    PlayState(0x1234, 0.0f);
    GiveSeat(1, true);
    // The top byte of the mask depends on the seat: 4 here on seat 1, and 1 after the switch to
    // seat 0.
    EXPECT_EQ(ride_->RideLayerMask() >> 56, 4u);
    EXPECT_EQ((ride_->RideLayerMask() >> 48) & 0xff, 1u);
    EXPECT_FALSE(ride_->CanTakeControl(true)) << "only the front seat takes control";
    ride_->SwitchSeat(0, true, false);
    EXPECT_EQ(ride_->RideLayerMask() >> 56, 1u);
    EXPECT_TRUE(ride_->CanTakeControl(false)) << "no control component to ask";
    PlayState(Ride::kMountLeft, 0.2f);
    EXPECT_FALSE(ride_->CanTakeControl(true)) << "mounting";
    EXPECT_FALSE(ride_->CanSwitchSeatNow());
    PlayState(0x1234, 0.2f);
    // The frame of the mount does not hold a switch back; playing the mount action did, a few
    // checks earlier.
    ride_->mountFrame = 100;  // mounted this frame, no longer in the action
    EXPECT_TRUE(ride_->CanSwitchSeatNow());

    EXPECT_FALSE(ride_->DismountHolding(nullptr, 1));
    EXPECT_FALSE(ride_->DismountHolding(&carrier_, -1));
    EXPECT_FALSE(ride_->IsDismountPending());
    Ride::CarrierActionRecord record;
    // A negative number or a null entity is refused before anything is written, which the last
    // check sees in the untouched control request.
    EXPECT_FALSE(ride_->RequestCarrierAction(&carrier_, -1, record));
    EXPECT_FALSE(ride_->RequestCarrierAction(nullptr, 0, record));
    EXPECT_EQ(rider_.control.reason, 0) << "a refused action asks nothing of the rider";
}

TEST_F(RideTest, ACarrierActionTellsTheNamedCarrierAndGivesTheRiderAKindThreeRequest) {
    WorldEntity door;
    door.transform.position = {3.0f, 0.0f, 4.0f, 1.0f};
    Ride::CarrierActionRecord record;
    // The carrier to be told is named in the record and need not be ridden; the entity passed to
    // the call is another one, the door.
    record.carrier = EntityHandle::FromEntity(&carrier_);
    record.transform.position = {1.0f, 2.0f, 3.0f, 1.0f};
    record.flags = 5;
    ASSERT_TRUE(ride_->RequestCarrierAction(&door, 7, record));
    EXPECT_EQ(controller_.exitNotices, 1u) << "the named carrier's control is told";
    EXPECT_EQ(rider_.control.reason, 3);
    EXPECT_EQ(rider_.control.intArgs[2], 7);
    // Two placements travel in the request: the record's at (1, 2, 3) and the door's at (3, 0, 4).
    // The checks of z = 3 and x = 3 read one of each.
    EXPECT_FLOAT_EQ(rider_.control.placement.position.z, 3.0f) << "the record's placement";
    EXPECT_FLOAT_EQ(rider_.control.transformB.position.x, 3.0f) << "the entity's transform";
    EXPECT_EQ(rider_.controlHandle.Resolve(), &door);

    record.carrier = EntityHandle{};
    ASSERT_TRUE(ride_->RequestCarrierAction(&door, 0, record));
    EXPECT_EQ(controller_.exitNotices, 1u) << "no carrier named: none told";
}

TEST_F(RideTest, BoardingAndLeavingPlaceTheCarrierRequestAndRefreshTheRide) {
    AnimQueryObject* queries = Entity::GetAnimQueryObject(&rider_);
    ASSERT_NE(queries, nullptr);
    // Given before the mount, so that the refresh has a key to copy: it turns up in
    // rideAttachmentValue below.
    Entity::GetAttachRecord(&rider_)->ridingKey = 0x4242;
    GiveSeat(0);
    // An index of 0 or more means that the request is placed; -1 after the update means it was let
    // go.
    ASSERT_GE(ride_->carrierRequest.index, 0);
    const AnimQueryResult* placed =
        AnimQueryObject::GetResult(queries, AnimQueryTicket{ride_->carrierRequest.id, 0});
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->words[0], 3u);
    EXPECT_EQ(placed->words[1], Ride::kCarrierRequestKey);
    EXPECT_EQ(rider_.rideRefresh, 1);
    EXPECT_EQ(rider_.rideAttachmentValue, 0x4242u);

    // The update lets the request go while the rider is still boarding.
    rider_.rideRefresh = 0;
    PlayState(ContinueNameHash(Ride::kMountRight, "_front"), 0.1f);
    ride_->Update();
    EXPECT_EQ(ride_->carrierRequest.index, -1);
    EXPECT_EQ(AnimQueryObject::Count(queries), 0);
    EXPECT_EQ(rider_.rideRefresh, 1);

    // A dismount places a fresh one.
    rider_.rideRefresh = 0;
    PlayState(Ride::kRidingState, 0.0f);
    // Moves the mount out of the current frame, as NextFrame would, so that the rider is settled
    // when it asks to leave.
    ride_->mountFrame = 0;
    ASSERT_TRUE(ride_->RequestDismount(false));
    ASSERT_TRUE(ride_->StartDismount());
    EXPECT_GE(ride_->carrierRequest.index, 0);
    EXPECT_EQ(AnimQueryObject::Count(queries), 1);
    EXPECT_EQ(rider_.rideRefresh, 1);
}

TEST_F(RideTest, TheMountBlendComesFromTheTuningsActionEntryUnlessWarped) {
    // The entry for another action stands first with blend 0.9, so 0.6 shows that the lookup goes
    // by name and not by position.
    const RideActionEntry entries[] = {
        {0x77, 0.9f, 0.1f, 0.5f, nullptr},
        {ContinueNameHash(Ride::kMountRight, "_front"), 0.6f, 0.1f, 0.5f, nullptr}};
    main_.actionEntries = entries;
    main_.actionEntryCount = 2;
    GiveSeat(0);  // given from the right
    EXPECT_FLOAT_EQ(graph_->requestBlend[0], 0.6f);
    ride_->LeaveCarrier(0.0f, 3);
    // The rider left before this, so it mounts again; the same action entry would give 0.6, but
    // the warp overrides it with 0.
    ride_->SetCarrier(&carrier_, false, false, true, RideSide{0, 1});
    EXPECT_FLOAT_EQ(graph_->requestBlend[0], 0.0f) << "a warped mount does not blend";
    EXPECT_EQ(ride_->FindActionEntry(0x77), &entries[0]);
    EXPECT_EQ(ride_->FindActionEntry(0x78), nullptr);
}

TEST_F(RideTest, LeavingResetsTheRidingParametersAndLayers) {
    // Three different values, so each parameter shows its source: 0.3 for C from the seat value,
    // 0.7 for A from the layer value and 0.9 for B from the carrier.
    main_.layerValue = 0.7f;
    main_.seatValueSeat0 = 0.3f;
    carrier_.tuningValue = 0.9f;
    LayerStack* stack = Entity::GetLayerStack(&rider_);
    LayerRecord up;
    up.weight = 1.0f;
    LayerStack::Push(stack, Ride::kRideLayers[2], 1.0f, 0.5f, up);
    AnimationComponent* animation = Entity::GetAnimationComponent(&rider_);
    // Reads the parameter without a null test, so it serves only for parameters that exist by
    // then.
    auto value = [&](uint64_t name) { return AnimationComponent::FindParameter(animation, name)->value; };

    ride_->ResetRidingParameters(-1.0f, false);
    EXPECT_FLOAT_EQ(value(Ride::kRideParamC), 0.3f);
    EXPECT_FLOAT_EQ(value(Ride::kRideParamA), 0.7f);
    EXPECT_FLOAT_EQ(value(Ride::kRideParamB), 0.0f) << "no carrier: no tuning value";
    EXPECT_FLOAT_EQ(LayerStack::FindLayer(stack, Ride::kRideLayers[2])->weight, 0.0f) << "back to neutral";

    GiveSeat(0, true);
    ride_->ResetRidingParameters(-1.0f, false);
    EXPECT_FLOAT_EQ(value(Ride::kRideParamB), 0.9f);
    ride_->LeaveCarrier(0.1f, 3);
    EXPECT_FLOAT_EQ(value(Ride::kRideParamC), Ride::kDefaultBlendTime);
    EXPECT_EQ(ride_->GetPreviousCarrier(), &carrier_);
    EXPECT_EQ(carrier_.lastLeaveMode, 3);

    // The seat points come from the carrier left while there is no other.
    carrier_.referencePoints[0].position.x = 2.0f;
    // The carrier left stands at x = 10 and its reference point was moved to 2, hence 12.
    ride_->ComputeSeatPoints();
    EXPECT_FLOAT_EQ(ride_->seatPoint0.position.x, 12.0f);
    ride_->previousCarrier.Clear();
    EXPECT_FALSE(ride_->StartDismount());
}

TEST_F(RideTest, DuringASwitchTheSeatPointsPlaceTheRiderAtTheSeatItGoesTo) {
    GiveSeat(0, true);
    NextFrame();
    ride_->SwitchSeat(1, false, false);
    ASSERT_TRUE(ride_->IsSwitchingSeat());
    // The seat field is still 0 here; it is the running switch that selects z = -0.5.
    ride_->ApplySeatPoints();
    EXPECT_FLOAT_EQ(graph_->root.position.z, -0.5f);
    NextFrame();
    PlayState(0x1234, 0.0f);
    // The switch no longer plays and no update has run to take the new seat, so the points go back
    // to seat 0.
    ride_->ApplySeatPoints();
    EXPECT_FLOAT_EQ(graph_->root.position.z, 0.5f) << "the seat it still has";
}

// ---- the ride pose ----

TEST_F(RideTest, ThePoseFollowsWhatTheRiderLooksAtAndNamesItsVariant) {
    RidePoseState* pose = ride_->pose;
    rider_.poseReactions = 1;
    // The variant name is hashed in steps from this value: first "ride_pose_", then the word for
    // the direction.
    rider_.voiceValue = 0x55;
    main_.reachAngle = 60.0f;
    rider_.viewDirection = {0.0f, 0.0f, -1.0f, 0.0f};  // behind
    ride_->seat = 1;
    ASSERT_TRUE(RidePoseState::TryStart(pose, true));
    EXPECT_EQ(pose->state, 4);
    EXPECT_EQ(Entity::GetAttachRecord(&rider_)->seatOne, 1);
    EXPECT_EQ(VariantChannel::GetVariant(&rider_),
              ContinueNameHash(ContinueNameHash(0x55, "ride_pose_"), "back"));
    EXPECT_NE(ride_->flags2 & Ride::kReevaluateHands, 0) << "the hands change from both to none";

    // Looking ahead turns the pose to the front once the wait is over.
    rider_.viewDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    // Moving the clock by just the delay is enough: the change is allowed at the set time, not
    // only after it.
    GetEntityClock()->now += RidePoseState::kFirstTurnDelay;
    RidePoseState::Update(pose);
    EXPECT_EQ(pose->state, 3);
    EXPECT_EQ(VariantChannel::GetVariant(&rider_),
              ContinueNameHash(ContinueNameHash(0x55, "ride_pose_"), "front"));
    const uint32_t requests = pose->actionRequests;
    RidePoseState::Update(pose);
    EXPECT_EQ(pose->actionRequests, requests + 1) << "the same state plays its change action again";

    // Cleared before each change, so the bit read afterwards belongs to that change.
    ride_->flags2 = 0;
    RidePoseState::SetState(pose, 1);
    pose->force = 1;
    EXPECT_EQ(VariantChannel::GetVariant(&rider_), RidePoseState::kPlainVariant);
    ride_->flags2 = 0;
    RidePoseState::SetState(pose, 2);
    EXPECT_NE(ride_->flags2 & Ride::kReevaluateHands, 0) << "into 2 the hands swap";

    rider_.poseReactions = 0;
    const uint8_t state = pose->state;
    RidePoseState::Update(pose);
    EXPECT_EQ(pose->state, state) << "no pose reactions: nothing moves";
    // The pose object still exists; it is only no longer offered while the rider has no pose
    // reactions.
    EXPECT_EQ(ride_->GetPoseState(), nullptr);
}

TEST_F(RideTest, ThePoseTurnsAtOnceFromRestThenWaitsBetweenTimedChanges) {
    RidePoseState* pose = ride_->pose;
    ASSERT_NE(pose, nullptr);
    EntityClock* clock = GetEntityClock();
    const GameTime start = clock->now;
    // Leaving state 0 is free and sets the time for the next turn; the graph gets the enter action
    // here and the change action once a state is already taken.
    EXPECT_TRUE(RidePoseState::SetState(pose, 3));
    EXPECT_EQ(pose->nextChangeTime, start + RidePoseState::kFirstTurnDelay);
    EXPECT_EQ(graph_->requestedState, 0x53c4ecdd6234b2a6u) << "the enter action of state 3";
    EXPECT_TRUE(RidePoseState::SetState(pose, 4)) << "into 4 is not timed";
    EXPECT_EQ(graph_->requestedState, 0xdf63fc9fcd41ed9cu) << "the change action of state 4";

    EXPECT_FALSE(RidePoseState::SetState(pose, 1)) << "away from 4 before the time";
    EXPECT_EQ(pose->state, 4);
    clock->now = start + RidePoseState::kFirstTurnDelay;
    EXPECT_TRUE(RidePoseState::SetState(pose, 1));
    // From here the next wait is kTurnDelay, counted from the change itself and no longer from the
    // start.
    EXPECT_EQ(pose->nextChangeTime, clock->now + RidePoseState::kTurnDelay);
    EXPECT_FALSE(RidePoseState::SetState(pose, 3)) << "into 3 from another non-zero state waits";
    pose->force = 1;
    EXPECT_TRUE(RidePoseState::SetState(pose, 3));
    EXPECT_FALSE(RidePoseState::SetState(pose, 3)) << "the same state";
    EXPECT_FALSE(RidePoseState::TryStart(pose, true)) << "already active";
    EXPECT_EQ(pose->state, 3);
    // The flag decides what happens to an active pose: true leaves it and reports false, false
    // puts it back to state 0 and reports true.
    EXPECT_TRUE(RidePoseState::TryStart(pose, false));
    EXPECT_EQ(pose->state, 0);
}

TEST(RidePoseHolds, EachStateHoldsItsLimbsAndCalmsToAHoldingPose) {
    // Each row gives the state, whether limb 0 and limb 1 hold, and the calmed state. States 3 and
    // 4 hold with neither limb and calm to 1 and 2, which hold with one; states that hold
    // something stay. The unknown 9 reads as holding with both and is left alone.
    const struct {
        int32_t state;
        uint8_t hold0, hold1;
        int32_t calmed;
    } cases[] = {{0, 1, 1, 0}, {1, 0, 1, 1}, {2, 1, 0, 2}, {3, 0, 0, 1}, {4, 0, 0, 2}, {9, 1, 1, 9}};
    for (const auto& k : cases) {
        uint8_t a = 9;
        uint8_t b = 9;
        RidePoseState::HoldFlags(k.state, &a, &b);
        EXPECT_EQ(a, k.hold0) << k.state;
        EXPECT_EQ(b, k.hold1) << k.state;
        RidePoseState pose{};
        pose.state = static_cast<uint8_t>(k.state);
        RidePoseState::Calm(&pose);
        EXPECT_EQ(pose.state, k.calmed) << k.state;
    }
}

// ---- the hands ----

// A passenger whose tuning has a hand-contact set holding the carrier with limb 0 and the
// front rider with limb 1.
class RideHandsTest : public RideTest {
protected:
    void SetUp() override {
        RideTest::SetUp();
        set_.poseKey = 0x7007;
        set_.blendOn = 0.3f;
        set_.blendOff = 0.4f;
        // The first number is the kind of target, 1 for the carrier and 0 for the front rider, and
        // the last is the blend used when the limb is let go.
        set_.limbs[0] = {1, 11, 0.2f, 0.25f};
        set_.limbs[1] = {0, 12, 0.2f, 0.25f};
        set_.limbCount = 2;
        main_.contactSet = &set_;
        carrier_.componentTable = CharacterComponentTable::Create();
        hold_ = new CarrierHoldComponent;
        ComponentTable::Set(carrier_.componentTable, CarrierHoldComponent::kSlot, hold_);
        EntityHandle::FromEntity(&carrier_.occupantSlots[0], &front_);
        GiveSeat(1, true);
        NextFrame();
        NextFrame();
        ride_->flags &= ~Ride::kReapplySeatPoints;
    }
    HandContactSet set_{};
    CharacterVariantC front_;
    CarrierHoldComponent* hold_ = nullptr;
};

TEST_F(RideHandsTest, APassengersHandsComeBackOnlyAfterTheCooldownThatFollowsAHold) {
    SetFrameDeltaTime(0.2f);
    ASSERT_TRUE(ride_->CanUseHands(true, false));
    ride_->TickHands();
    EXPECT_NE(ride_->flags & Ride::kHandPoseOn, 0);
    EXPECT_EQ(Entity::GetAttachRecord(&rider_)->poseKey, 0x7007u);

    // The carrier's hold takes the hands off in the same tick and sets the cooldown.
    hold_->bytes[2] = 1;
    ride_->TickHands();
    EXPECT_EQ(ride_->flags & Ride::kHandPoseOn, 0) << "off while the carrier holds";
    EXPECT_FLOAT_EQ(ride_->contactCooldown, 0.5f);
    hold_->bytes[2] = 0;
    // The cooldown starts at 0.5 and each tick takes 0.2: 0.3 and 0.1 are left after these two, so
    // the hands stay off.
    for (int32_t frame = 0; frame < 2; ++frame) {
        ride_->TickHands();
        EXPECT_EQ(ride_->flags & Ride::kHandPoseOn, 0) << "cooling down, frame " << frame;
    }
    ride_->TickHands();  // 0.5 - 3 x 0.2 is below 0
    EXPECT_NE(ride_->flags & Ride::kHandPoseOn, 0);
}

TEST_F(RideHandsTest, HandsOnSpawnsTheContactAndHandsOffReleasesBothLimbs) {
    ride_->HandsOn(&set_, -1.0f, true, false, false);
    LimbContact* contact = LimbContact::Cast(ride_->contactHandles[2].Resolve());
    ASSERT_NE(contact, nullptr);
    EXPECT_NE(ride_->flags & Ride::kHandContactActive, 0);
    EXPECT_EQ(contact->limbs[0].target.Resolve(), &carrier_) << "kind 1 holds the carrier";
    EXPECT_EQ(contact->limbs[1].target.Resolve(), &front_);
    EXPECT_EQ(LimbContact::GetRiderTrack(contact), ride_->GetSeatTrack()) << "the rider's seat track";

    // The last flag swaps the limbs: limb 0, which held the carrier, now takes the front rider and
    // limb 1 is released.
    ride_->HandsOn(&set_, 0.0f, true, false, true);
    EXPECT_EQ(contact->limbs[1].release, 1);
    EXPECT_EQ(contact->limbs[0].target.Resolve(), &front_) << "swapped";

    // A negative blend leaves the choice to the set, so limb 0 goes with its own 0.25.
    ride_->HandsOff(&set_, -1.0f);
    EXPECT_EQ(ride_->flags & Ride::kHandContactActive, 0);
    EXPECT_EQ(contact->limbs[0].release, 1);
    EXPECT_FLOAT_EQ(contact->limbs[0].blendOut, 0.25f);
}

TEST_F(RideHandsTest, TheFrontRiderNeverTakesHoldOfItself) {
    ride_->SwitchSeat(0, true, false);
    // The rider replaces the other character in slot 0. The limb meant for the front rider would
    // now reach for the rider itself, so no contact is made at all.
    EntityHandle::FromEntity(&carrier_.occupantSlots[0], &rider_);
    ride_->HandsOn(&set_, 0.1f, true, true, false);
    EXPECT_EQ(ride_->contactHandles[2].Resolve(), nullptr);
    EXPECT_EQ(ride_->flags & Ride::kHandContactActive, 0);
    EXPECT_FALSE(ride_->CanUseHands(true, true)) << "only a passenger uses its hands";
}

TEST_F(RideHandsTest, UpdateHoldsOnByThePoseAndLetsGoWhenTheUpperBodyOrANodeIsBusy) {
    ASSERT_TRUE(ride_->HasHandTargets(false, false));
    ride_->UpdateHands();
    LimbContact* contact = LimbContact::Cast(ride_->contactHandles[2].Resolve());
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->limbs[0].held + contact->limbs[1].held, 2);

    // Turned to the front, a passenger lets go with both hands.
    rider_.poseReactions = 1;
    // State 3 holds with neither limb, so both are let go; poseReactions has to be on for the pose
    // to count.
    ride_->pose->state = 3;
    ride_->UpdateHands();
    EXPECT_EQ(ride_->flags & Ride::kHandContactActive, 0);
    EXPECT_EQ(contact->limbs[0].release + contact->limbs[1].release, 2);
    ride_->pose->state = 0;

    // An upper-body sub-graph on a free layer keeps the hands busy, unless its clip frees them.
    AnimationComponent* animation = Entity::GetAnimationComponent(&rider_);
    AnimSubGraph* upper = AnimationComponent::AddSubGraph(animation, Ride::kUpperBodyGraphA);
    // The state carries no tags, so it counts as busy; the same state with kFreeHandsTag does not.
    AnimSubGraph::SetState(upper, 0x42, 0, nullptr, 0);
    EXPECT_TRUE(ride_->IsUpperBodyBusy());
    EXPECT_FALSE(ride_->HasHandTargets(false, false));
    // The second flag ignores a busy upper body, as the last flag of CanUseHands does for a
    // running node below.
    EXPECT_TRUE(ride_->HasHandTargets(false, true));
    const uint64_t freeHands = Ride::kFreeHandsTag;
    AnimSubGraph::SetState(upper, 0x42, 0, &freeHands, 1);
    EXPECT_FALSE(ride_->IsUpperBodyBusy());

    CharacterComponent27* node = CharacterComponent27::Create(&rider_);
    // The table is given the component's table interface, not the component pointer, so the node
    // is converted before it is filed.
    ComponentTable::Set(rider_.componentTable, 27, ActionNodeComponent::TableInterface(node));
    node->active = 1;
    EXPECT_FALSE(ride_->CanUseHands(true, false)) << "a running node keeps the hands busy";
    EXPECT_TRUE(ride_->CanUseHands(true, true));
    node->active = 0;

    g_handsOff = 1;
    const uint8_t flags = ride_->flags;
    ride_->UpdateHands();
    EXPECT_EQ(ride_->flags, flags) << "the developer switch holds everything";
    g_handsOff = 0;
}

TEST_F(RideHandsTest, ReleasingTheHandsDropsTheContactAndThePose) {
    ride_->RefreshHands(0.1f);
    EXPECT_NE(ride_->flags & Ride::kHandPoseOn, 0);
    EXPECT_NE(ride_->flags & Ride::kHandContactActive, 0);
    // The flag keeps the hand pose while the contact goes; the second call, without it, drops the
    // pose too.
    ride_->ReleaseHands(-1.0f, true);
    EXPECT_EQ(ride_->flags & Ride::kHandContactActive, 0);
    EXPECT_NE(ride_->flags & Ride::kHandPoseOn, 0) << "the pose is kept";
    ride_->ReleaseHands(-1.0f, false);
    EXPECT_EQ(ride_->flags & Ride::kHandPoseOn, 0);
    EXPECT_FLOAT_EQ(Entity::GetAttachRecord(&rider_)->poseBlend, 0.4f) << "the set's blend-off";
    EXPECT_EQ(Entity::GetAttachRecord(&rider_)->poseKey, 0u);
}

}  // namespace

// The frame's riding on the same two-seat carrier, whose graph plays a riding node.
class RideUpdateTest : public RideTest {
protected:
    void SetUp() override {
        RideTest::SetUp();
        ASSERT_NE(Entity::CreateAnimationComponent(&carrier_), nullptr);
        carrierGraph_ = AnimationComponent::GetGraph(Entity::GetAnimationComponent(&carrier_));
        carrierNode_ = AnimState{0x5151, 0.0f, 0, 1.0f};
        carrierNode_.storedBlendIn = 0.6f;
        carrierNode_.storedBlendOut = 0.7f;
        carrierNode_.storedLayer = 2;
        carrierGraph_->activeState = &carrierNode_;
    }
    void TearDown() override {
        // The player pointer is global and names the rider, a member of the fixture, in one test,
        // so it is cleared first.
        SetPlayerCharacter(nullptr);
        RideTest::TearDown();
    }
    // The rider settled in the seat: past its mount frame and playing the riding state.
    void Seat(int32_t seat) {
        // Immediate, so no mount action is left to play out; two frames then pass before the
        // riding state is put on the graph.
        GiveSeat(seat, true);
        NextFrame();
        NextFrame();
        PlayState(Ride::kRidingState, 0.5f);
    }

    AnimGraph* carrierGraph_ = nullptr;
    AnimState carrierNode_{};
};

TEST_F(RideUpdateTest, APassengerMovesToTheFreeFrontSeatByASwitch) {
    Seat(1);
    // The first update only asks for the switch action and marks the switch; the seat changes in
    // the second.
    ride_->Update();
    EXPECT_EQ(graph_->requestedState, Ride::kSwitchToSeatZero);
    EXPECT_NE(ride_->flags2 & Ride::kSwitchingSeat, 0);
    ride_->Update();
    EXPECT_EQ(ride_->GetSeat(), 0) << "the switch's next frame takes the seat";
}

TEST_F(RideUpdateTest, APassengerStaysBehindWhenThePlayerRidesTheSameCarrier) {
    Seat(1);
    // The player sits where only the carrier's seat list says so: seat 0 reads free.
    SetPlayerCharacter(&rider_);
    // Apart from the player this is the situation of the test before, so it alone keeps the
    // passenger from moving up.
    ride_->Update();
    EXPECT_EQ(ride_->GetSeat(), 1);
}

TEST_F(RideUpdateTest, ASwitchPendingFromAYoungMountIsCarriedOutByALaterUpdate) {
    GiveSeat(0);
    PlayState(Ride::kMountRight, 0.1f);
    GiveSeat(1);
    ASSERT_EQ(ride_->pendingSwitch.pending, 1);
    ride_->Update();
    EXPECT_EQ(ride_->pendingSwitch.pending, 1) << "the mount is still young";

    NextFrame();
    NextFrame();
    PlayState(Ride::kMountRight, 0.6f);  // past the switch point, short of the riding threshold
    // This update starts the noted switch while the mount action still plays; the seat follows in
    // the next one.
    ride_->Update();
    EXPECT_EQ(ride_->pendingSwitch.pending, 0);
    EXPECT_EQ(graph_->requestedState, Ride::kSwitchToSeatOne);
    ride_->Update();  // the next frame takes the seat it switched to
    EXPECT_EQ(ride_->GetSeat(), 1);
}

TEST_F(RideUpdateTest, TheRiderMirrorsTheCarriersNodeWithItsBlendsAndAMissingClipPlaysFree) {
    Seat(0);
    // One update first, so that the count below starts from a rider that already mirrors the node.
    ride_->Update();
    ScopedLogCapture capture;
    const uint32_t before = ride_->rideActionsPlayed;
    ride_->Update();
    EXPECT_EQ(ride_->rideActionsPlayed, before) << "the riding state plays and the node stays";
    // The node's name stays; the new value alone is enough to play the riding action again, with
    // the node's blends.
    carrierNode_.value = 1;
    ride_->Update();
    ASSERT_EQ(ride_->rideActionsPlayed, before + 1) << "a new node value";
    EXPECT_EQ(graph_->requestedState, Ride::kRidingState);
    EXPECT_FLOAT_EQ(graph_->requestBlend[0], 0.6f);
    EXPECT_FLOAT_EQ(graph_->requestBlend[1], 0.7f);
    EXPECT_EQ(ride_->lastRideMode, Ride::kFreeMode) << "no clip for the riding key";
    const std::vector<LogLine> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const LogLine& l) { return l.text.rfind("error: ride:", 0) == 0; }));

    // A filed clip for the key plays in the seat's own mode.
    uint64_t key = 0;
    // The key is asked from the component itself and the clip filed under it, so the next riding
    // action finds one.
    ride_->RidingKeyFor(&key, &carrier_);
    AnimClip clip{};
    clip.key = key;
    clip.duration = 1.0f;
    AnimClips::File(&clip);
    carrierNode_.value = 4;
    // Holding stops a replay for the same node value only; the value has just changed to 4, so the
    // action plays once more.
    ride_->HoldRideAction();
    const uint32_t clears = graph_->layerClears;
    ride_->Update();
    EXPECT_GT(graph_->layerClears, clears) << "the riding state clears the request layers";
    EXPECT_EQ(Entity::GetAttachRecord(&rider_)->ridingKey, key);
    EXPECT_EQ(ride_->lastRideMode, Ride::kSeatZeroMode);
    EXPECT_EQ(graph_->requestMode, 2) << "the node's layer";
    EXPECT_EQ(ride_->rideActionsPlayed, before + 2) << "a held action still follows a new node value";
    ride_->HoldRideAction();
    ride_->Update();
    EXPECT_EQ(ride_->rideActionsPlayed, before + 2) << "held, with the same node value";
    // The clip is a local filed by address, so it leaves the registry before it goes out of scope.
    AnimClips::Remove(key);
}

TEST_F(RideUpdateTest, ASpecialStateTakesTheRidersSpecialBlendAndTheLocomotionRecordFollowsTheNode) {
    Seat(0);
    uint64_t key = 0;
    ride_->RidingKeyFor(&key, &carrier_);
    AnimClip clip{};
    clip.key = key;
    clip.duration = 1.0f;
    AnimClips::File(&clip);
    constexpr uint64_t kSpecial = 0x5e5e5e5e0001;
    AnimStateNames::MarkSpecial(kSpecial);
    carrierNode_.normalisedTime = 0.25f;
    carrierNode_.value = 3;
    PlayState(kSpecial, 0.5f);
    ride_->Update();
    EXPECT_FLOAT_EQ(graph_->requestBlend[0], 0.6f) << "no special blend offered: the node's";
    EXPECT_EQ(graph_->requestMode, 2);
    const LocomotionOutput* record =
        AnimationComponent::GetMotionRecord(Entity::GetAnimationComponent(&rider_));
    EXPECT_FLOAT_EQ(record->rideTime, 0.25f);
    EXPECT_EQ(record->rideValue, 3);

    // The offer is a blend of 0.45 on layer 3. It counts only while the flag below is set and a
    // special state plays, and then it serves for both blends.
    rider_.specialRideBlend = {0.45f, 3};
    rider_.specialRideBlendSet = 1;
    // A new value each time, since an unchanged node would not bring a new request.
    carrierNode_.value = 5;
    ride_->Update();
    EXPECT_FLOAT_EQ(graph_->requestBlend[0], 0.45f);
    EXPECT_FLOAT_EQ(graph_->requestBlend[1], 0.45f);
    EXPECT_EQ(graph_->requestMode, 3 | 0x80) << "its layer, with the layer flag";
    EXPECT_EQ(record->rideValue, 5);

    PlayState(0x5e5e5e5e0002, 0.5f);  // not special: the offer is not taken
    carrierNode_.value = 6;
    ride_->Update();
    EXPECT_EQ(graph_->requestMode, 2);
    AnimClips::Remove(key);
}

TEST_F(RideUpdateTest, TheFrontRiderDrivesTheCarriersControlModuleAndItsRideObjectTakesTheAnswer) {
    CarrierControlModule module;
    module.answer[0] = 0.5f;
    module.answer[1] = -0.25f;
    carrier_.controlModule = &module;
    Seat(0);
    RideObject* object = RideObject::Find(&rider_);
    ASSERT_NE(object, nullptr) << "the mount made the ride object";
    ride_->SyncCarrierControl();
    EXPECT_EQ(module.updates, 1u);
    EXPECT_EQ(module.secondUpdates, 1u);
    EXPECT_EQ(module.lastRider, &rider_);
    EXPECT_EQ(module.lastMoving, 0);
    EXPECT_EQ(object->state, RideObject::kControlled);
    EXPECT_FLOAT_EQ(object->control[0], 0.5f);
    EXPECT_FLOAT_EQ(object->control[1], -0.25f);

    // Busy stops the answer, not the update: updates goes to 2 while the ride object's controls
    // stay at 1.
    module.busy[1] = 1;
    ride_->SyncCarrierControl();
    EXPECT_EQ(module.updates, 2u) << "a busy module is still updated";
    EXPECT_EQ(object->controls, 1u) << "but answers nothing";
    module.busy[1] = 0;

    ride_->seat = 1;
    ride_->SyncCarrierControl();
    EXPECT_EQ(module.updates, 2u) << "a settled passenger drives nothing";
    ride_->seat = 0;

    // Switching seats the rider is not free: the update finishes its ride object.
    PlayState(Ride::kSwitchToSeatOne, 0.1f);
    ASSERT_TRUE(ride_->IsSwitchingSeat());
    ride_->Update();
    EXPECT_EQ(object->state, RideObject::kFinished);
    // The module is still driven, now as moving, but the finished object leaves its control count
    // at 1.
    ride_->SyncCarrierControl();
    EXPECT_EQ(module.lastMoving, 1);
    EXPECT_EQ(object->controls, 1u) << "a finished ride object takes no control";
    carrier_.controlModule = nullptr;
}

TEST_F(RideUpdateTest, ABoardingOrLeavingRiderDrivesItsCarrierAsMovingAndNoCarrierIsDrivenByNobody) {
    ride_->SyncCarrierControl();  // no carrier at all: nothing to drive
    CarrierControlModule module;
    carrier_.controlModule = &module;
    GiveSeat(0);
    PlayState(ContinueNameHash(Ride::kMountRight, "_front"), 0.2f);
    ride_->SyncCarrierControl();
    EXPECT_EQ(module.updates, 1u);
    EXPECT_EQ(module.lastMoving, 1) << "mounting";

    // Leaving, the carrier it left is still driven while the dismount plays.
    ride_->LeaveCarrier(0.0f, 3);
    ASSERT_EQ(ride_->GetCarrier(), nullptr);
    PlayState(Ride::kDismountSideOne, 0.2f);
    // Reset, so that the 1 below comes from the dismount and not from the mount.
    module.lastMoving = 0;
    ride_->SyncCarrierControl();
    EXPECT_EQ(module.updates, 2u);
    EXPECT_EQ(module.lastMoving, 1);
    PlayState(Ride::kRidingState, 0.2f);
    // The riding state plays, but without a carrier it is not enough; the previous carrier was
    // driven only during the dismount.
    ride_->SyncCarrierControl();
    EXPECT_EQ(module.updates, 2u) << "gone and not dismounting: nothing to drive";
    carrier_.controlModule = nullptr;
}

TEST_F(RideUpdateTest, TheRidingLayersBitFallsWhileALayerIsBelowItsThreshold) {
    Seat(0);
    LayerStack* stack = Entity::GetLayerStack(&rider_);
    // Pushed 0.1 under its threshold, one layer pulls the whole bit down; with the weight equal to
    // the threshold it is up again.
    LayerStack::Push(stack, Ride::kRideLayers[1], Ride::kLayerThresholdB - 0.1f, 0.0f, LayerRecord{});
    ride_->Update();
    EXPECT_FALSE(ride_->AreRidingLayersUp());
    LayerStack::FindLayer(stack, Ride::kRideLayers[1])->weight = Ride::kLayerThresholdB;
    ride_->Update();
    EXPECT_TRUE(ride_->AreRidingLayersUp());
}

TEST_F(RideUpdateTest, ABlockedCarrierResetsTheRidingParametersAndPlaysNothing) {
    Seat(0);
    carrier_.actionBlocked = 1;
    const uint32_t before = ride_->rideActionsPlayed;
    ride_->Update();
    EXPECT_EQ(ride_->rideActionsPlayed, before);
}

TEST_F(RideUpdateTest, AlertLevelsPickTheirReactionOnlyWhenRising) {
    Seat(0);
    struct Case {
        int32_t level;
        int32_t previous;
        uint64_t reaction;
    };
    // Levels 1, 3 and 5 react when reached from the level or so below. A fall from 4 to 2 gives
    // nothing, nor does a rise from 0 to 6.
    const Case cases[] = {{1, 0, 0x5da025f1409ec702},
                          {3, 2, 0x2795cfb91b4df35a},
                          {5, 4, 0x7dfae196504d7f10},
                          {2, 4, 0},
                          {6, 0, 0}};
    for (const Case& c : cases) {
        ride_->lastReaction = 0;
        ride_->SetAlertLevel(c.level, c.previous, true);
        EXPECT_EQ(ride_->lastReaction, c.reaction) << c.level << " after " << c.previous;
    }
    const AnimParameter* alert =
        AnimationComponent::FindParameter(Entity::GetAnimationComponent(&rider_), Ride::kRideParamA);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->mode, 2) << "a high level sends the node to its alert state";
    EXPECT_EQ(alert->transition.name, Ride::kAlertState);
    carrier_.alertTestHolds = 1;
    ride_->SetAlertLevel(2, 4, true);
    EXPECT_EQ(ride_->lastReaction, 0xad0af4d370beafe2u) << "the carrier's alert test wins";
    ride_->lastReaction = 0;
    // The level rises and the carrier's alert test still holds, so the missing notify alone
    // silences the reaction.
    ride_->SetAlertLevel(1, 0, false);
    EXPECT_EQ(ride_->lastReaction, 0u) << "without notify";
}

// A seat controller that grants seat control with its own value and flag.
class GrantingSeatController : public CarrierSeatController {
public:
    bool HasSeatControl(int32_t /*seat*/) const override { return true; }
    float SeatValue(int32_t /*seat*/) const override { return 0.7f; }
    bool SeatFlag(int32_t /*seat*/) const override { return true; }
};

TEST_F(RideUpdateTest, TheSeatParameterFollowsTheSeatControllerOrElseTheTuning) {
    main_.seatValueSeat0 = 0.35f;
    main_.seatBlendSeat0 = 0.45f;
    Seat(0);
    ride_->Update();
    AnimParameter* parameter =
        AnimationComponent::FindParameter(Entity::GetAnimationComponent(&rider_), Ride::kRideParamC);
    ASSERT_NE(parameter, nullptr);
    EXPECT_FLOAT_EQ(parameter->value, 0.35f) << "no seat control: the tuning's seat value";
    EXPECT_EQ(parameter->mode, 1);
    GrantingSeatController granting;
    carrier_.seatController = &granting;
    // With seat control granted the value comes from the controller, but the blend time of 0.45 is
    // still the tuning's; the controller's flag adds the transition for seat 0.
    ride_->Update();
    EXPECT_FLOAT_EQ(parameter->value, 0.7f);
    EXPECT_FLOAT_EQ(parameter->blendTime, 0.45f);
    ASSERT_NE(AnimParameter::IsTransitioning(parameter), nullptr);
    EXPECT_EQ(AnimParameter::IsTransitioning(parameter)->name, Ride::kSeatZeroTransition);
    carrier_.seatController = &controller_;
}

TEST_F(RideUpdateTest, AnActiveCarrierRaisesTheAlertVariantAndTheReactionLayerLooksAlongItsHeading) {
    Seat(0);
    carrier_.reportsActive = 1;
    ride_->Update();
    EXPECT_NE(ride_->flags & Ride::kAlertVariant, 0);
    ASSERT_NE(ride_->reactionKey, 0u);
    EXPECT_NE(LayerStack::FindLayer(Entity::GetLayerStack(&rider_), ride_->reactionKey), nullptr);
    EXPECT_FLOAT_EQ(ride_->reactionPoint.z, rider_.transform.position.z + 1.0f) << "the carrier faces +z";
}

TEST_F(RideUpdateTest, AMountStampsTheCarriersClockOnlyEarlyInItsAction) {
    GiveSeat(0);
    PlayState(Ride::kMountRight, 0.1f);
    ride_->Update();
    EXPECT_EQ(carrier_.clockStamp, kNeverTime) << "the carrier does not ask for it";
    // Two conditions must meet: the carrier asks for the stamp and the action is still early. The
    // flag was missing at 0.1, the time is wrong at 0.5, and the third update has both.
    carrier_.mountStampFlag = 1;
    PlayState(Ride::kMountRight, 0.5f);
    ride_->Update();
    EXPECT_EQ(carrier_.clockStamp, kNeverTime) << "past the stamp point";
    PlayState(Ride::kMountRight, 0.1f);
    ride_->Update();
    EXPECT_NE(carrier_.clockStamp, kNeverTime);
}

TEST_F(RideUpdateTest, TheBlendValueFollowsTheSeatActionThatPlays) {
    struct Case {
        const char* name;
        uint64_t state;
        float time;
        int32_t seat;
        float expected;
        bool seatZero;
    };
    // Dismounting, the value falls with the action: 1 - 0.25 = 0.75. The switches are measured
    // against the threshold 0.4 set below: from seat 1 at 0.2 it is 0.2 / 0.4 = 0.5, and from seat
    // 0 at 0.5 the threshold is already passed and the value is down at 0.
    const Case cases[] = {
        {"riding", Ride::kRidingState, 0.5f, 0, 1.0f, false},
        {"dismounting", 0xff33269aa8b0e41e, 0.25f, 0, 0.75f, false},
        {"switching from seat 0", Ride::kSwitchToSeatOne, 0.5f, 0, 0.0f, true},
        {"switching from seat 1", Ride::kSwitchToSeatZero, 0.2f, 1, 0.5f, false},
    };
    main_.switchThreshold = 0.4f;
    Seat(0);
    for (const Case& c : cases) {
        ride_->seat = c.seat;
        PlayState(c.state, c.time);
        // Preset to the opposite of the expected answer, so the call must write it.
        bool seatZero = !c.seatZero;
        EXPECT_FLOAT_EQ(ride_->GetBlendValue(&seatZero), c.expected) << c.name;
        EXPECT_EQ(seatZero, c.seatZero) << c.name;
    }
}

TEST_F(RideUpdateTest, ASeatOneRiderTakesTheTuningsMappedKey) {
    Seat(1);
    // On seat 0 the key comes out unmapped, which gives the test the value to list in the map.
    ride_->seat = 0;
    uint64_t plain = 0;
    ride_->RidingKeyFor(&plain, &carrier_);
    // The entry that matches is the second, so the search must go past the first.
    const RideSeatKey keys[2] = {{0x1, 0x2}, {plain, 0x9999}};
    main_.seatZeroKeys = keys;
    main_.seatZeroKeyCount = 2;
    ride_->seat = 1;
    uint64_t mapped = 0;
    ride_->RidingKeyFor(&mapped, &carrier_);
    EXPECT_EQ(mapped, 0x9999u);
    // The matching entry now lies beyond the count and must not be read; the key passes through
    // unchanged.
    main_.seatZeroKeyCount = 1;
    ride_->RidingKeyFor(&mapped, &carrier_);
    EXPECT_EQ(mapped, plain) << "only the listed keys map";
    // The map is local to this test, so the tuning lets go of it.
    main_.seatZeroKeys = nullptr;
    main_.seatZeroKeyCount = 0;
}
