/*
 * Runs the motion controller's states against a bare entity and checks which state follows, what
 * the current state asked of the animation graph and what was written into the motion record. The
 * fixture joins entity, animation component, profile and controller. A test then sets speeds,
 * headings, flags or pending reactions, switches state, and runs a tick or a whole frame. The
 * helpers follow a switch with StateRunner::Sync, since the current state is read right
 * afterwards. Clips are found by key in a shared table, so a test files what it needs before the
 * step that looks for it, and teardown empties that table.
 */
#include "families/motion/family_a_motion_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/time.h"
#include "engine/data/registry_entries.h"
#include "engine/interaction/interaction_user.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "families/entity/tests/family_a_fixture.h"
#include "families/motion/family_a_motion_controller.h"

namespace {

using States = FamilyAMotionStates::Order;
using Controller = FamilyAMotionController;

constexpr float kPi = 3.14159265f;
constexpr uint64_t kProfileId = 0x51a7e;
constexpr uint64_t kClipBase = 0xc11b0000;  // the entity's clip of kind k is kClipBase + k

// An entity with one clip per kind and a velocity the test sets.
class ClipEntity : public FamilyAEntity {
public:
    // The second argument is ignored, so a kind has one key: kind 4 gives 0xc11b0004. A key is
    // handed out whether or not a clip is filed under it, which lets tests run a state both with
    // and without its clip.
    uint64_t GetClipKey(int32_t kind, int32_t) const override {
        return kClipBase + static_cast<uint64_t>(kind);
    }
    // Fills the caller's vector and returns that same pointer. The hold and move-rate tests change
    // velocity between steps to steer what those states measure.
    Vec4* GetMotion(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    Vec4 velocity;
};

// The context must be the vector given at registration, since the cast is unchecked. Keys are
// appended in the order heard, so the last element is the newest mode and the size counts
// broadcasts.
void HearMode(void* context, NamedMessage* message) {
    static_cast<std::vector<uint64_t>*>(context)->push_back(message->Arg(0).GetKey());
}

// Members outlive the entity and controller that point at them: TearDown destroys the entity while
// the animation component, profile and clips still exist.
class MotionStatesTest : public FamilyAFixture {
protected:
    void SetUp() override {
        FamilyAFixture::SetUp();
        entity_ = Make<ClipEntity>(false);
        // The component belongs to the fixture, not to the entity; TearDown takes the pointer away
        // again before it destroys the entity.
        entity_->animation = &animation_;
        controller_ = Controller::Create(0);
        ASSERT_TRUE(Controller::Init(controller_, &user_, entity_));
        entity_->motionController = controller_;
        // Three different blends, so that an expected value shows which profile field a request
        // took it from.
        profile_.standBlendIn = 0.3f;
        profile_.standBlendOut = 0.4f;
        profile_.reactionBlendIn = 0.15f;
        NameRegistry::Register(kProfileId, &profile_);
        // The reference carries the id profile_ is registered under, so a test can change a field
        // of profile_ and see the next state entered use it.
        NamedRef::Init(&controller_->profile, kProfileId, 0);
        // Function and context together identify the listener; TearDown passes the same pair to
        // take it off.
        RegisterNamedMessageListener(FamilyAMotionStates::kModeMessage, &HearMode, &modes_);
        // A tenth of a second a frame: a clip of 0.15 s has run out after the second advance, one
        // of 0.25 s after the third.
        SetFrameDeltaTime(0.1f);
    }
    void TearDown() override {
        UnregisterNamedMessageListener(FamilyAMotionStates::kModeMessage, &HearMode, &modes_);
        NameRegistry::Unregister(kProfileId);
        entity_->animation = nullptr;
        Entity::Destroy(entity_);
        // The table holds raw pointers into clips_, so it is emptied before the fixture frees the
        // clips.
        AnimClips::Reset();
        // The frame time and the registry switches are shared by all tests in the process, so they
        // go back to zero here.
        SetFrameDeltaTime(0.0f);
        GetFamilyARegistry()->turnSwitch = 0;
        GetFamilyARegistry()->reactionSwitch = 0;
        FamilyAFixture::TearDown();
    }

    // A clip of `key` lasting `seconds`, with a root track turning `degrees` when asked.
    void FileClip(uint64_t key, float seconds, bool rootTrack = false, float degrees = 0.0f) {
        // Owned through unique_ptr, so the raw pointer given to the table stays valid when the
        // vector grows.
        clips_.push_back(std::make_unique<AnimClip>());
        AnimClip* clip = clips_.back().get();
        clip->key = key;
        clip->duration = seconds;
        // A root track is made when asked for even at 0 degrees, which gives a track with no
        // rotation; the move-rate test then adds a displacement to it.
        if (rootTrack) {
            clip->tracks[0].name = Controller::kRootTrack;
            // Half the angle in radians, as a quaternion needs: 90 degrees gives 0.785, so y and w
            // are both about 0.707, a turn about the vertical axis.
            const float half = degrees * kPi / 360.0f;
            clip->tracks[0].rotation = Quat{0.0f, std::sin(half), 0.0f, std::cos(half)};
            clip->trackCount = 1;
        }
        AnimClips::File(clip);
    }
    // For states that take no argument. Stand needs its blend, so it is entered through Stand()
    // instead; going there from here fails a check, as a later test shows.
    void Go(int32_t order) {
        FamilyAMotionStates::SwitchTo(controller_, order);
        StateRunner::Sync(controller_);
    }
    // A negative blend asks for the profile's own pair, here 0.3 in and 0.4 out. Zero is a real
    // value and is used for both.
    void Stand(float blend) {
        FamilyAMotionStates::SwitchToStand(controller_, blend);
        StateRunner::Sync(controller_);
    }
    // One scheduled tick: the decisions, without advancing any clip.
    void Tick() { Controller::Tick(controller_); }
    // One scheduled tick, then the pre-update that advances the clips.
    void Frame() {
        Controller::Tick(controller_);
        Controller::PreUpdate(controller_);
    }
    // Valid after a Sync or a tick has settled the switch; it maps the current descriptor back to
    // its place in the order, so tests can compare states as numbers.
    int32_t Current() const { return FamilyAMotionStates::OrderOf(controller_->GetCurrentDescriptor()); }
    FamilyAMotionState* State() const { return static_cast<FamilyAMotionState*>(controller_->GetCurrent()); }
    // Looked up afresh at each use, because a switch changes which state is current and with it
    // the request.
    MotionRequest* Request() const { return State()->Request(); }
    FamilyAMotionRecord& record() { return entity_->motionRecord; }
    // Turning it off writes 0 over the whole mode, so another mode set earlier does not survive.
    void Suspend(bool on) { entity_->motionMode = on ? FamilyACommand::kSuspend : 0; }

