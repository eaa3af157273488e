// Opening, closing and the swing of a door, on a manual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/animation/anim_play_request.h"
#include "engine/animation/anim_player.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/navigation/link_object.h"
#include "engine/platform/session.h"
#include "engine/platform/session_kind.h"
#include "engine/spatial/body_part_motion.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/side_volume.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "entities/types/door/door_hooks.h"
#include "entities/types/door/tests/door_test_fixture.h"

namespace {

// What the system entity is asked to play.
struct PlayLog {
    // Requests are stored as copies in arrival order, so a test can index them long after the
    // message that carried them is gone. Nothing empties the list between calls, hence the many
    // clear() calls before a count is taken.
    std::vector<AnimPlayRequest> requests;
    static void Listen(void* context, NamedMessage* message) {
        // The context is the pointer given at registration, which lets one static function serve
        // whichever log was registered with it. Argument 0 of the message is read as the request
        // record itself.
        static_cast<PlayLog*>(context)->requests.push_back(
            *static_cast<const AnimPlayRequest*>(message->Arg(0).GetRecord()));
    }
};

// How many events of the id the doors posted since the last count.
struct PostedCount {
    int32_t n = 0;
    static void Listen(void* context, NamedMessage*) { ++static_cast<PostedCount*>(context)->n; }
};
// {opening, closing} events posted since the last pump.
std::pair<int32_t, int32_t> CountPosted() {
    // The events sit in the queue until it is pumped, so listeners registered now still hear what
    // an earlier FrameUpdate posted. That lets a test act first and count afterwards.
    PostedCount opening;
    PostedCount closing;
    RegisterNamedMessageListener(SwingDoorEntity::kOpeningEvent, &PostedCount::Listen, &opening);
    RegisterNamedMessageListener(SwingDoorEntity::kClosingEvent, &PostedCount::Listen, &closing);
    GetGlobalMessageQueue()->Pump();
    // Both counters live on this stack frame, so the listeners must be gone before the return, or
    // a later pump would write through dead pointers. The id, function and context repeat those of
    // the registration.
    UnregisterNamedMessageListener(SwingDoorEntity::kOpeningEvent, &PostedCount::Listen, &opening);
    UnregisterNamedMessageListener(SwingDoorEntity::kClosingEvent, &PostedCount::Listen, &closing);
    return {opening.n, closing.n};
}

// Adds a log of play requests to the door fixture. Tests read plays_ straight after a call with no
// pump in between, while opening and closing events have to be fetched through CountPosted.
class DoorSwingTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        RegisterNamedMessageListener(kAnimPlayMessage, &PlayLog::Listen, &plays_);
        // Drops whatever the base setup left in the queue, so the first CountPosted of a test
        // counts the events of that test alone.
        GetGlobalMessageQueue()->Clear();
    }
    void TearDown() override {
        GetGlobalMessageQueue()->Clear();
        DoorTest::TearDown();
    }
    // A spawned door past its pending ticks.
    SwingDoorEntity* ReadyDoor(const SpawnParameterSet& parameters = {}) {
        SwingDoorEntity* door = Spawn(parameters);
        // A door whose pendingCounter is not zero defers Open, so tests that want immediate
        // behaviour zero it here. A failed spawn is passed on as null, because gtest's ASSERT
        // macros need a void function; the callers do the check.
        if (door != nullptr) door->pendingCounter = 0;
        return door;
    }
    PlayLog plays_;
};

