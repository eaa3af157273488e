/*
 * Drives the two tick components of a swing door by hand, one call for each frame, and checks the
 * counters, flags and messages they leave behind. The main tick is reached through logicComponent
 * and the follow tick through secondLogicComponent, or either by a direct DoorTicks call on a door
 * built on the stack. SwingingDoorTest adds a hinge part with a body the tests can spin, so the
 * same tick also runs its swing logic. A spawned door needs two ticks to become ready, so tests
 * that want a ready one set pendingCounter to 0 first.
 */
#include "entities/types/door/door_ticks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/navigation/link_object.h"
#include "engine/platform/session.h"
#include "engine/platform/session_kind.h"
#include "engine/spatial/body_part_motion.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/angle_around.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "entities/events/event_message.h"
#include "entities/types/door/door_components.h"
#include "entities/types/door/door_hooks.h"
#include "entities/types/door/tests/door_test_fixture.h"

namespace {

struct Counter {
    int32_t count = 0;
    // Static, since a listener is a plain function with a context pointer; the context given at
    // registration is the Counter to raise.
    static void Listen(void* context, NamedMessage*) { ++static_cast<Counter*>(context)->count; }
};

class DoorTicksTest : public DoorTest {
protected:
    void Tick(SwingDoorEntity* door) { door->logicComponent->Tick(); }
};

TEST_F(DoorTicksTest, ThePendingCounterRunsOutOnTheSecondMainTickAndSendsTheReadyMessageOnce) {
    Counter ready;
    RegisterNamedMessageListener(SwingDoorEntity::kReadyMessage, &Counter::Listen, &ready);
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->logicComponent, nullptr);
    ASSERT_NE(door->secondLogicComponent, nullptr);
    // A new door starts with pendingCounter at 2, so the ticks take it to 1 and then 0. The
    // message belongs to the step that reaches 0; the third tick finds 0 already and sends
    // nothing.
    Tick(door);
    EXPECT_EQ(door->pendingCounter, 1);
    EXPECT_EQ(ready.count, 0);
    Tick(door);
    EXPECT_EQ(door->pendingCounter, 0);
    EXPECT_EQ(ready.count, 1);
    Tick(door);
    EXPECT_EQ(ready.count, 1);
    EXPECT_EQ(GetDoorRegistry()->doorsReady.load(), 1u);
    // The engine's ticker reaches both components of every door.
    EXPECT_GE(EntityTicker::TickAll(), 2);
}

TEST_F(DoorTicksTest, AnOpenRequestWhilePendingOnlyKeepsOpenAndTheDoorOpensWhenItRunsOut) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    // The counter is still 2 here, so Open leaves just the keep-open bit. That bit is the memory
    // of the request, which the second tick turns into kDoorOpen when the counter reaches 0.
    door->Open(false, kDefaultDoorAnimation, false);
    EXPECT_EQ(door->stateFlags, kDoorKeepOpen);
    Tick(door);
    Tick(door);
    EXPECT_NE(door->stateFlags & kDoorOpen, 0);
}

TEST_F(DoorTicksTest, AnAnimationDrivenDoorsCountersDoNotMove) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    door->animationDriven = 1;
    // Both counters now hold 2, pendingCounter from the spawn and this one by hand, so two ticks
    // that lowered either would leave 0.
    door->countdown = 2;
    Tick(door);
    Tick(door);
    EXPECT_EQ(door->pendingCounter, 2);
    EXPECT_EQ(door->countdown, 2);
}