    ClipEntity* entity_ = nullptr;
    Controller* controller_ = nullptr;
    AnimationComponent animation_{};
    InteractionUser user_;
    FamilyAMotionProfile profile_{};
    std::vector<uint64_t> modes_;
    std::vector<std::unique_ptr<AnimClip>> clips_;
};

TEST_F(MotionStatesTest, StandPlaysItsClipWithTheGivenOrTheProfilesBlendsUnlessTheGraphStands) {
    Stand(-1.0f);
    ASSERT_EQ(Current(), States::kStand);
    EXPECT_EQ(Request()->name, kClipBase + 0);
    EXPECT_EQ(Request()->blendIn, 0.3f);
    EXPECT_EQ(Request()->blendOut, 0.4f);
    EXPECT_EQ(animation_.graph.activeState, &Request()->state) << "a full-body request";
    EXPECT_EQ(modes_, (std::vector<uint64_t>{Controller::kStandMode}));

    Stand(0.0f);
    EXPECT_EQ(Request()->blendIn, 0.0f);
    EXPECT_EQ(Request()->blendOut, 0.0f);

    // A graph that already stands gets nothing, and nothing is broadcast.
    AnimationComponent::AddNode(&animation_, FamilyAStandState::kStandingState);
    // Forget the broadcast of the earlier stands, so that the empty check speaks for the next one
    // alone.
    modes_.clear();
    Stand(-1.0f);
    EXPECT_EQ(Request()->plays, 0u);
    EXPECT_TRUE(modes_.empty());

    // Leaving the state lets the graph go of its request.
    animation_.nodeCount = 0;
    // With the standing node gone this stand plays again and gives the graph a request. Without
    // that, the null check after Hold would prove nothing, as there would be no request to let go
    // of.
    Stand(-1.0f);
    Go(States::kHold);
    EXPECT_EQ(animation_.graph.activeState, nullptr);
}

TEST_F(MotionStatesTest, StandLeavesForHoldStartMoveOrAReactionInThatOrder) {
    struct Case {
        bool suspended;
        float targetSpeed;
        int32_t reaction;
        int32_t next;
    };
    // Rows drop one condition at a time. The first three all have reaction 0 pending, a real kind,
    // yet suspension wins in the first and speed in the second. -1 in the last row means no
    // reaction is pending.
    const Case cases[] = {
        {true, 1.0f, 0, States::kHold},
        {false, Controller::kRunSpeed, 0, States::kStartMove},
        {false, 0.0f, 0, States::kReaction},
        {false, 0.0f, -1, States::kStand},
    };
    for (const Case& c : cases) {
        // Stand is entered again for each row, because the row before may have ended in another
        // state. The conditions follow afterwards, so it is the tick that decides on them.
        Stand(0.0f);
        Suspend(c.suspended);
        record().targetSpeed = c.targetSpeed;
        controller_->pendingReaction = c.reaction;
        Tick();
        EXPECT_EQ(Current(), c.next) << c.targetSpeed << " " << c.reaction;
        EXPECT_EQ(record().currentSpeed, 0.0f) << "standing, whatever comes next";
    }
}

TEST_F(MotionStatesTest, MoveSetsItsRateFromTheMoveClipAndLeavesAsTheSpeedsAndEventsSay) {
    Go(States::kMove);
    EXPECT_EQ(controller_->animationRateScale, 1.0f) << "no move clip to measure";
    // Kind 4 is what plays while moving. The rate is measured from kind 1 instead, the clip the
    // later rate test files, and with none filed it falls back to 1.
    EXPECT_EQ(animation_.playback.clipId, kClipBase + 4);
    EXPECT_EQ(modes_.back(), Controller::kMoveMode);

    record().targetSpeed = 0.0f;
    Frame();
    EXPECT_EQ(Current(), States::kStopMove);

    Go(States::kMove);
    // Both speeds are above zero, so Move has no reason of its own to stop and suspension alone
    // leads to Hold.
    record().targetSpeed = 1.0f;
    record().currentSpeed = 1.0f;
    Suspend(true);
    Frame();
    EXPECT_EQ(Current(), States::kHold);
    Suspend(false);

    // Event 2 after a queued command: stand.
    Go(States::kMove);
    // The command at time 5 is later than the event at time 4, so event 2 counts as answered and
    // Move gives way to Stand. Both speeds are still 1 and would otherwise keep it moving.
    entity_->lastQueuedTime = 5;
    controller_->lastGraphEventTime = 4;
    State()->OnGraphVariable(0x3654bdcbc20b9e9a, 2, 0);
    Frame();
    EXPECT_EQ(Current(), States::kStand);

    // A reaction while moving resumes moving afterwards.
    Go(States::kMove);
    controller_->pendingReaction = 0;
    Tick();
    ASSERT_EQ(Current(), States::kReaction);
    // The reaction's argument begins with one byte telling whether to resume moving. Move passes
    // 1; StartMove passes 0, as its own test checks.
    EXPECT_EQ(*static_cast<const uint8_t*>(controller_->GetParameterBlock()), 1);
}

TEST_F(MotionStatesTest, MoveKeepsOnlyTheLastingEventKindsAndPlaysVariationsOnEventOne) {
    struct Case {
        int32_t kind;
        int32_t after;
    };
    // Kinds 4, 0 and 5 must neither play nor leave the state; kind 1 is the one that plays a
    // variation.
    for (const Case c : {Case{4, 4}, Case{0, -1}, Case{1, -1}, Case{5, -1}}) {
        Go(States::kMove);
        record().targetSpeed = 1.0f;
        record().currentSpeed = 1.0f;
        // The last argument picks the variation: 2 plays at 0, 3 draws a value, and others, such
        // as 7 below, read the graph's own parameter under a different request name.
        State()->OnGraphVariable(0x1234, c.kind, 2);
        Frame();
        ASSERT_EQ(Current(), States::kMove) << c.kind;
        // The second frame shows that event 1 has been used up: had it stayed, the play count
        // would have gone to 2.
        Frame();
        ASSERT_EQ(Current(), States::kMove) << c.kind;
        // The move state's own fields are not public: read the effect on the request.
        if (c.kind == 1) {
            EXPECT_EQ(Request()->name, 0xacdb8fae7d192bcd);
            EXPECT_EQ(Request()->variation, 0.0f);
            EXPECT_EQ(Request()->plays, 1u) << "one play for one event";
        } else {
            EXPECT_EQ(Request()->plays, 0u) << c.kind;
        }
    }
    // Any other value asks the graph's own variation.
    Go(States::kMove);
    record().targetSpeed = 1.0f;
    record().currentSpeed = 1.0f;
    // 0.625 is exact in binary, so it can be compared with plain equality after passing through
    // the request.
    AnimationComponent::AddParameter(&animation_, Controller::kFamilyGraphValue)->value = 0.625f;
    State()->OnGraphVariable(0x1234, 1, 7);
    Frame();
    EXPECT_EQ(Request()->name, 0x12dac4598598e6de);
    EXPECT_EQ(Request()->variation, 0.625f);
}

TEST_F(MotionStatesTest, StartMoveTurnsTowardTheTargetAndMovesOnWhenItsClipEnds) {
    // StartMove takes its length from the clip of kind 4; with this clip filed the request has an
    // end that the state can wait for.
    FileClip(kClipBase + 4, 0.25f);
    record().targetHeading = kPi / 2.0f;  // a quarter turn right of the +z facing
    record().targetSpeed = 1.0f;
    Go(States::kStartMove);
    // The record keeps headings in radians while the animation side gets degrees: pi/2 becomes 90.
    EXPECT_NEAR(animation_.motion.turnAngle, 90.0f, 1e-3f);
    EXPECT_NE(controller_->flags & Controller::kInTransition, 0);
    ASSERT_TRUE(Request()->hasEnd);
    EXPECT_EQ(modes_.back(), Controller::kStartMoveMode);
    Frame();
    EXPECT_EQ(Current(), States::kStartMove);
    // The advances add up to 0.1, 0.2 and 0.3 s, so the clip passes its 0.25 s in the third frame
    // and the tick of the fourth can act on it.
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Current(), States::kMove) << "the quarter-second clip ended";
    EXPECT_EQ(controller_->flags & Controller::kInTransition, 0);