TEST_F(DoorSwingTest, TheOpeningAnimationFollowsTheAngleAndAtZeroTheInitialSides) {
    struct Case {
        float angle;
        bool sideA;
        bool sideB;
        uint64_t expected;
    };
    // The sign of a non-zero angle wins over the sides: -0.3 with side A set still opens towards
    // negative. At exactly zero the door opens towards positive when A is set and B is not; with
    // neither or both it goes negative.
    const Case cases[] = {
        {0.0f, false, false, SwingDoorEntity::kOpenTowardsNegative},
        {0.0f, true, false, SwingDoorEntity::kOpenTowardsPositive},
        {0.0f, true, true, SwingDoorEntity::kOpenTowardsNegative},
        {0.3f, false, false, SwingDoorEntity::kOpenTowardsPositive},
        {-0.3f, true, false, SwingDoorEntity::kOpenTowardsNegative},
    };
    for (const Case& c : cases) {
        SwingDoorEntity* door = ReadyDoor();
        ASSERT_NE(door, nullptr);
        door->angle = c.angle;
        door->initialSideA = c.sideA ? 1 : 0;
        door->initialSideB = c.sideB ? 1 : 0;
        // Each row spawns a new door but shares one log, so it is emptied right before the call
        // and the size check of 1 covers that call alone.
        plays_.requests.clear();
        EXPECT_EQ(door->PlayOpeningRequest(false, kDefaultDoorAnimation), c.expected)
            << c.angle << c.sideA << c.sideB;
        // This has to be fatal, since the next lines index element 0 and would read past an empty
        // vector.
        ASSERT_EQ(plays_.requests.size(), 1u);
        EXPECT_EQ(plays_.requests[0].name, c.expected);
        EXPECT_EQ(plays_.requests[0].flags, SwingDoorEntity::kPlayFlags);
        EXPECT_EQ(plays_.requests[0].timing[1], 1.0f);
    }
    // A named animation is played as named; reversed, the timing runs back.
    SwingDoorEntity* door = ReadyDoor();
    plays_.requests.clear();
    // The explicit id comes back unchanged, with neither angle nor sides consulted. The true
    // argument swaps the timing pair from ending at 1 to running from 1 down to 0.
    EXPECT_EQ(door->PlayOpeningRequest(true, 0x1234), 0x1234u);
    EXPECT_EQ(plays_.requests[0].timing[0], 1.0f);
    EXPECT_EQ(plays_.requests[0].timing[1], 0.0f);
}

TEST_F(DoorSwingTest, AnImmediateCloseSnapsShutAndSetsTheAngleToZero) {
    SwingDoorEntity* door = ReadyDoor();
    ASSERT_NE(door, nullptr);
    // Two flags are set so the test can tell a plain close from a reset: the immediate close below
    // takes away kDoorOpen and leaves kDoorKeepOpen standing.
    door->stateFlags = kDoorOpen | kDoorKeepOpen;
    door->angle = 0.8f;
    plays_.requests.clear();
    door->Close(true, false);
    EXPECT_EQ(door->angle, 0.0f);
    ASSERT_EQ(plays_.requests.size(), 1u);
    EXPECT_EQ(plays_.requests[0].name, SwingDoorEntity::kSnapClosed);
    EXPECT_EQ(door->stateFlags, kDoorKeepOpen);

    // A door swung by its hinge part closes slowly from the side the leaf stands on; a reset
    // drops keep open. (A door moved by its animation always snaps shut.)
    BodyPart hinge;
    PhysicsBody body;
    hinge.name = SwingDoorEntity::kHingeName;
    hinge.physics = &body;
    // Both follow bits mark the hinge body as moved by physics. With this part attached, the same
    // door takes the slow closing path instead of snapping.
    body.partState = kPartFollowBitA | kPartFollowBitB;
    BodyPartList parts{1, &hinge};
    door->physicsParts = &parts;
    // The sign of the angle picks the closing animation: -0.8 must give kCloseFromNegative. The
    // state flags still hold kDoorKeepOpen from the first half, so the 0 expected below proves
    // that the reset removed it.
    door->angle = -0.8f;
    plays_.requests.clear();
    door->Close(false, true);
    // Looks at the last request rather than at a count, so the check holds even if the close sends
    // another request before this one.
    EXPECT_EQ(plays_.requests.back().name, SwingDoorEntity::kCloseFromNegative);
    EXPECT_EQ(door->stateFlags, 0);
    EXPECT_EQ(door->swingStarted, 1);
    EXPECT_NE(body.partState & SwingDoorEntity::kHingeReleasedBit, 0u);
    // The part list, hinge and body are locals that die when the test body ends, before TearDown
    // runs. The door must not keep a pointer to them until then.
    door->physicsParts = nullptr;
}