TEST_F(DoorTicksTest, TheFollowTableSearchFindsOnlyListedKeysAndNothingInAnEmptyTable) {
    // The keys ascend, and entry i belongs to key i. The missing keys tried below lie before the
    // first (5), between two (25) and past the last (45), which covers the ways a search can end
    // without a match.
    const uint64_t keys[] = {10, 20, 30, 40};
    const DoorFollowEntry entries[] = {{100}, {200}, {300}, {400}};
    const DoorFollowTable table{4, keys, entries};
    for (int32_t i = 0; i < 4; ++i) {
        const DoorFollowEntry* found = DoorTicks::FindFollowEntry(&table, keys[i]);
        ASSERT_NE(found, nullptr) << keys[i];
        EXPECT_EQ(found->clip, entries[i].clip);
    }
    for (uint64_t missing : {uint64_t{5}, uint64_t{25}, uint64_t{45}})
        EXPECT_EQ(DoorTicks::FindFollowEntry(&table, missing), nullptr);
    // The arrays still hold 30 at index 2, so the count of 2 is what has to keep the search from
    // finding it.
    const DoorFollowTable firstTwo{2, keys, entries};
    EXPECT_EQ(DoorTicks::FindFollowEntry(&firstTwo, 30), nullptr)
        << "keys past the count are not the table's";
    const DoorFollowTable empty{0, keys, entries};
    EXPECT_EQ(DoorTicks::FindFollowEntry(&empty, 10), nullptr);
    EXPECT_EQ(DoorTicks::FindFollowEntry(nullptr, 10), nullptr);
}

}  // namespace

namespace {

// A ready door with a hinge part whose body the tests spin.
class SwingingDoorTest : public DoorTicksTest {
protected:
    void SetUp() override {
        DoorTicksTest::SetUp();
        door_ = Spawn();
        ASSERT_NE(door_, nullptr);
        // Skips the two waiting ticks, so the first tick of a test already acts on a ready door.
        door_->pendingCounter = 0;
        hinge_.name = SwingDoorEntity::kHingeName;
        hinge_.physics = &body_;
        body_.partState = kPartFollowBitA | kPartFollowBitB;
        door_->physicsParts = &parts_;
    }
    void TearDown() override {
        // The part list is a member of this fixture and not the door's own, so the door lets go of
        // it before the base TearDown destroys the door.
        door_->physicsParts = nullptr;
        DoorTicksTest::TearDown();
    }
    SwingDoorEntity* door_ = nullptr;
    BodyPart hinge_;
    PhysicsBody body_;
    BodyPartList parts_{1, &hinge_};
};

TEST_F(SwingingDoorTest, AFastLeafNotifiesItsPathOnceThenStartsASwingThatADisabledDoorStops) {
    // The leaf turns about the y axis, and the sign picks the side: 2 gives swingPositive 1 here,
    // while -2 in the next test gives 0.
    body_.angularVelocity = Vec4{0.0f, 2.0f, 0.0f, 0.0f};
    door_->pathNotificationArmed = 1;
    Tick(door_);
    EXPECT_EQ(door_->pathNotificationArmed, 0) << "the swing start disarms it too";
    EXPECT_EQ(door_->swinging, 1);
    EXPECT_EQ(door_->swingPositive, 1);
    EXPECT_EQ(door_->swingStarted, 0) << "cleared at the end of every tick";

    // A swing the door no longer allows is stopped.
    door_->enabled = 0;
    // The body still turns at 2, so the cleared enabled byte ends the swing and not a lack of
    // speed. The stop shows in two places: the swinging byte and the body's third limit, which
    // reads 0.
    Tick(door_);
    EXPECT_EQ(door_->swinging, 0);
    EXPECT_EQ(body_.limits[2], 0.0f);
}

TEST_F(SwingingDoorTest, ASlowLeafOrOneAlreadyStartedThisFrameStartsNothing) {
    body_.angularVelocity = Vec4{0.0f, 0.1f, 0.0f, 0.0f};  // below the swing-start speed
    Tick(door_);
    EXPECT_EQ(door_->swinging, 0);
    body_.angularVelocity = Vec4{0.0f, -2.0f, 0.0f, 0.0f};
    // Blocks a start for one tick only: the first tick finds it set, starts nothing and clears it
    // at its end, so the next tick starts the swing from the same -2.
    door_->swingStarted = 1;
    Tick(door_);
    EXPECT_EQ(door_->swinging, 0);
    Tick(door_);
    EXPECT_EQ(door_->swinging, 1);
    EXPECT_EQ(door_->swingPositive, 0);
}

TEST_F(DoorTicksTest, InTheAlternativeModeAnAutomaticDoorLeftAloneCloses) {
    GetDoorSettings().alternativeMode = 1;
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    door->pendingCounter = 0;
    door->flags |= SwingDoorEntity::kAutomaticFlag;
    struct Case {
        uint8_t presence;
        uint8_t keepOpen;
        uint8_t held;
        bool closes;
    };
    // Each of the first three cases sets one thing that holds the door open, and the last sets
    // none, so a failure points at the condition that no longer counts.
    for (const Case& c :
         {Case{1, 0, 0, false}, Case{0, 1, 0, false}, Case{0, 0, 1, false}, Case{0, 0, 0, true}}) {
        // Written afresh each round, or the keep-open bit of the second case would carry over into
        // the third and hide what heldByMessage does.
        door->stateFlags = static_cast<uint8_t>(kDoorOpen | (c.keepOpen != 0 ? kDoorKeepOpen : 0));
        door->presenceThisFrame = c.presence;
        door->heldByMessage = c.held;
        Tick(door);
        EXPECT_EQ((door->stateFlags & kDoorOpen) == 0, c.closes)
            << int(c.presence) << int(c.keepOpen) << int(c.held);
        // Presence lasts one frame: the tick clears it whether or not the door closed, so it must
        // be set again before the next tick to go on counting.
        EXPECT_EQ(door->presenceThisFrame, 0);
    }
    GetDoorSettings().alternativeMode = 0;
    // The automatic flag is still on and nothing holds the door, just as in the case that closed,
    // so the mode alone makes the difference.
    door->stateFlags = kDoorOpen;
    Tick(door);
    EXPECT_EQ(door->stateFlags, kDoorOpen) << "outside the alternative mode nothing closes it";
}

TEST_F(DoorTicksTest, TheFollowTickPlaysTheClipOfTheBoundUsersStateAndClosesWhenItIsDone) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    // The follow tick writes clip, rate and time into the source behind this parameter, so the
    // parameter has to exist before the first tick, and the checks read the results from it.
    AnimSource* source = GetAnimSource(AnimationComponent::AddClipParameter(
        Entity::CreateAnimationComponent(door), SwingDoorEntity::kClipParameter));
    ASSERT_NE(source, nullptr);
    static const uint64_t kKeys[] = {0x10, 0x20};
    static const DoorFollowEntry kEntries[] = {{0xa1}, {0xa2}};
    static const DoorFollowTable kTable{2, kKeys, kEntries};
    constexpr uint64_t kTableId = 0xf011011;
    // The table is static, so the registered pointer stays valid until the Unregister call at the
    // end of the test.
    NameRegistry::Register(kTableId, const_cast<DoorFollowTable*>(&kTable));
    BodyDriveEntity user;
    AnimGraphPlayer* player = &Entity::CreateAnimationComponent(&user)->graph.player;
    door->boundUser = user.GetHandle();
    door->followTable = NamedRef::InitFromId(kTableId);
    auto* follower = static_cast<DoorFollowTicker*>(door->secondLogicComponent);
    // Taken as a base, so the later check counts only the steps made in this test.
    const uint64_t steps = GetDoorRegistry()->followSteps.load();