    Go(States::kStartMove);
    // Losing the target speed during the start leads straight to Stand, not through StopMove as it
    // does from Move.
    record().targetSpeed = 0.0f;
    Frame();
    ASSERT_EQ(Current(), States::kStand);
    // The block now holds Stand's argument, whose first field is the blend; an abandoned start
    // asks for a blend of 1.
    EXPECT_EQ(*static_cast<const float*>(controller_->GetParameterBlock()), 1.0f);

    // A reaction while starting does not resume moving afterwards.
    record().targetSpeed = 1.0f;
    Go(States::kStartMove);
    controller_->pendingReaction = 0;
    Tick();
    ASSERT_EQ(Current(), States::kReaction);
    EXPECT_EQ(*static_cast<const uint8_t*>(controller_->GetParameterBlock()), 0);
}

TEST_F(MotionStatesTest, AnEntityWithoutAnimationStopsMovingAllTheSame) {
    // Without the component there is nothing to play on. Entering the state must cope with the
    // null pointer and still announce its mode.
    entity_->animation = nullptr;
    record().targetSpeed = 0.0f;
    Go(States::kStopMove);
    EXPECT_EQ(Current(), States::kStopMove);
    EXPECT_EQ(modes_.back(), Controller::kStopMoveMode);
}

TEST_F(MotionStatesTest, StopMoveEndsInStandAndLeavesTheEntityFacingWhereItStands) {
    FileClip(kClipBase + 3, 0.15f);
    record().targetSpeed = 0.0f;
    // Set off from the true facing on purpose. The entity has not been rotated, so only a heading
    // taken from its transform can bring this back to 0.
    record().currentHeading = 1.0f;
    Go(States::kStopMove);
    EXPECT_EQ(modes_.back(), Controller::kStopMoveMode);
    Frame();
    EXPECT_EQ(Current(), States::kStopMove);
    Frame();
    Frame();
    ASSERT_EQ(Current(), States::kStand);
    EXPECT_EQ(record().currentHeading, 0.0f) << "the +z facing";
    EXPECT_EQ(record().currentSpeed, 0.0f);
}

TEST_F(MotionStatesTest, HoldAveragesItsSamplesAndFollowsTheResumeRequest) {
    struct Case {
        int32_t resume;
        float targetSpeed;
        int32_t next;
    };
    // Requests 1 to 4 name the next state whatever the speed. A value with no meaning, like 9,
    // keeps Hold even at speed 5. 0 leaves the choice to the target speed: StartMove at run speed,
    // Stand at zero.
    const Case cases[] = {
        {1, 0.0f, States::kStand},     {2, 0.0f, States::kStartMove},
        {3, 0.0f, States::kStartMove}, {4, 0.0f, States::kStopMove},
        {9, 5.0f, States::kHold},      {0, Controller::kRunSpeed, States::kStartMove},
        {0, 0.0f, States::kStand},
    };
    for (const Case& c : cases) {
        Go(States::kHold);
        controller_->resumeRequest = c.resume;
        record().targetSpeed = c.targetSpeed;
        Frame();
        EXPECT_EQ(Current(), c.next) << c.resume;
    }
    // Suspended, it stays whatever is asked.
    Go(States::kHold);
    EXPECT_EQ(modes_.back(), Controller::kHoldMode);
    Suspend(true);
    // Request 1 led to Stand in the table above, so staying here shows that suspension is looked
    // at first.
    controller_->resumeRequest = 1;
    Frame();
    EXPECT_EQ(Current(), States::kHold);
    EXPECT_EQ(controller_->lastGoOn, 1) << "held, not ended";
    Suspend(false);
    controller_->resumeRequest = 0;
    // Nonzero, so that the clearing on the way out can be seen.
    controller_->actionValue = 7;
    Frame();
    EXPECT_EQ(Current(), States::kStand);
    EXPECT_EQ(controller_->actionValue, 0u) << "leaving hold clears the action value";
}

TEST_F(MotionStatesTest, AReactionPlaysItsKindsClipAndClearsThePendingKind) {
    constexpr uint64_t kClip = 0x94d63030b250ecd2;
    FileClip(kClip, 0.15f);
    // The entity has no room for keyed values by itself. The test lends it four slots and must
    // hand back an empty vector at the end, before this storage is freed.
    std::vector<KeyedValue> storage(4);
    entity_->keyedValues.items = storage.data();
    entity_->keyedValues.capacity = storage.size();
    controller_->pendingReaction = 3;
    // True asks to go on moving once the reaction ends, hence Move rather than Stand further down.
    FamilyAMotionStates::SwitchToReaction(controller_, true);
    StateRunner::Sync(controller_);
    EXPECT_EQ(Request()->name, 0x632ceca2dbefa300);
    EXPECT_EQ(Request()->clip, kClip);
    EXPECT_EQ(Request()->blendIn, 0.15f);
    EXPECT_EQ(animation_.playback.keys[0], 0x90bd8e3bf2282137u);
    EXPECT_EQ(controller_->currentReaction, 3);
    EXPECT_EQ(controller_->pendingReaction, -1);
    // The mark is one boolean entry. Ending the reaction sets it to false and keeps the entry, so
    // the same slot is read again below.
    ASSERT_EQ(entity_->keyedValues.count, 1u);
    EXPECT_TRUE(entity_->keyedValues.items[0].value.GetBool()) << "the entity is marked reacting";
    EXPECT_FALSE(Controller::IsReactionAllowed(controller_)) << "one reaction at a time";

    Frame();
    Frame();
    ASSERT_EQ(Current(), States::kMove) << "the clip ended and the entity resumes";
    EXPECT_EQ(controller_->currentReaction, -1);
    EXPECT_FALSE(entity_->keyedValues.items[0].value.GetBool());

    // An unloaded clip plays nothing but the pending kind is still taken; a kind outside 0..6
    // plays nothing and stays pending.
    controller_->pendingReaction = 1;
    // Kind 1 is valid but its clip was never filed, which separates taking the kind from playing
    // something for it.
    FamilyAMotionStates::SwitchToReaction(controller_, false);
    StateRunner::Sync(controller_);
    EXPECT_EQ(Request()->plays, 0u);
    EXPECT_EQ(controller_->pendingReaction, -1);
    controller_->pendingReaction = 7;
    FamilyAMotionStates::SwitchToReaction(controller_, false);
    StateRunner::Sync(controller_);
    EXPECT_EQ(controller_->pendingReaction, 7);
    // Detaches the borrowed slots before the local vector goes out of scope, so teardown finds no
    // dangling pointer in the entity.
    entity_->keyedValues = SortedKeyVector{};
}

TEST_F(MotionStatesTest, ReactionsAreAllowedOnlyWhileNoneRunsAndTheEntityIsCalmOrTheSwitchIsSet) {
    EXPECT_TRUE(Controller::IsReactionAllowed(controller_)) << "no keyed values, no reaction";
    controller_->currentReaction = 2;
    EXPECT_FALSE(Controller::IsReactionAllowed(controller_));
    // The switch overrides the rule even though reaction 2 is still running.
    GetFamilyARegistry()->reactionSwitch = 1;
    EXPECT_TRUE(Controller::IsReactionAllowed(controller_));
    GetFamilyARegistry()->reactionSwitch = 0;

    std::vector<KeyedValue> storage(4);
    entity_->keyedValues.items = storage.data();
    entity_->keyedValues.capacity = storage.size();
    controller_->currentReaction = -1;
    struct Case {
        uint64_t state;
        bool allowed;
    };
    // State 0, the stand mode and one further key count as calm; the move mode does not. No
    // reaction runs during these rows, so the stored state alone decides.
    for (const Case c : {Case{0, true}, Case{Controller::kStandMode, true}, Case{0xd76493f934e9343c, true},
                         Case{Controller::kMoveMode, false}}) {
        // Assigning over the same key replaces the earlier row's value, so the states do not pile
        // up in the four slots.
        SortedKeyInsertResult result;
        SortedKeyVector::InsertOrAssign(
            &entity_->keyedValues, &result,
            KeyedValue{Controller::kReactionStateKey, TypedValue::MakeKey(c.state)});
        EXPECT_EQ(Controller::IsReactionAllowed(controller_), c.allowed) << std::hex << c.state;
    }
    // Clearing a reaction that is not there leaves the store alone.
    const uint64_t count = entity_->keyedValues.count;
    // The current reaction is already -1, so there is no change to record and no entry may be
    // added.
    Controller::SetCurrentReaction(controller_, -1);
    Controller::SetCurrentReaction(controller_, -1);
    EXPECT_EQ(entity_->keyedValues.count, count);
    controller_->currentReaction = 3;
    Controller::MarkStrongReaction(controller_);
    EXPECT_NE(controller_->flags & Controller::kStrongReaction, 0);
    entity_->keyedValues = SortedKeyVector{};
}

TEST_F(MotionStatesTest, TurnsInPlaceOnlyBeyondTheSmallLimitWithTheClipForTheSide) {
    for (uint64_t key :
         {Controller::kTurnAroundClip, Controller::kTurnFirstSideClip, Controller::kTurnSecondSideClip})
        FileClip(key, 0.15f);
    struct Case {
        float degrees;
        uint64_t clip;  // 0: no turn
    };
    // The limits themselves do not count: a turn starts strictly beyond the small one. Positive
    // angles take the second side's clip and negative ones the first side's; beyond the around
    // limit the sign no longer matters.
    const Case cases[] = {
        {Controller::kSmallTurnLimit, 0},
        {-Controller::kSmallTurnLimit, 0},
        {Controller::kSmallTurnLimit + 5.0f, Controller::kTurnSecondSideClip},
        {-Controller::kSmallTurnLimit - 5.0f, Controller::kTurnFirstSideClip},
        {Controller::kAroundTurnLimit + 5.0f, Controller::kTurnAroundClip},
        {-Controller::kAroundTurnLimit - 5.0f, Controller::kTurnAroundClip},
    };
    for (const Case& c : cases) {
        Go(States::kMove);
        // The current heading is set to 0 in each row, so the target heading alone is the angle to
        // turn: the row's degrees times pi over 180.
        record().currentHeading = 0.0f;
        record().targetHeading = c.degrees * kPi / 180.0f;
        record().currentSpeed = 1.0f;
        record().targetSpeed = 1.0f;
        // The return value tells whether a turn was requested; the state itself changes in the
        // Sync that follows.
        EXPECT_EQ(Controller::TryTurnInPlace(controller_), c.clip != 0) << c.degrees;
        StateRunner::Sync(controller_);
        if (c.clip == 0) continue;
        ASSERT_EQ(Current(), States::kTurnInPlace) << c.degrees;
        EXPECT_EQ(Request()->name, 0x4a5a7534ab1f01df);
        EXPECT_EQ(Request()->clip, c.clip) << c.degrees;
        EXPECT_TRUE(Request()->aligned);
    }
    // The switch, a slow entity or a missing clip: no turn.
    Go(States::kMove);
    record().targetHeading = kPi;
    // The conditions are broken one at a time and mended before the next, so each refusal has a
    // single cause. The clip taken away last is the turn-around one, which the half turn to pi
    // needs.
    GetFamilyARegistry()->turnSwitch = 1;
    EXPECT_FALSE(Controller::TryTurnInPlace(controller_));
    GetFamilyARegistry()->turnSwitch = 0;
    record().currentSpeed = 0.0f;
    EXPECT_FALSE(Controller::TryTurnInPlace(controller_));
    record().currentSpeed = 1.0f;
    AnimClips::Remove(Controller::kTurnAroundClip);
    EXPECT_FALSE(Controller::TryTurnInPlace(controller_));

    // The turn ends back in Move, facing where the entity now faces.
    FileClip(Controller::kTurnAroundClip, 0.15f);
    ASSERT_TRUE(Controller::TryTurnInPlace(controller_));
    StateRunner::Sync(controller_);
    Frame();
    Frame();
    EXPECT_EQ(Current(), States::kMove);
}

TEST_F(MotionStatesTest, TurnToPointTakesTheClipThatLeavesTheLeastToTurn) {
    const Vec4 right{10.0f, 0.0f, 0.0f, 1.0f};  // 90 degrees right of the +z facing
    EXPECT_FALSE(Controller::TurnToPoint(controller_, right, 0.0f)) << "no clip loaded";
    // The point needs 90 degrees. These clips turn 45, 80 and 180 and so leave 45, 10 and 90,
    // which makes the one at index 1 the best. Index 2 is not filed and has to be passed over.
    FileClip(Controller::kTurnToPointClips[0], 0.15f, true, 45.0f);
    FileClip(Controller::kTurnToPointClips[1], 0.15f, true, 80.0f);
    FileClip(Controller::kTurnToPointClips[3], 0.15f, true, 180.0f);
    // A minimum of 95 degrees is more than the 90 needed, so no turn starts although clips are
    // loaded.
    EXPECT_FALSE(Controller::TurnToPoint(controller_, right, 95.0f)) << "within the minimum angle";
    ASSERT_TRUE(Controller::TurnToPoint(controller_, right, 0.0f));
    StateRunner::Sync(controller_);
    ASSERT_EQ(Current(), States::kTurnToPoint);
    EXPECT_EQ(Request()->clip, Controller::kTurnToPointClips[1]);
    EXPECT_EQ(Request()->name, 0xcd246d0198b672ca);
    EXPECT_FALSE(Controller::TurnToPoint(controller_, right, 0.0f)) << "already turning";

    // The argument's target is the entity turned by the 10 degrees the clip leaves.
    const auto* argument = static_cast<const FamilyATurnToPointRequest*>(controller_->GetParameterBlock());
    // Half of the remaining 90 - 80 = 10 degrees, in radians. The positive sine expects the rest
    // of the turn to go the same way, to the right.
    const float half = 10.0f * kPi / 360.0f;
    EXPECT_NEAR(argument->target.rotation.y, std::sin(half), 1e-4f);
    Frame();
    Frame();
    EXPECT_EQ(Current(), States::kStand);
}

TEST_F(MotionStatesTest, APlayedClipUsesItsOwnRequestAndLeavesTheEntityHoldingStill) {
    constexpr uint64_t kClip = 0x7e57;
    FileClip(kClip, 0.5f);
    Transform at;
    at.position = {1.0f, 0.0f, 2.0f, 1.0f};
    // The variation and the place are arbitrary values that must turn up unchanged in the request.
    Controller::PlayClip(controller_, kClip, 0.25f, at, 1);
    StateRunner::Sync(controller_);
    ASSERT_EQ(Current(), States::kPlayClip);
    EXPECT_EQ(controller_->GetCurrentNameHash(), 0u) << "the one-shot state has no state name";
    EXPECT_EQ(Request()->name, FamilyAPlayClipRequest::kRequestName);
    EXPECT_EQ(Request()->clip, kClip);
    EXPECT_EQ(Request()->variation, 0.25f);
    EXPECT_EQ(Request()->blendIn, Controller::kReactionBlend);
    EXPECT_EQ(Request()->at.position, at.position);
    EXPECT_EQ(animation_.overrideClip, 0u) << "the override is used up by the play";
    // The clip has not been advanced at all, so the state is cut short here, and the flag has to
    // be set after such an exit too.
    Stand(0.0f);
    EXPECT_NE(controller_->flags & Controller::kHoldStill, 0);
}

TEST_F(MotionStatesTest, UseEnterWaitsForItsHandlerThenUsesOrLeavesAsTheObjectIsThereOrNot) {
    Go(States::kUseEnter);
    EXPECT_NE(controller_->flags & Controller::kHoldStill, 0);
    // Nonzero, so that the zero expected after the exit proves that the speed was cleared on the
    // way.
    record().targetSpeed = 1.0f;
    Frame();
    EXPECT_EQ(Current(), States::kUseExit) << "no object";
    EXPECT_EQ(record().targetSpeed, 0.0f);

    EngineObject object{};
    // The id resolves to a local object, so it is forgotten again at the end of the test. With the
    // object found, the same frame leads to Use instead of UseExit.
    controller_->useObject = static_cast<int32_t>(ObjectId::Make(&object));
    // Starts from 0 so that the 3 read back must have been written by the states.
    record().goalMode = 0;
    Go(States::kUseEnter);
    Frame();
    ASSERT_EQ(Current(), States::kUse);
    EXPECT_EQ(record().goalMode, 3);
    EXPECT_TRUE(State()->IsBusy());
    EXPECT_EQ(controller_->history[0], FamilyAMotionStates::Get(States::kUse));

    // The object is still there and would lead to Use again; suspension comes before that choice.
    Go(States::kUseEnter);
    Suspend(true);
    Frame();
    EXPECT_EQ(Current(), States::kHold);
    Suspend(false);
    ObjectId::Forget(&object);
}

// A handler that stays busy until told otherwise.
class BusyHandler : public InteractionHandler {
public:
    bool IsBusy() const override { return busy; }
    bool busy = true;
};
class HandlingUser : public InteractionUser {
public:
    InteractionHandler* CurrentHandler() override { return &handler; }
    BusyHandler handler;
};

TEST_F(MotionStatesTest, UseExitStandsOnceTheHandlerIsNoLongerBusy) {
    HandlingUser user;
    controller_->interactionUser = &user;
    Go(States::kUseExit);
    EXPECT_NE(controller_->flags & Controller::kInTransition, 0);
    Frame();
    EXPECT_EQ(Current(), States::kUseExit);
    // Nothing else changes between the two frames, so the handler alone was keeping the state.
    user.handler.busy = false;
    Frame();
    EXPECT_EQ(Current(), States::kStand);
    EXPECT_EQ(controller_->flags & Controller::kInTransition, 0);
    // The user is a local variable, so the controller is pointed back at the fixture's one before
    // it goes out of scope.
    controller_->interactionUser = &user_;
}

// A handler of one use kind that is busy until told otherwise and counts its finishes.
class FinishingHandler : public BusyHandler {
public:
    void Finish() override { ++finishes; }
    int32_t finishes = 0;
};
class UseKindUser : public InteractionUser {
public:
    // Other kinds get no handler, so the wait seen in the test proves that the controller asked
    // with its own useKind of 2.
    InteractionHandler* HandlerFor(int32_t kind) override { return kind == 2 ? &handler : nullptr; }
    FinishingHandler handler;
};

TEST_F(MotionStatesTest, StopMoveTurnsTowardItsGoalWhenItHasOneAndLeavesFacingWhereItStands) {
    // The goal lies straight ahead (+z) while the headings say a quarter turn: with the goal
    // valid and targeted as a point, the stop turns by nothing.
    entity_->transform.position = {5.0f, 0.0f, 0.0f, 1.0f};
    record().goal.position = {5.0f, 0.0f, 5.0f, 1.0f};
    record().goalValid = 1;
    record().targetKind = 0;
    record().currentHeading = 0.0f;
    record().targetHeading = kPi / 2.0f;
    Go(States::kStopMove);
    EXPECT_NEAR(animation_.motion.turnAngle, 0.0f, 1e-4f);
    // Targeted otherwise, the stop ends along the goal's own facing (+z here, also ahead).
    record().targetKind = 1;
    Go(States::kStopMove);
    EXPECT_NEAR(animation_.motion.turnAngle, 0.0f, 1e-4f);
    entity_->transform.position = {0.0f, 0.0f, 0.0f, 1.0f};

    // Without a valid goal the headings decide, from 0 to pi/2, so 90 degrees. The sign is left
    // open.
    record().goalValid = 0;
    Go(States::kStopMove);
    EXPECT_NEAR(std::fabs(animation_.motion.turnAngle), 90.0f, 1e-3f);

    // Leaving faces the heading where the entity stands.
    record().currentHeading = 1.0f;
    Stand(0.0f);
    EXPECT_NEAR(record().currentHeading, 0.0f, 1e-5f);
    EXPECT_EQ(record().currentSpeed, 0.0f);
}

TEST_F(MotionStatesTest, MoveMeasuresItsRateFromTheEntitysSpeedAndTurnsInPlaceFromItsTick) {
    FileClip(kClipBase + 1, 2.0f, true);
    // 4 units over the clip's 2 s are 2 a second. The entity moves at 3, so the clip has to play
    // at 3 / 2 = 1.5 times its speed.
    clips_.back()->tracks[0].displacement = {0.0f, 0.0f, 4.0f, 0.0f};  // 2 units a second
    // 60 frames of 1/30 s agree with the 2 s duration filed above.
    clips_.back()->frameCount = 60;
    clips_.back()->frameTime = 1.0f / 30.0f;
    entity_->velocity = {0.0f, 0.0f, 3.0f, 0.0f};
    Go(States::kMove);
    EXPECT_NEAR(controller_->animationRateScale, 1.5f, 1e-5f);

    FileClip(Controller::kTurnSecondSideClip, 0.15f);
    record().currentHeading = 0.0f;
    record().targetHeading = kPi / 2.0f;
    record().currentSpeed = 1.0f;
    record().targetSpeed = 1.0f;
    // Nobody calls TryTurnInPlace here: Move must find the 90 degree difference in its own tick
    // and start the turn itself.
    Tick();
    EXPECT_EQ(Current(), States::kTurnInPlace);
}

TEST_F(MotionStatesTest, AProfilesVariationSpreadsTheStandClipByScriptId) {
    // The spread repeats every 1024 ids: 1280 leaves 256, and 256 / 1024 is 0.25.
    entity_->scriptId = 1024 + 256;
    profile_.variation = 1;
    Stand(0.0f);
    EXPECT_EQ(Request()->variation, 0.25f);
    // With the profile's switch off the same id gives 0, so the variation came from the profile
    // setting and not from the id alone.
    profile_.variation = 0;
    Stand(0.0f);
    EXPECT_EQ(Request()->variation, 0.0f);
}

TEST_F(MotionStatesTest, UseEndsOnceItsHandlerIsFreeAndItsClipIsOverThenStands) {
    UseKindUser user;
    NavigationAgent agent;
    int32_t bound = 0;
    // Any non-null pointer will do: the test only looks at whether ending the use clears it.
    agent.navObject = &bound;
    controller_->interactionUser = &user;
    controller_->useKind = 2;
    controller_->usePhase = 2;
    controller_->useObject = 77;
    entity_->navAgent = &agent;
    record().goalMode = 1;
    EntityClock own{1, SecondsToTime(5.0), 0};
    const EntityClock* shared = entity_->clock;
    // A private clock stopped at 5 s makes the end stamp predictable. The shared one is kept and
    // put back below, since this one is local.
    entity_->clock = &own;
    AnimState node{};
    // Takes the place of the use clip's graph state, so the test can mark it finished by hand.
    animation_.graph.activeState = &node;
    Go(States::kUse);

    Frame();
    EXPECT_EQ(Current(), States::kUse) << "the handler is busy";
    user.handler.busy = false;
    Frame();
    EXPECT_EQ(Current(), States::kUse) << "the use clip has not finished";
    EXPECT_EQ(user.handler.finishes, 0);

    // The top bit of the flags says that the state has finished. With the handler already free
    // this was the last thing Use waited for, and Finish is called once.
    node.flags = 1u << 31;
    Frame();
    EXPECT_EQ(Current(), States::kStand);
    EXPECT_EQ(user.handler.finishes, 1);
    EXPECT_EQ(agent.navObject, nullptr);
    EXPECT_EQ(controller_->useEndTime, SecondsToTime(5.0));
    EXPECT_EQ(record().object, 77) << "goal mode 1 keeps the object as the interaction object";

    // Goal mode 3 leaves no interaction object; without a use phase nothing is stamped.
    record().goalMode = 3;
    // Phase 0 means that no use took place, so neither the end time nor the object may be touched;
    // the 77 below is left over from the first part.
    controller_->usePhase = 0;
    controller_->useEndTime = 0;
    Go(States::kUse);
    Frame();
    EXPECT_EQ(Current(), States::kStand);
    EXPECT_EQ(controller_->useEndTime, 0);
    EXPECT_EQ(record().object, 77);
    // With a phase set, goal mode 3 drops the object. The handler is still free and the node still
    // finished, so one frame is enough.
    controller_->usePhase = 1;
    Go(States::kUse);
    Frame();
    EXPECT_EQ(record().object, FamilyAMotionRecord::kNoObject);

    // Node, agent, clock and user are all locals of this test, so every pointer to them is taken
    // back before they go.
    animation_.graph.activeState = nullptr;
    entity_->navAgent = nullptr;
    entity_->clock = shared;
    controller_->interactionUser = &user_;
}

TEST_F(MotionStatesTest, AttachedFollowsItsTargetsAndLeavesAtRunSpeedUnlessHeldStill) {
    Go(States::kAttached);
    record().targetHeading = 0.5f;
    record().targetSpeed = Controller::kRunSpeed * 0.5f;
    Tick();
    EXPECT_EQ(Current(), States::kAttached);
    // While attached, the current heading and speed are copied straight from the targets.
    EXPECT_EQ(record().currentHeading, 0.5f);
    EXPECT_EQ(record().currentSpeed, Controller::kRunSpeed * 0.5f);

    controller_->flags |= Controller::kHoldStill;
    // Exactly run speed is already enough to leave, so here only the hold-still flag prevents it.
    record().targetSpeed = Controller::kRunSpeed;
    Tick();
    EXPECT_EQ(Current(), States::kAttached) << "held still";
    // The complement is computed as an int, so it is cast back to the width of the flags.
    controller_->flags &= static_cast<uint8_t>(~Controller::kHoldStill);
    Tick();
    EXPECT_EQ(Current(), States::kUseExit);

    Go(States::kAttached);
    Suspend(true);
    Tick();
    EXPECT_EQ(Current(), States::kHold);
    Suspend(false);
}

TEST_F(MotionStatesTest, EnteringAnArgumentStateWithoutItsArgumentIsAFailedCheck) {
    // While this is in scope a failed check throws instead of ending the process, which lets the
    // test catch it and read its text.
    ScopedAssertThrow assertThrow;
    try {
        Go(States::kStand);
        ADD_FAILURE() << "no check failed";
    } catch (const AssertionFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("got none"), std::string::npos) << failure.what();
    }
    controller_->busy = 0;  // the throw left the runner mid-sync
}