TEST_F(DoorSwingTest, OpenIsDeferredWhilePendingIgnoredDuringTheCountdownAndElseOpensForTeamTwo) {
    // Uses Spawn and not ReadyDoor, because the first phase needs the pending counter still
    // running. Open then just records kDoorKeepOpen, without the open bit and without any
    // animation.
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    door->Open(false, kDefaultDoorAnimation, false);
    EXPECT_EQ(door->stateFlags, kDoorKeepOpen);
    EXPECT_TRUE(plays_.requests.empty());

    door->pendingCounter = 0;
    // A running countdown swallows the request entirely. The flags are zeroed first, since the
    // keep open bit left by the deferred call would otherwise hide whether this call set anything.
    door->countdown = 1;
    door->stateFlags = 0;
    door->Open(false, kDefaultDoorAnimation, true);
    EXPECT_EQ(door->stateFlags, 0);
    EXPECT_TRUE(plays_.requests.empty());

    door->countdown = 0;
    door->Open(false, kDefaultDoorAnimation, true);
    EXPECT_NE(door->stateFlags & kDoorOpen, 0);
    EXPECT_NE(door->stateFlags & kDoorKeepOpen, 0);
    EXPECT_EQ(door->team, 2);
    EXPECT_EQ(door->pathNotificationArmed, 1);
    EXPECT_EQ(plays_.requests.size(), 2u) << "the stop of the swing closes first, then the opening plays";

    // A door that never keeps open drops it even with authority.
    SwingDoorEntity* never =
        ReadyDoor(With({{SwingDoorEntity::kNeverKeepOpenKey, TypedValue::MakeBool(true)}}));
    never->Open(true, kDefaultDoorAnimation, true);
    // The exact comparison matters: kDoorOpen has to be the sole bit left. The path notification
    // stays unarmed here, while the ordinary door above, which kept its keep open bit, armed it.
    EXPECT_EQ(never->stateFlags, kDoorOpen);
    EXPECT_EQ(never->pathNotificationArmed, 0);
}

TEST_F(DoorSwingTest, CrossingTheThresholdsPostsOneEventEachAndStayingBetweenNone) {
    SwingDoorEntity* door = ReadyDoor();
    ASSERT_NE(door, nullptr);
    const float closed = SwingDoorEntity::kClosedAngle;
    const float open = SwingDoorEntity::kFullOpenAngle;
    struct Step {
        float angle;
        int32_t opening;
        int32_t closing;
    };
    // A sweep on the manual frames: out past the closed angle once, between, back from full.
    const Step sweep[] = {{0.0f, 0, 0},    {closed * 0.5f, 0, 0},  {closed, 1, 0},
                          {0.5f, 0, 0},    {open, 0, 0},           {open + 0.1f, 0, 0},
                          {open, 0, 1},    {-0.5f, 0, 0},          {-closed * 0.5f, 0, 0},
                          {-closed, 1, 0}, {-(open + 0.1f), 0, 0}, {-open * 0.5f, 0, 1}};
    for (const Step& step : sweep) {
        door->angle = step.angle;
        door->FrameUpdate();
        EXPECT_EQ(CountPosted(), std::make_pair(step.opening, step.closing)) << step.angle;
        door->FrameUpdate();  // the same angle again: nothing crosses
        EXPECT_EQ(CountPosted(), std::make_pair(0, 0)) << step.angle;
    }
}

TEST_F(DoorSwingTest, ADisabledDoorDisablesBothLinksAndAClosedSideItsOwn) {
    LinkObject link;
    LinkObject reverse;
    link.reverse = &reverse;
    constexpr uint64_t kLinkId = 0x7171;
    // The spawn parameters carry just the id, so the link is filed under that id before the door
    // is spawned with it.
    NavLink::File(kLinkId, &link);
    SwingDoorEntity* door =
        ReadyDoor(With({{SwingDoorEntity::kNavigationLinkKey, TypedValue::MakeKey(kLinkId)}}));
    ASSERT_NE(door, nullptr);
    // Without a physics hinge the door is moved by its animation requests: its links follow it.
    door->UpdateNavigationLinks();
    EXPECT_EQ(link.enabled, 1);
    EXPECT_EQ(reverse.enabled, 1);
    // One closed side shuts the reverse link and leaves the forward one enabled. The change shows
    // at once, with no call to UpdateNavigationLinks or FrameUpdate in between.
    SwingDoor::SetSideClosed(door, true, false);
    EXPECT_EQ(link.enabled, 1);
    EXPECT_EQ(reverse.enabled, 0);
    // The side is opened again before the door is disabled, so the two zeros that follow come from
    // the disabling and not from a side left closed.
    SwingDoor::SetSideClosed(door, false, false);
    SwingDoor::SetEnabled(door, false);
    EXPECT_EQ(link.enabled, 0);
    EXPECT_EQ(reverse.enabled, 0);
    // Per frame too: a disabled door keeps both links shut whoever uses them.
    door->flags |= SwingDoorEntity::kAutomaticFlag;
    door->FrameUpdate();
    EXPECT_EQ(link.enabled, 0);
    EXPECT_EQ(reverse.enabled, 0);
    SwingDoor::SetEnabled(door, true);
    // Both links are forced shut by hand, so the ones checked below can come from nothing but the
    // frame update.
    link.enabled = reverse.enabled = 0;
    door->FrameUpdate();
    EXPECT_EQ(link.enabled, 1) << "the frame opens both links of an enabled automatic door";
    EXPECT_EQ(reverse.enabled, 1);
    // The link is a local, so its id is unfiled and its object id forgotten before the storage
    // goes away.
    NavLink::Unfile(kLinkId);
    ObjectId::Forget(&link);
}