    follower->Tick();
    EXPECT_EQ(follower->following, 0) << "the user's graph plays nothing";
    AnimGraphPlayer::Start(player, 0x30, 4.0f, 2.0f);  // a state the table does not list
    follower->Tick();
    EXPECT_EQ(follower->following, 0);
    // The state lasts 4 and plays at rate 2, so advancing by 0.5 moves it by 1, and 1 / 4 is the
    // 0.25 that the door's clip must show.
    AnimGraphPlayer::Start(player, 0x20, 4.0f, 2.0f);
    AnimGraphPlayer::Advance(player, 0.5f);  // a quarter of the state at twice its rate
    player->second = 0.5f;
    follower->Tick();
    EXPECT_EQ(follower->following, 1);
    EXPECT_EQ(source->clip, 0xa2u);
    EXPECT_EQ(source->rate, 2.0f);
    EXPECT_EQ(source->normalisedTime, 0.25f);
    const uint32_t plays = AnimParameterPlayCount();
    // Pushed away from the user's time, so a tick that left it alone would fail the check. The
    // user's state moves on by another 0.5 * 2 / 4, from 0.25 to 0.5.
    source->normalisedTime = 0.9f;
    Entity::AdvanceAnimations(0.5f);
    follower->Tick();
    EXPECT_EQ(source->normalisedTime, 0.5f) << "the clip playing already: its time follows the user's";
    EXPECT_EQ(AnimParameterPlayCount(), plays) << "and it is not started again";
    // Four ticks have run and two are counted: the empty graph and the unlisted state 0x30 add
    // nothing, and the two ticks on state 0x20 add one each.
    EXPECT_EQ(GetDoorRegistry()->followSteps.load(), steps + 2);
    // The clip ran out and the user's state left the table: the door lets the user go.
    AnimGraphPlayer::Start(player, 0x30, 4.0f, 1.0f);
    source->normalisedTime = 1.0f;
    // A nonzero angle makes the closing visible, since closing at once puts it back to 0.
    door->angle = 0.5f;
    follower->Tick();
    EXPECT_FALSE(door->boundUser.IsSet());
    EXPECT_EQ(door->angle, 0.0f) << "a door moved by its requests closes at once";
    EXPECT_EQ(follower->following, 1) << "the byte stays set";
    NameRegistry::Unregister(kTableId);
}

}  // namespace