TEST_F(MotionStatesTest, LeavingAStateRestoresAnOverriddenProfile) {
    for (int32_t order :
         {States::kStand, States::kMove, States::kStartMove, States::kStopMove, States::kHold}) {
        // Stand needs its blend argument, so it cannot be entered with Go like the rest.
        if (order == States::kStand) {
            Stand(0.0f);
        } else {
            Go(order);
        }
        // Set after the state has been entered, so that the following switch is the one that has
        // to undo it.
        controller_->flags |= Controller::kProfileOverride;
        Go(States::kUseEnter);
        EXPECT_EQ(controller_->flags & Controller::kProfileOverride, 0) << order;
        EXPECT_EQ(controller_->profile.id, 0u) << "back to the definition's default";
        // The switch has just put the reference back to id 0, so it is aimed at the test's profile
        // again for the next round.
        NamedRef::Init(&controller_->profile, kProfileId, 0);
    }
}

TEST_F(MotionStatesTest, StandAnswersTheGraphsVariablesWithItsVariationRequests) {
    AnimationComponent::AddParameter(&animation_, Controller::kFamilyGraphValue)->value = 0.75f;
    struct Case {
        int32_t b;
        uint64_t name;
        float variation;
    };
    // The last argument chooses the answer: 1 plays the variation request at the graph's own
    // value, 2 plays it at 0, and 3 goes back to the plain stand clip.
    for (const Case c : {Case{1, 0x7dceb213fa1bc7bc, 0.75f}, Case{2, 0x7dceb213fa1bc7bc, 0.0f},
                         Case{3, kClipBase + 0, 0.0f}}) {
        Stand(0.0f);
        State()->OnGraphVariable(0x1234, 0, c.b);
        // The one play is Stand's own from entering, so a first argument of 0 has added nothing.
        EXPECT_EQ(Request()->plays, 1u) << "a of 0 plays nothing";
        State()->OnGraphVariable(0x1234, 1, c.b);
        EXPECT_EQ(Request()->name, c.name) << c.b;
        EXPECT_EQ(Request()->variation, c.variation) << c.b;
        // Stand was entered with a blend of 0, so the 1 shows that the answer does not reuse the
        // entry's blend.
        EXPECT_EQ(Request()->blendIn, 1.0f) << "the profile's blend for an unknown variable";
    }
    // A graph whose current state is the standing one gets nothing new.
    AnimState standing{FamilyAStandState::kStandingState, 0.0f, 0, 0.0f};
    // Here the standing state is the graph's active one, while the first stand test had it as a
    // node; either is enough to keep Stand from playing. The pointer is cleared again because the
    // state is local.
    animation_.graph.activeState = &standing;
    Stand(0.0f);
    EXPECT_EQ(Request()->plays, 0u);
    animation_.graph.activeState = nullptr;
}