TEST_F(DoorSwingTest, TheOpenerIsTheLastLiveEntryOfTheLinkedEntitysList) {
    SwingDoorEntity* door = ReadyDoor();
    ASSERT_NE(door, nullptr);
    BodyDriveEntity linked;
    EntityHandleList list;
    // Owns the entities behind the handles. They must stay alive while FindOpener resolves the
    // list, as a handle is no owner.
    std::vector<std::unique_ptr<BodyDriveEntity>> served;
    Entity::SetHandleList(&linked, &list);
    door->linkedEntity = linked.GetHandle();
    // A full list: the opener is its eighth entry, not one past the end.
    for (int32_t i = 0; i < EntityHandleList::kCapacity; ++i) {
        served.push_back(std::make_unique<BodyDriveEntity>());
        // Script ids run from 500 to 507 and so name the slot they came from: a result of 507
        // means index 7 was chosen, the last of the eight.
        served.back()->scriptId = 500 + static_cast<uint64_t>(i);
        list.entries[i] = served.back()->GetHandle();
    }
    EXPECT_EQ(door->FindOpener(nullptr), 507u);
    // Slots 3 to 7 are emptied in two ways, by Clear and by assigning a default handle, and both
    // must count as not live. The search from the end then stops at index 2, which is 502.
    list.entries[3].Clear();
    list.entries[4] = list.entries[5] = list.entries[6] = list.entries[7] = EntityHandle{};
    EXPECT_EQ(door->FindOpener(nullptr), 502u);
    // The door's user comes before the list, and a link's user before both.
    BodyDriveEntity user;
    user.scriptId = 77;
    door->user = user.GetHandle();
    EXPECT_EQ(door->FindOpener(nullptr), 77u);
    EXPECT_EQ(door->FindOpener(served[0].get()), 500u);
    // The entity still points at the local handle list, so that tie is cut before both go out of
    // scope.
    Entity::ForgetParts(&linked);
}

// Module 56 users keep the door open far longer than the open hold time.
TEST_F(DoorSwingTest, BindingAUserOfModule56KeepsTheDoorUntilNowPlus1500Seconds) {
    // The hook lambdas below capture nothing. Static locals can be used inside them without a
    // capture, which is how the test changes their answers between calls.
    static BodyDriveEntity* s_character = nullptr;
    static int32_t s_module = 0;
    DoorHooks& hooks = GetDoorHooks();
    // The hook table is shared by all doors, so a full copy is kept and written back at the end;
    // otherwise later tests would call these lambdas.
    const DoorHooks saved = hooks;
    hooks.castCharacter = [](WorldEntity* e) -> WorldEntity* { return e == s_character ? e : nullptr; };
    hooks.activeModuleIndex = [](const WorldEntity*) { return s_module; };
    BodyDriveEntity character;
    EntityClock clock{};
    // Game time holds whole seconds in the upper 32 bits, so this is second 1000. The constant
    // 0x5dc00000000 is 1500 shifted the same way, which puts openUntil at second 2500 for module
    // 56.
    clock.now = int64_t{1000} << 32;
    character.clock = &clock;
    character.team = 5;
    s_character = &character;
    // The neighbouring value 55 shows that the long hold belongs to 56 alone of the two. Each pass
    // takes a new door, so an openUntil from the first cannot leak into the second.
    for (int32_t module : {56, 55}) {
        s_module = module;
        SwingDoorEntity* door = ReadyDoor();
        ASSERT_NE(door, nullptr);
        NamedRef none{};
        door->BindUser(&character, none);
        EXPECT_EQ(door->team, 5);
        EXPECT_EQ(door->lastUseTime, clock.now);
        if (module == 56) {
            EXPECT_EQ(door->openUntil, clock.now + 0x5dc00000000);
        } else {
            EXPECT_NE(door->openUntil, clock.now + 0x5dc00000000);
        }
    }
    // A user without a clock of its own stamps the engine's time.
    EntityClock* engineClock = GetEntityClock();
    // The engine clock is shared as well, so its time is saved here and restored below. With the
    // character's own clock removed, use is stamped at second 2000 and the hold ends at second
    // 3500.
    const GameTime engineNow = engineClock->now;
    engineClock->now = int64_t{2000} << 32;
    character.clock = nullptr;
    s_module = 56;
    SwingDoorEntity* door = ReadyDoor();
    ASSERT_NE(door, nullptr);
    NamedRef none{};
    door->BindUser(&character, none);
    EXPECT_EQ(door->lastUseTime, int64_t{2000} << 32);
    EXPECT_EQ(door->openUntil, (int64_t{2000} << 32) + 0x5dc00000000);
    engineClock->now = engineNow;
    hooks = saved;
}