namespace {

TEST_F(DoorTicksTest, TheComponentsActivateFromBit9AndDeactivateAwake) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    auto* ticker = static_cast<DoorComponent*>(door->logicComponent);
    // Activate goes by bit 9: with the bit clear it sets kInterfaceDisabledBit, and with it set it
    // leaves the flags as they are. Deactivate clears kInterfaceDisabledBit, keeps bit 9 and wakes
    // the entity once.
    door->interfaceFlags = 0;
    ticker->Activate();
    EXPECT_EQ(door->interfaceFlags, PropEntity::kInterfaceDisabledBit) << "bit 9 clear: bit 6 set";
    door->interfaceFlags = 1u << 9;
    ticker->Activate();
    EXPECT_EQ(door->interfaceFlags, 1u << 9);
    door->interfaceFlags = PropEntity::kInterfaceDisabledBit | (1u << 9);
    const uint32_t wakes = Entity::GetWakeCount(door);
    ticker->Deactivate();
    EXPECT_EQ(door->interfaceFlags, 1u << 9);
    EXPECT_EQ(Entity::GetWakeCount(door), wakes + 1);
}

TEST_F(DoorTicksTest, AMarkerListsItselfAtSpawnStaysUnlistedWhenTheListIsFullAndLeavesAtRemoval) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, DoorMarker::kTypeHash, nullptr, Transform{});
    SpawnParams::Init(&params);
    // The marker's GetValue returns this parameter, which is how the test tells that the spawn
    // parameters reached it.
    params.parameters.secondName = 0x77;
    auto* marker = DoorMarker::Cast(SpawnEntity(&params));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetValue(), 0x77u);
    EXPECT_EQ(DoorRegistry::MarkerCount(GetDoorRegistry()), 1);
    // Destroyed by hand, because this entity did not come from the fixture's Spawn and TearDown
    // does not know of it.
    Entity::Destroy(marker);
    EXPECT_EQ(DoorRegistry::MarkerCount(GetDoorRegistry()), 0);

    std::vector<std::unique_ptr<BodyDriveEntity>> fill;
    for (uint32_t i = 0; i < DoorRegistry::kCapacity; ++i) {
        // Register is given the raw address, so each filler gets its own allocation; entities held
        // by value would move as the vector grows.
        fill.push_back(std::make_unique<BodyDriveEntity>());
        DoorMarker::Register(fill.back().get());
    }
    auto* unlisted = DoorMarker::Cast(SpawnEntity(&params));
    ASSERT_NE(unlisted, nullptr) << "its spawn succeeds all the same";
    EXPECT_EQ(DoorRegistry::MarkerCount(GetDoorRegistry()), static_cast<int32_t>(DoorRegistry::kCapacity));
    // Taking one filler out leaves the count at capacity less one, which also shows that the
    // unlisted marker is not moved into the freed place.
    DoorMarker::Unregister(fill.front().get());
    EXPECT_EQ(DoorRegistry::MarkerCount(GetDoorRegistry()),
              static_cast<int32_t>(DoorRegistry::kCapacity) - 1);
    Entity::Destroy(unlisted);
}

}  // namespace