TEST_F(MotionStatesTest, TheUseStatePushesItselfOntoTheThreeDeepHistory) {
    const StateDescriptor* older = FamilyAMotionStates::Get(States::kHold);
    const StateDescriptor* oldest = FamilyAMotionStates::Get(States::kMove);
    // Entries move down by one: Hold, Move, null becomes Use, Hold, Move. The last place is lost,
    // here the null.
    controller_->history[0] = older;
    controller_->history[1] = oldest;
    controller_->history[2] = nullptr;
    const GameTime before = controller_->historyTime;
    Go(States::kUse);
    EXPECT_EQ(controller_->history[0], FamilyAMotionStates::Get(States::kUse));
    EXPECT_EQ(controller_->history[1], older);
    EXPECT_EQ(controller_->history[2], oldest);
    EXPECT_EQ(controller_->historyTime, NowOf(entity_));
    (void)before;
}

TEST_F(MotionStatesTest, StartMoveEndsItsClipTurnedByTheWrappedAngle) {
    FileClip(kClipBase + 4, 1.0f);
    struct Case {
        float degrees;  // toward the target heading
        float endTurn;  // what the end transform is turned by
    };
    const float k = Controller::kSmallTurnLimit;
    // The expected end is what is left after whole quarter turns, with the sign kept: 100 leaves
    // 10, 90 leaves nothing, 50 and -50 stay as they are.
    for (const Case c : {Case{50.0f, 50.0f}, Case{90.0f, 0.0f}, Case{-50.0f, -50.0f}, Case{100.0f, 10.0f}}) {
        record().targetHeading = c.degrees * kPi / 180.0f;
        record().targetSpeed = 1.0f;
        Go(States::kStartMove);
        // The end turn is halved and converted to radians for the quaternion: 50 degrees gives
        // 0.436.
        const float half = c.endTurn * kPi / 360.0f;
        EXPECT_NEAR(Request()->end.rotation.y, std::sin(half), 1e-4f) << c.degrees << " k " << k;
        EXPECT_NEAR(Request()->end.rotation.w, std::cos(half), 1e-4f) << c.degrees;
    }
}