TEST_F(DoorSwingTest, SetAngleKeepsWithinTheAllowedSidesAndHoldsTheNextStep) {
    // With side B forbidden the range runs from 0 to kPositiveAngleLimit. So 5.0 is cut to the
    // upper limit and -1.0 is raised to 0, and angleCopy is expected to get the limited value, not
    // the raw one.
    SwingDoorEntity* door = ReadyDoor(With({{SwingDoorEntity::kSideBKey, TypedValue::MakeBool(false)}}));
    ASSERT_NE(door, nullptr);
    door->SetAngle(5.0f);
    EXPECT_EQ(door->angle, SwingDoorEntity::kPositiveAngleLimit);
    EXPECT_EQ(door->angleCopy, SwingDoorEntity::kPositiveAngleLimit);
    door->SetAngle(-1.0f);
    EXPECT_EQ(door->angle, 0.0f) << "side B is not allowed";
    // SetAngle raises the hold and the next UpdateStep uses it up. That one step leaves the
    // commanded angle alone, so a measurement cannot overwrite it at once.
    EXPECT_EQ(door->angleHold, 1);
    door->UpdateStep();
    EXPECT_EQ(door->angleHold, 0);
    EXPECT_EQ(door->angle, 0.0f) << "a held angle is not measured";
}

}  // namespace

namespace {

// A door that keeps the part mask it is handed.
class MaskedDoor : public SwingDoorEntity {
public:
    void SetPartMask(uint64_t mask) override { partMask = mask; }
    bool IsTwoWay() const override { return true; }
    // Starts with all bits set, so a mask that was never handed over cannot be mistaken for a
    // computed one such as 0b1001.
    uint64_t partMask = ~0ull;
};

TEST_F(DoorSwingTest, AnAnimationDrivenDoorReplaysItsClipAndBlocksOnlyWithTheTag) {
    SwingDoorEntity* door = ReadyDoor();
    ASSERT_NE(door, nullptr);
    AnimationComponent* animation = Entity::CreateAnimationComponent(door);
    ASSERT_NE(animation, nullptr);
    AnimSource source;
    source.clip = 0xc11b;
    // The parameter refers to the local source, whose clip id must win over the default animation.
    // Opening and closing both return 0xc11b, so one clip serves both directions.
    AnimParameter::SetObject(AnimationComponent::AddParameter(animation, SwingDoorEntity::kClipParameter),
                             &source);
    door->animationDriven = 1;
    EXPECT_EQ(door->PlayOpeningRequest(false, kDefaultDoorAnimation), 0xc11bu);
    EXPECT_EQ(door->PlayClosingRequest(false), 0xc11bu);
    door->FrameUpdate();
    EXPECT_FALSE(Entity::IsBlocking(door)) << "without the tag an animated leaf lets movers by";
    Entity::AddTag(door, SwingDoorEntity::kStaysBlockingTag);
    door->FrameUpdate();
    EXPECT_TRUE(Entity::IsBlocking(door));
    door->animationDriven = 0;
    door->FrameUpdate();
    EXPECT_TRUE(Entity::IsBlocking(door)) << "a closed leaf blocks";
}

TEST_F(DoorSwingTest, AnImmediateCloseRunsItsTimingBackAndTheFrameAppliesTheParameterNames) {
    SwingDoorEntity* door = ReadyDoor();
    ASSERT_NE(door, nullptr);
    plays_.requests.clear();
    door->PlayClosingRequest(true);
    ASSERT_EQ(plays_.requests.size(), 1u);
    EXPECT_EQ(plays_.requests[0].timing[0], 1.0f);
    EXPECT_EQ(plays_.requests[0].timing[1], 0.0f);
    door->PlayClosingRequest(false);
    EXPECT_EQ(plays_.requests[1].timing[0], 0.0f);
    EXPECT_EQ(plays_.requests[1].timing[1], 1.0f);
    // The player may have applied parameters before this point, so the test measures the growth
    // over one frame: two pairs of names make four applications.
    const uint32_t applied = door->animationPlayer->applyCount;
    door->FrameUpdate();
    EXPECT_EQ(door->animationPlayer->applyCount, applied + 4) << "both name pairs";
}

TEST_F(DoorSwingTest, StoppingASwingSetsTheHingeLimitAndTheAutomaticTestFollowsTheSession) {
    SwingDoorEntity* door = ReadyDoor();
    ASSERT_NE(door, nullptr);
    BodyPart hinge;
    PhysicsBody body;
    hinge.name = SwingDoorEntity::kHingeName;
    hinge.physics = &body;
    BodyPartList parts{1, &hinge};
    door->physicsParts = &parts;
    door->swinging = 1;
    // The given angle lands in limits[2] of the hinge body, and the swinging mark is cleared in
    // the same call.
    door->StopSwing(0.75f, false);
    EXPECT_EQ(body.limits[2], 0.75f);
    EXPECT_EQ(door->swinging, 0);
    door->physicsParts = nullptr;

    GetDoorSettings().automaticSwing = 1;
    Session::SetAuthority(false);
    struct Case {
        int32_t kind;
        bool expected;
    };
    // Without authority, kind 1 refuses the automatic swing while kinds 2 and 3 allow it. The loop
    // leaves kind 3 set, so the refusal checked next is caused by the closed side and not by the
    // session.
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{3, true}}) {
        Session::SetKind(c.kind);
        EXPECT_EQ(door->AutomaticSwingTest(), c.expected) << c.kind;
    }
    door->stateFlags = kDoorClosedSideA;
    EXPECT_FALSE(door->AutomaticSwingTest());
    // Zero means that something is approaching. It outranks the closed side, which is still set
    // from the line before.
    door->approachClear = 0;
    EXPECT_TRUE(door->AutomaticSwingTest()) << "an approaching mover swings any door";
    Session::SetKind(0);
    Session::SetAuthority(true);
}