namespace {

TEST_F(DoorTicksTest, AMainTickLowersTheCountdownAndADoorNotKeptOpenStaysShutWhenReady) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    // Set to 2 to match pendingCounter, so both reach 0 on the second tick. Neither can then be
    // what keeps the door shut; what it lacks is the keep-open bit.
    door->countdown = 2;
    Tick(door);
    EXPECT_EQ(door->countdown, 1);
    Tick(door);
    EXPECT_EQ(door->countdown, 0);
    EXPECT_EQ(door->stateFlags & kDoorOpen, 0) << "ready without a kept request: still shut";
    // A disabled door's swing ends when no path crosses it.
    door->swinging = 1;
    door->enabled = 0;
    Tick(door);
    EXPECT_EQ(door->swinging, 0);
    door->swinging = 1;
    door->enabled = 1;
    Tick(door);
    EXPECT_EQ(door->swinging, 1) << "an enabled one steers on";
}

// A door moved by its animation graph, counting the frame work it is handed.
class GraphDoor : public SwingDoorEntity {
public:
    // Counts without calling the base, so no animation work runs on a door that the test has only
    // partly set up.
    void UpdateAnimationDriven() override { ++updates; }
    int32_t updates = 0;
};

TEST_F(DoorTicksTest, TheFollowTickSensesAndAFinishedGraphDoorHandsItsFrameToTheGraph) {
    GraphDoor door;
    DoorFollowTicker ticker;
    // A door built on the stack did not go through the spawn, so the ticker is tied to it by hand.
    ticker.entity = &door;
    door.SetSensingBytes(kSensingPathCrosses);
    DoorTicks::FollowTick(&door, &ticker);
    EXPECT_EQ(door.SensingBytes(), kSensingReset) << "the follow tick runs the sensing pass";
    // Finished while following: the graph takes the frame.
    AnimSource source;
    source.normalisedTime = 1.0f;
    AnimationComponent* animation = Entity::CreateAnimationComponent(&door);
    AnimParameter::SetObject(AnimationComponent::AddParameter(animation, SwingDoorEntity::kClipParameter),
                             &source);
    door.animationDriven = 1;
    // A clip at time 1, an animation-driven door and this byte together make up the finished case.
    // The first FollowTick had none of them.
    ticker.following = 1;
    DoorTicks::FollowTick(&door, &ticker);
    EXPECT_EQ(door.updates, 1);
    // The door and its source are locals, so the parts filed for the door are dropped before both
    // go out of scope.
    Entity::ForgetParts(&door);
}

}  // namespace

namespace {

TEST_F(SwingingDoorTest, ANotificationDisarmsItselfEvenWhenNoSwingStarts) {
    body_.angularVelocity = Vec4{0.0f, 2.0f, 0.0f, 0.0f};
    door_->pathNotificationArmed = 1;
    // A swing start would disarm the notification as well. Blocking it this way means the 0
    // checked below can only come from the notification itself.
    door_->swingStarted = 1;
    Tick(door_);
    EXPECT_EQ(door_->swinging, 0);
    EXPECT_EQ(door_->pathNotificationArmed, 0);
}

TEST_F(SwingingDoorTest, WhileTrafficApproachesTheSwingFollowsTheLeafToEitherSide) {
    for (const float turn : {0.5f, -0.5f}) {
        // A turn about y as a quaternion takes half the angle: for 0.5, y is sin(0.25), about
        // 0.247, and w is cos(0.25), about 0.969.
        hinge_.transform.rotation = Quat{0.0f, std::sin(turn / 2.0f), 0.0f, std::cos(turn / 2.0f)};
        // The leaf's signed angle from the forward axis, taken from its transform so that the test
        // need not assume which sign a positive turn gives.
        const float g = AngleAround(Transform::Rotate(&hinge_.transform, Vec4{0, 0, 1, 0}), Vec4{0, 0, 1, 0},
                                    Vec4{0, 1, 0, 0});
        door_->swingPositive = g > 0.0f ? 0 : 1;  // the other way from the leaf
        door_->swinging = 1;
        door_->approachClear = 0;
        // Called directly and not through a tick, so the swing start and stop steps cannot change
        // swinging or swingPositive first.
        door_->UpdateSwingDirection();
        EXPECT_EQ(door_->swingPositive, g > 0.0f ? 1 : 0) << turn;
        EXPECT_EQ(door_->swinging, 1) << "the swing goes on";
    }
}

TEST_F(SwingingDoorTest, ClosingWithAResetEndsTheSwingAndTheKeptOpening) {
    door_->swinging = 1;
    door_->stateFlags = kDoorOpen | kDoorKeepOpen;
    // Closing leaves swingStarted at 1, which keeps the next tick from starting a new swing on a
    // leaf that is still turning.
    SwingDoor::CloseNow(door_);
    EXPECT_EQ(door_->swinging, 0);
    EXPECT_EQ(door_->swingStarted, 1);
    EXPECT_EQ(door_->stateFlags, 0);
    EXPECT_NE(body_.partState & SwingDoorEntity::kHingeReleasedBit, 0u);
}

}  // namespace