TEST_F(MotionStatesTest, StartMoveRestartsOnlyInTheFrameItsGoalWasReset) {
    FileClip(kClipBase + 4, 1.0f);
    record().targetSpeed = 1.0f;
    record().targetHeading = 0.0f;
    Go(States::kStartMove);
    // The entity still stands at its start, facing as it started; the goal now lies behind it.
    record().targetHeading = kPi;
    // Entering StartMove broadcasts its mode, so a count that grows by one reveals a restart that
    // the state's order alone would hide.
    const size_t broadcasts = modes_.size();
    record().goalResetCountdown = 0;
    Tick();
    EXPECT_EQ(modes_.size(), broadcasts) << "no reset this frame: the start goes on";
    record().targetHeading = kPi;
    // A countdown of 1 marks the frame of the reset. Everything else is as in the tick before, so
    // this is what allows the restart.
    record().goalResetCountdown = 1;
    Tick();
    ASSERT_EQ(Current(), States::kStartMove);
    EXPECT_EQ(modes_.size(), broadcasts + 1) << "started afresh";
    // Half a turn is the same either way round, so just its size is compared.
    EXPECT_NEAR(std::fabs(animation_.motion.turnAngle), 180.0f, 1e-3f) << "toward the new heading";
    // Turned away from its start, it does not restart.
    entity_->transform.rotation = Quat{0.0f, std::sin(kPi / 8.0f), 0.0f, std::cos(kPi / 8.0f)};
    record().targetHeading = kPi;
    record().goalResetCountdown = 1;
    Tick();
    EXPECT_EQ(modes_.size(), broadcasts + 1);
}