TEST_F(DoorSwingTest, TheLinkModeFollowsTheClosedSidesAndTheUsersSide) {
    MaskedDoor door;  // a two-way door: shut to the user's side it links one way
    ModelComponent model;
    Entity::SetModelComponent(&door, &model);
    struct Case {
        uint8_t state;
        uint8_t userSide;
        int32_t linkState;
    };
    // User side 0 goes with closed side A and user side 1 with B. A door closed on A gives state 1
    // to a user at side 0 but keeps state 2 for one at side 1. With both sides closed the result
    // is 1.
    const Case cases[] = {{0, 0, 2},
                          {kDoorClosedSideA, 0, 1},
                          {kDoorClosedSideA, 1, 2},
                          {kDoorClosedSideB, 1, 1},
                          {kDoorClosedSideA | kDoorClosedSideB, 1, 1}};
    for (const Case& c : cases) {
        door.stateFlags = c.state;
        door.userSide = c.userSide;
        door.UpdateLinkMode();
        EXPECT_EQ(model.linkState, c.linkState) << int(c.state) << int(c.userSide);
    }
    door.flags |= SwingDoorEntity::kAutomaticFlag;
    door.UpdateLinkMode();
    EXPECT_EQ(model.linkState, 1);
    Entity::ForgetParts(&door);
}

TEST_F(DoorSwingTest, ThePartMaskCountsBonesFromTheRootBone) {
    MaskedDoor door;
    // The root sits at index 1 and not 0, so the test notices if the root's index is not
    // subtracted: the bit number is the body's bone index minus 1.
    const uint64_t bones[2] = {0x1, SwingDoorEntity::kPartMaskRootBone};
    Transform boneTransforms[2];
    Skeleton skeleton{2, bones, boneTransforms};
    PoseComponent pose{&skeleton};
    Entity::SetPoseComponent(&door, &pose);
    BodyPart parts[3];
    PhysicsBody bodies[3];
    for (int32_t i = 0; i < 3; ++i) parts[i].physics = &bodies[i];
    bodies[0].boneIndex = 1;  // the root itself: bit 0
    bodies[0].partState = kPartActiveBit;
    bodies[1].boneIndex = 4;  // bit 3
    bodies[1].partState = kPartFollowBitA | kPartFollowBitB;
    bodies[2].boneIndex = 6;  // neither active nor following: left out
    BodyPartList list{3, parts};
    door.physicsParts = &list;
    door.RecomputePartMask();
    // Bone 1 gives bit 0 and bone 4 gives bit 3, together 1 + 8 = 9. Bone 6 would have added bit
    // 5, but its body has none of the part states that count.
    EXPECT_EQ(door.partMask, 0b1001u);
    Entity::ForgetParts(&door);
}