namespace {

// A bystander that counts the event records it is sent.
class Bystander : public BodyDriveEntity {
public:
    void HandleMessage(NamedMessage* message) override {
        // Only a message with a list item counts as an event record; every message still goes on
        // to the base handler.
        if (GetFirstListItem(message) != nullptr) ++told;
        BodyDriveEntity::HandleMessage(message);
    }
    int32_t told = 0;
};

TEST_F(SwingingDoorTest, OnlyAnArmedDoorTellsItsSwingPath) {
    EntityClock clock{};
    door_->team = 4;
    door_->lastUseTime = 0;
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, true);
    // The bystander's team, place and clock stay the same for both ticks below, so the armed byte
    // is what makes the second tick reach it.
    Bystander bystander;
    bystander.clock = &clock;
    bystander.team = 3;
    bystander.transform.position = Vec4{0.5f, 0, 0.5f, 1};  // ahead of a leaf swinging positive
    body_.angularVelocity = Vec4{0.0f, 2.0f, 0.0f, 0.0f};
    door_->pathNotificationArmed = 0;
    door_->swingStarted = 1;
    Tick(door_);
    EXPECT_EQ(bystander.told, 0);
    door_->pathNotificationArmed = 1;
    // Set again because the tick before cleared it. Without it a swing would start here.
    door_->swingStarted = 1;
    Tick(door_);
    EXPECT_EQ(bystander.told, 1);
    // The base TearDown does not touch the relations table, so the hostility is taken back here
    // and does not reach later tests.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, false);
}

}  // namespace