TEST_F(MotionStatesTest, StopMoveHoldsWhenSuspendedAndAlignsItsEndToANearGoal) {
    FileClip(kClipBase + 3, 1.0f, true);
    record().targetSpeed = 0.0f;
    Transform goal;
    goal.position = {0.0f, 0.0f, 3.0f, 1.0f};
    FamilyAMotionRecord::SetGoal(&record(), entity_, 3, goal);
    Go(States::kStopMove);
    // The pre-update alone fills in the alignment, so no tick is needed here.
    Controller::PreUpdate(controller_);
    ASSERT_TRUE(Request()->aligned);
    EXPECT_EQ(Request()->alignTarget.position, goal.position) << "the goal's range is below the near limit";
    // Only the stored range changes; the goal stays at z = 3. Treated as far, the stop aims at a
    // point 1 unit ahead along its direction instead of at the goal.
    record().range = 5.0f;
    Controller::PreUpdate(controller_);
    EXPECT_NEAR(Request()->alignTarget.position.z, 1.0f, 1e-4f)
        << "a far goal: the point along the stop direction";

    Suspend(true);
    Tick();
    EXPECT_EQ(Current(), States::kHold);
    Suspend(false);
}

TEST_F(MotionStatesTest, HoldAveragesTheSamplesItHasTaken) {
    // A factor of 1 lets the velocities below count as samples unscaled.
    controller_->inverseClipSpeed = 1.0f;
    struct Case {
        float atEnter;
        float afterTick;
        int32_t next;
    };
    // Two samples after one tick: their average decides, not the newest alone.
    for (const Case c : {Case{0.0f, 0.8f, States::kStand}, Case{0.0f, 2.0f, States::kStopMove},
                         Case{0.6f, 0.6f, States::kStopMove}}) {
        // Entering takes the first sample and the tick the second. 0 and 0.8 average 0.4 and
        // stand; 0 and 2 average 1 and stop. Two of 0.6 average 0.6 and stop, which fails if the
        // sum is divided by more samples than were taken.
        entity_->velocity = {c.atEnter, 0.0f, 0.0f, 0.0f};
        Go(States::kHold);
        entity_->velocity = {c.afterTick, 0.0f, 0.0f, 0.0f};
        Tick();
        EXPECT_EQ(Current(), c.next) << c.atEnter << " " << c.afterTick;
    }
}

TEST_F(MotionStatesTest, AStrongReactionStartsItsExtraRequestOnce) {
    FileClip(0xa8d0318d46db9e3b, 1.0f);
    controller_->pendingReaction = 0;
    controller_->flags |= Controller::kStrongReaction;
    FamilyAMotionStates::SwitchToReaction(controller_, true);
    StateRunner::Sync(controller_);
    EXPECT_EQ(Request()->layerName, 0xe79e4d608e807965u);
    EXPECT_EQ(controller_->flags & Controller::kStrongReaction, 0);
    // Entering the first reaction took the pending kind, so it is set again. The flag is not, and
    // so the second request has no extra layer.
    controller_->pendingReaction = 0;
    FamilyAMotionStates::SwitchToReaction(controller_, true);
    StateRunner::Sync(controller_);
    EXPECT_EQ(Request()->layerName, 0u);
}