TEST_F(DoorSwingTest, ASettledDoorWithAClosedSideLetsTheEngineRestIt) {
    SwingDoorEntity* door = ReadyDoor();
    ASSERT_NE(door, nullptr);
    door->hasClosedSide = 1;
    door->swinging = 1;
    // The bit is cleared first so its later appearance can be credited to UpdateStep. The first
    // step runs with swinging set and must leave it clear; the second, after the swing has ended,
    // must set it.
    door->interfaceFlags = 0;
    door->UpdateStep();
    EXPECT_EQ(door->interfaceFlags & PropEntity::kInterfaceDisabledBit, 0) << "a swinging door stays awake";
    door->swinging = 0;
    door->UpdateStep();
    EXPECT_NE(door->interfaceFlags & PropEntity::kInterfaceDisabledBit, 0);
}

}  // namespace

namespace {

TEST_F(DoorSwingTest, ABlockingDoorLetsGoOfItsLinkedEntityUnlessItIsAutomatic) {
    SwingDoorEntity* door = ReadyDoor();
    ASSERT_NE(door, nullptr);
    BodyDriveEntity linked;
    struct Case {
        float angle;
        bool automatic;
        bool kept;
    };
    const Case cases[] = {
        {0.0f, false, false},                                   // closed: blocks, lets go
        {0.0f, true, true},                                     // an automatic door keeps it
        {SwingDoorEntity::kFullOpenAngle + 0.1f, false, true},  // fully open: no block
    };
    for (const Case& c : cases) {
        door->angle = c.angle;
        // One door serves all the rows, so the automatic bit is set or removed explicitly each
        // time. The casts are there because the bit operators widen the byte to int.
        door->flags = c.automatic ? static_cast<uint8_t>(door->flags | SwingDoorEntity::kAutomaticFlag)
                                  : static_cast<uint8_t>(door->flags & ~SwingDoorEntity::kAutomaticFlag);
        // Linked afresh for each row, because the row before may have made the door let go. A
        // handle that resolves to null afterwards means the link was dropped.
        door->SetLinkedEntity(linked.GetHandle());
        door->FrameUpdate();
        EXPECT_EQ(door->linkedEntity.Resolve() != nullptr, c.kept) << c.angle << " " << c.automatic;
    }
}

}  // namespace