namespace {

TEST_F(SwingingDoorTest, OnlyAFreeLeafFasterThanTheNotificationSpeedTellsItsPath) {
    struct Case {
        float limit;
        float speed;
        bool tells;
    };
    // The second case sits exactly on the notification speed and must stay silent, so the
    // comparison is strict.
    const Case cases[] = {
        {0.0f, 2.0f, true},
        {0.0f, SwingDoorEntity::kNotificationSpeed, false},
        {0.5f, 2.0f, false},  // a leaf held at a limit is no free swing
    };
    for (const Case& c : cases) {
        body_.limitValue = c.limit;
        body_.angularVelocity = Vec4{0.0f, c.speed, 0.0f, 0.0f};
        door_->pathNotificationArmed = 1;
        door_->swingStarted = 1;  // no swing start to disarm it
        Tick(door_);
        // The armed byte stands in for a bystander: with the swing start blocked, it drops to 0
        // just when the path was told.
        EXPECT_EQ(door_->pathNotificationArmed, c.tells ? 0 : 1) << c.limit << " " << c.speed;
    }
}

TEST_F(SwingingDoorTest, AKeptDoorThatBecomesReadyResetsItsHingeAndOpens) {
    // One step from ready: this tick takes the counter from 1 to 0, finds the keep-open bit and
    // opens. The reset count of 1 shows that the hinge was reset once on the way.
    door_->pendingCounter = 1;
    door_->stateFlags = kDoorKeepOpen;
    Tick(door_);
    EXPECT_NE(door_->stateFlags & kDoorOpen, 0);
    EXPECT_EQ(body_.resetCount, 1u);
}

TEST_F(SwingingDoorTest, AStoppedSwingOfADisabledDoorLeavesItOpen) {
    door_->stateFlags = kDoorOpen;
    door_->swinging = 1;
    door_->enabled = 0;
    // Stopping a swing ends the motion only and leaves stateFlags alone, unlike CloseNow, which
    // clears both.
    Tick(door_);
    EXPECT_EQ(door_->swinging, 0);
    EXPECT_NE(door_->stateFlags & kDoorOpen, 0);
}

TEST_F(SwingingDoorTest, TheAutomaticSwingSettingLetsARemoteDoorSwingByItself) {
    // Kind 2 without authority makes the door a remote one. The body is given no spin in this
    // test, so the swing follows the setting and not the speed of the leaf.
    Session::SetKind(2);
    Session::SetAuthority(false);
    for (const uint8_t on : {uint8_t{0}, uint8_t{1}}) {
        GetDoorSettings().automaticSwing = on;
        door_->swinging = 0;
        Tick(door_);
        EXPECT_EQ(door_->swinging, on) << int(on);
    }
    // The session state outlives the test and the base TearDown does not restore it, so kind and
    // authority are put back here.
    Session::SetKind(0);
    Session::SetAuthority(true);
}

TEST_F(DoorTicksTest, TheMainTickKeepsTheModelsLinkModeAndTheLinksOfADoorMovedByRequests) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    door->pendingCounter = 0;
    ModelComponent model;
    Entity::SetModelComponent(door, &model);
    LinkObject link;
    LinkObject gone;
    door->navigationLink = ObjectId::Make(&link);
    struct Case {
        uint8_t flags;
        bool updated;
    };
    for (const Case& c : {Case{0x01, true}, Case{0x08, true}, Case{0x02, false}}) {
        link.linkFlags = c.flags;
        // One link serves all three rounds, so each round compares against the count it started
        // from. Flags 0x01 and 0x08 get one update for the tick, and 0x02 gets none.
        const uint32_t sets = link.enabledSets;
        Tick(door);
        EXPECT_EQ(link.enabledSets - sets, c.updated ? 1u : 0u) << int(c.flags);
    }
    // Three ticks give three sets, the 0x02 round included, so the model's link mode does not
    // depend on the link's flags.
    EXPECT_EQ(model.linkStateSets, 3u) << "every tick hands the model its link mode";
    // A link id that names nothing any more updates nothing.
    door->navigationLink = ObjectId::Make(&gone);
    // The id was made while the object was known and is forgotten straight after, which leaves the
    // door holding a stale id for the next tick.
    ObjectId::Forget(&gone);
    Tick(door);
    // The model is a local and the door lives on until TearDown, so the door is detached from it
    // first.
    Entity::SetModelComponent(door, nullptr);
    ObjectId::Forget(&link);
}

TEST_F(SwingingDoorTest, ALinkOfADoorOnAPhysicalHingeIsNotUpdatedByTheMainTick) {
    LinkObject link;
    // The same flag that brought an update in the test before, so the hinge is what makes the
    // difference.
    link.linkFlags = 0x01;
    door_->navigationLink = ObjectId::Make(&link);
    Tick(door_);
    EXPECT_EQ(link.enabledSets, 0u);
    door_->navigationLink = ObjectId::kNone;
    ObjectId::Forget(&link);
}

TEST_F(DoorTicksTest, AnAnimationDrivenDoorsMainTickHandsItsFrameToItsGraph) {
    GraphDoor door;
    DoorTicker ticker;
    ticker.entity = &door;
    // Enough by itself to send the main tick's frame to the graph: no clip source is set up and no
    // following byte is involved, as they are in the follow tick's test.
    door.animationDriven = 1;
    DoorTicks::MainTick(&door, &ticker);
    EXPECT_EQ(door.updates, 1);
    Entity::ForgetParts(&door);
}

}  // namespace