TEST_F(MotionStatesTest, TheSideOfATurnInPlaceFollowsTheCurrentHeadingToo) {
    for (uint64_t key : {Controller::kTurnFirstSideClip, Controller::kTurnSecondSideClip})
        FileClip(key, 0.15f);
    // Facing +x, turning 40 degrees back toward +z is a turn to the first side.
    Go(States::kMove);
    record().currentHeading = kPi / 2.0f;
    // Target minus current is -40 degrees, so the first side. The target heading taken alone is
    // +50 and would pick the second side.
    record().targetHeading = kPi / 2.0f - 40.0f * kPi / 180.0f;
    record().currentSpeed = 1.0f;
    record().targetSpeed = Controller::kStopSpeed;  // exactly the stop speed still turns
    ASSERT_TRUE(Controller::TryTurnInPlace(controller_));
    StateRunner::Sync(controller_);
    EXPECT_EQ(Request()->clip, Controller::kTurnFirstSideClip);
    EXPECT_EQ(Request()->alignWindow[0], 0.0f) << "the planner's window: the whole clip";
    EXPECT_EQ(Request()->alignWindow[1], 1.0f);

    // A graph that refuses requests does not turn.
    Go(States::kMove);
    record().currentHeading = 0.0f;
    record().targetHeading = 1.0f;
    record().currentSpeed = record().targetSpeed = 1.0f;
    animation_.graph.blocked = 1;
    // Headings, speeds and clips all allow the turn; the call after unblocking succeeds with
    // nothing else changed.
    EXPECT_FALSE(Controller::TryTurnInPlace(controller_));
    animation_.graph.blocked = 0;
    EXPECT_TRUE(Controller::TryTurnInPlace(controller_));

    // A controller without an entity turns nowhere.
    Controller* bare = Controller::Create(0);
    EXPECT_FALSE(Controller::TryTurnInPlace(bare));
    EXPECT_FALSE(Controller::TurnToPoint(bare, Vec4{1, 0, 0, 1}, 0.0f));
    delete bare;
}

TEST_F(MotionStatesTest, APointBehindTheEntityIsAFullTurnAway) {
    FileClip(Controller::kTurnToPointClips[3], 0.15f, true, 180.0f);
    const Vec4 behind{0.0f, 0.0f, -10.0f, 1.0f};
    // The angle to a point straight behind is 180 degrees, not 0: a minimum of 181 refuses it and
    // one of 170 lets it through.
    EXPECT_FALSE(Controller::TurnToPoint(controller_, behind, 181.0f));
    ASSERT_TRUE(Controller::TurnToPoint(controller_, behind, 170.0f));
    StateRunner::Sync(controller_);
    EXPECT_EQ(Request()->clip, Controller::kTurnToPointClips[3]);
}

TEST_F(MotionStatesTest, ReactionsLeaveAnEntityWithoutKeyedValuesWithoutThemAndTheLockFree) {
    controller_->currentReaction = -1;
    // Without room for keyed values the reaction is noted in the controller alone.
    Controller::SetCurrentReaction(controller_, 2);
    EXPECT_EQ(controller_->currentReaction, 2);
    EXPECT_EQ(entity_->keyedValues.items, nullptr) << "no store is made for the reaction";

    std::vector<KeyedValue> storage(4);
    entity_->keyedValues.items = storage.data();
    entity_->keyedValues.capacity = storage.size();
    // Going from 2 to -1 is a real change, so this time an entry is written. The guard around the
    // store must be free again once the call returns.
    Controller::SetCurrentReaction(controller_, -1);
    EXPECT_FALSE(entity_->keyedValuesGuard.IsHeldExclusiveByThisThread());
    EXPECT_EQ(entity_->keyedValues.count, 1u);
    entity_->keyedValues = SortedKeyVector{};
}

TEST_F(MotionStatesTest, MoveKeepsEventThreeUntilACommandComesAfterItAndDrawsEventThreesVariation) {
    Go(States::kMove);
    record().targetSpeed = record().currentSpeed = 1.0f;
    // The event at 10 is newer than the command at 5, so it has to wait. Raising the command's
    // time to 20 makes the kept event take effect without being sent again.
    controller_->lastGraphEventTime = 10;
    entity_->lastQueuedTime = 5;  // the last command came before the event
    State()->OnGraphVariable(0x1234, 3, 0);
    Tick();
    ASSERT_EQ(Current(), States::kMove);
    entity_->lastQueuedTime = 20;
    Tick();
    EXPECT_EQ(Current(), States::kStand) << "the event was kept for the next command";

    Go(States::kMove);
    record().targetSpeed = record().currentSpeed = 1.0f;
    State()->OnGraphVariable(0x1234, 1, 3);
    Tick();
    EXPECT_EQ(Request()->plays, 1u);
    EXPECT_EQ(Request()->name, 0xacdb8fae7d192bcd);
    // The value is drawn, so its range is all that can be checked: 0 is possible, 1 is not.
    EXPECT_GE(Request()->variation, 0.0f);
    EXPECT_LT(Request()->variation, 1.0f);
}

TEST_F(MotionStatesTest, TurnToPointTurnsForAnyAngleFromZeroAndKeepsTheFirstOfEqualClips) {
    FileClip(Controller::kTurnToPointClips[0], 0.15f, true, 45.0f);
    FileClip(Controller::kTurnToPointClips[1], 0.15f, true, 45.0f);
    // Straight ahead with a minimum angle of 0 still turns: both clips leave 45 degrees.
    ASSERT_TRUE(Controller::TurnToPoint(controller_, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 0.0f));
    StateRunner::Sync(controller_);
    EXPECT_EQ(Request()->clip, Controller::kTurnToPointClips[0]);
}

TEST_F(MotionStatesTest, MoveStopsAtAnObjectThatRefusesItWhileUsesAreChecked) {
    EngineObject object{};
    object.requiresAdmission = 1;  // admits only the entity it names: none
    const int32_t id = static_cast<int32_t>(ObjectId::Make(&object));
    // The record is told of the object by id, and the arrival mark set next makes Move look at
    // whether it is admitted.
    FamilyAMotionRecord::SetObject(&record(), &id);
    record().arrived = 1;
    struct Case {
        uint8_t checked;
        const WorldEntity* admitted;
        float speedAfter;
    };
    // With the check off the refusal is ignored. With it on, a null admission stops the entity by
    // setting its target speed to 0, and naming this entity lets it go on.
    for (const Case c : {Case{0, nullptr, 1.0f}, Case{1, nullptr, 0.0f}, Case{1, entity_, 1.0f}}) {
        Go(States::kMove);
        GetFamilyARegistry()->useCheckSwitch = c.checked;
        object.admitted = c.admitted;
        record().targetSpeed = record().currentSpeed = 1.0f;
        Tick();
        EXPECT_EQ(record().targetSpeed, c.speedAfter) << int(c.checked);
    }
    record().arrived = 0;
    Go(States::kMove);
    GetFamilyARegistry()->useCheckSwitch = 1;
    record().targetSpeed = record().currentSpeed = 1.0f;
    Tick();
    EXPECT_EQ(record().targetSpeed, 1.0f) << "not arrived yet";
    // The fixture's teardown does not touch this switch, so it is put back here for the tests that
    // follow.
    GetFamilyARegistry()->useCheckSwitch = 0;
    ObjectId::Forget(&object);
}

}  // namespace