namespace {

// A door whose hinge bone the tests turn about the hinge (y) axis.
class TurnedHingeTest : public DoorSwingTest {
protected:
    void SetUp() override {
        DoorSwingTest::SetUp();
        door_ = ReadyDoor();
        ASSERT_NE(door_, nullptr);
        Entity::SetPoseComponent(door_, &pose_);
        // Index 0 points at the single bone of the test skeleton, so UpdateStep has a rotation to
        // measure the leaf's angle from.
        door_->hingeBone = 0;
    }
    void TearDown() override {
        // The pose is a member of this fixture, so it is taken off while the door is still there,
        // before the base teardown runs.
        Entity::SetPoseComponent(door_, nullptr);
        DoorSwingTest::TearDown();
    }
    void Turn(float radians) {
        // A turn by an angle about y is stored with half that angle: sine in y, cosine in the last
        // component. A quarter turn gives about (0, 0.707, 0, 0.707), and 0 gives the identity.
        bone_.rotation = Quat{0.0f, std::sin(radians / 2.0f), 0.0f, std::cos(radians / 2.0f)};
    }
    // Members are built in the order they are declared, so the bone id and transform come before
    // the skeleton that points at them, and the skeleton before the pose.
    const uint64_t bones_[1] = {SwingDoorEntity::kHingeName};
    Transform bone_;
    Skeleton skeleton_{1, bones_, &bone_};
    PoseComponent pose_{&skeleton_};
    SwingDoorEntity* door_ = nullptr;
};

TEST_F(TurnedHingeTest, ACommandedAngleHoldsOneStepThenTheBoneIsMeasured) {
    door_->SetAngle(0.7f);
    door_->UpdateStep();
    EXPECT_EQ(door_->angle, 0.7f) << "held for the step after the command";
    door_->UpdateStep();
    EXPECT_NEAR(door_->angle, 0.0f, 1e-5f) << "then measured from the bone at rest";
}

TEST_F(TurnedHingeTest, OpeningFullyClearsTheOpenBitOfAttachedObjectsOfKindZeroOnly) {
    RegistryObject plain;
    RegistryObject other;
    other.kind = 1;
    ASSERT_TRUE(ObjectRegistry::Add(&plain));
    ASSERT_TRUE(ObjectRegistry::Add(&other));
    ASSERT_TRUE(door_->AttachObject(&plain));
    ASSERT_TRUE(door_->AttachObject(&other));
    EXPECT_NE(plain.flagByte & SwingDoorEntity::kAttachedOpenBit, 0);
    // No SetAngle came before, so no hold is pending and the very next step measures the bone. The
    // result is compared by size, which leaves the sign of the measured angle open.
    Turn(SwingDoorEntity::kFullOpenAngle + 0.1f);
    door_->UpdateStep();
    EXPECT_GE(std::fabs(door_->angle), SwingDoorEntity::kFullOpenAngle);
    EXPECT_EQ(plain.flagByte & SwingDoorEntity::kAttachedOpenBit, 0);
    EXPECT_NE(other.flagByte & SwingDoorEntity::kAttachedOpenBit, 0) << "only kind 0 follows the door";
    Turn(0.0f);
    door_->UpdateStep();
    EXPECT_NE(plain.flagByte & SwingDoorEntity::kAttachedOpenBit, 0) << "back below the full-open angle";
}

TEST_F(DoorSwingTest, TheSideVolumesFollowTheAngleWithTheirThresholdsIncluded) {
    SwingDoorEntity* door = ReadyDoor();
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->sideVolumeA, nullptr);
    ASSERT_NE(door->sideVolumeB, nullptr);
    struct Case {
        float angle;
        uint8_t a;
        uint8_t b;
    };
    // Both thresholds belong to the open range. Side A is on at exactly kFullOpenAngle. Side B is
    // on at kSideBOpenAngle and still on a whole radian below it, and at 0 both are off.
    const Case cases[] = {{SwingDoorEntity::kFullOpenAngle, 1, 0},
                          {SwingDoorEntity::kSideBOpenAngle, 0, 1},
                          {0.0f, 0, 0},
                          {SwingDoorEntity::kSideBOpenAngle - 1.0f, 0, 1}};
    for (const Case& c : cases) {
        door->angle = c.angle;
        door->FrameUpdate();
        EXPECT_EQ(door->sideVolumeA->enabled, c.a) << c.angle;
        EXPECT_EQ(door->sideVolumeB->enabled, c.b) << c.angle;
    }
}

TEST_F(DoorSwingTest, AStartingSwingPutsTheOpeningStimulusAndAStopTheClosingOneNearThePlayer) {
    static std::vector<uint64_t> s_names;
    static std::vector<Vec4> s_places;
    // Static vectors keep their contents if the test is run again in the same process, so they are
    // emptied before the hook starts filling them.
    s_names.clear();
    s_places.clear();
    DoorHooks& hooks = GetDoorHooks();
    const DoorHooks saved = hooks;
    hooks.postStimulus = [](uint64_t name, const Vec4& at, const EntityHandle&, float, uint64_t) {
        s_names.push_back(name);
        s_places.push_back(at);
    };
    BodyDriveEntity player;
    player.transform.position = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    SetPlayerCharacter(&player);
    SwingDoorEntity* door = ReadyDoor();
    ASSERT_NE(door, nullptr);
    door->StartSwing(1.0f);
    EXPECT_EQ(door->swinging, 1);
    door->StopSwing(0.0f, false);
    EXPECT_EQ(door->swinging, 0);
    // The order is part of the check: both opening stimuli come from StartSwing, before the two
    // closing ones from StopSwing. The hook is called directly, so no pump is needed.
    const std::vector<uint64_t> expected = {SwingDoorEntity::kOpeningEvent, SwingDoorEntity::kOpeningEvent,
                                            SwingDoorEntity::kClosingEvent, SwingDoorEntity::kClosingEvent};
    EXPECT_EQ(s_names, expected) << "two stimuli each, either side of the leaf";
    // Half up the leaf and half along it, then that far again or back to the hinge's foot.
    ASSERT_EQ(s_places.size(), 4u);
    EXPECT_NEAR(s_places[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(s_places[0].z, 1.0f, 1e-5f);
    EXPECT_NEAR(s_places[1].y, 0.0f, 1e-5f);
    hooks = saved;
}

}  // namespace
