/*
 * The tests step a CharacterComponent21 by hand through its states: 0 idle, 1 walking to the
 * target, 2 performing and 3 playing the end action. SetTarget and RequestStop only leave
 * requests, and it takes calls to Update to act on them, so the number of updates between checks
 * is part of what is tested. While performing, pushed samples pass through a ring and choose clips
 * from a registered action set. The animation graph is played by the tests, which set its blocked
 * flag, active node and times directly and then read back signals, poses and messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "character/class/character.h"
#include "components/character_component21.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/time.h"
#include "engine/data/named_records.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"

namespace {

using namespace ApproachPerform;

// Holds one character with its animation component and the component under test. Tests that begin
// in the perform state call Perform; the others drive the earlier states themselves.
class ApproachPerformTest : public ::testing::Test {
protected:
    // The frame step is global, so the old value is kept and put back in TearDown. A fixed
    // thirtieth of a second makes the updates independent of whatever ran before.
    void SetUp() override {
        savedStep = GetFrameDeltaTime();
        SetFrameDeltaTime(1.0f / 30.0f);
        character.clock = &clock;
        Entity::SetAnimationComponent(&character, &animation);
        component = CharacterComponent21::Create();
        ASSERT_NE(component, nullptr);
        component->OnAttach(&character);
        RegisterNamedMessageListener(kProgressMessage, &CountProgress, this);
    }
    void TearDown() override {
        // The listener is removed with the same message, function and context it was registered
        // with. It has to go before the fixture dies, since the context is the fixture itself.
        UnregisterNamedMessageListener(kProgressMessage, &CountProgress, this);
        NameRegistry::UnregisterNamed(kActionSetGroup, kActionSetKey);
        delete component;
        Locomotion::Stop(&character, 0.0f);
        // A test may have attached a state object that lived on its own stack, so the pointer is
        // cleared here even if that test stopped early.
        character.attachedState = nullptr;
        Entity::ForgetState(&character);
        SetFrameDeltaTime(savedStep);
    }
    // A static function because the listener takes a plain function pointer; the fixture comes
    // back through the context. Argument 0 carries the subject's key and argument 1 the progress
    // value.
    static void CountProgress(void* context, NamedMessage* message) {
        auto* self = static_cast<ApproachPerformTest*>(context);
        ++self->progressMessages;
        self->lastProgress = message->Arg(1).GetFloat();
        self->lastSubject = message->Arg(0).GetKey();
    }
    AnimGraph* Graph() { return AnimationComponent::GetGraph(&animation); }
    // Starts the walk to a target 5 ahead, and arrives at once: the owner stands on the goal.
    void Perform() {
        Transform at;
        Transform::InitIdentity(&at);
        at.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
        component->SetTarget(at, EntityHandle{});
        // The graph is held blocked so that the perform action does not finish while a test works
        // in state 2. The stop test clears the flag when it wants the component to run on to idle.
        Graph()->blocked = 1;
        component->Update();  // takes the start request
        component->Update();  // enters the approach
        ASSERT_EQ(component->state, 1);
        // The walk must be stopped as well as the owner placed on the goal, because the approach
        // keeps waiting while its walk runs, even at the goal.
        Locomotion::Stop(&character, 0.0f);
        character.transform.position = component->goalPoint;
        component->Update();
        component->Update();
        ASSERT_EQ(component->state, 2);
    }

    float savedStep = 0.0f;
    EntityClock clock{0, GameTime{10} << 32, 0};
    Character character;
    AnimationComponent animation{};
    CharacterComponent21* component = nullptr;
    int32_t progressMessages = 0;
    float lastProgress = 0.0f;
    uint64_t lastSubject = 0;
};

// Fewer than six samples steer with nothing; from the sixth the oldest of the six steers, and
// a seventh push drops the oldest. Unbounded or non-finite samples are never stored.
TEST_F(ApproachPerformTest, ThePerformStateSteersByTheOldestOfTheLastSixSamples) {
    component->PushSample(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
    EXPECT_EQ(component->ringCount, 0) << "ignored outside the perform state";
    Perform();
    // Each row breaks one bound and keeps the rest valid. The not-a-number row matters because
    // every ordered comparison with NaN is false, so a plain check for too long would let it
    // through.
    const struct {
        const char* name;
        Vec4 direction;
        float magnitude;
    } refused[] = {
        {"too long", Vec4{kMaxSampleLength + 1.0f, 0.0f, 0.0f, 0.0f}, 1.0f},
        {"infinite magnitude", Vec4{1.0f, 0.0f, 0.0f, 0.0f}, std::numeric_limits<float>::infinity()},
        {"not a number", Vec4{std::nanf(""), 0.0f, 0.0f, 0.0f}, 1.0f}};
    for (const auto& k : refused) {
        SCOPED_TRACE(k.name);
        component->PushSample(k.direction, k.magnitude, 1.0f);
        EXPECT_EQ(component->ringCount, 0);
    }
    // Two moving clips, one at angle 0 and one at a quarter turn. The test asks whether a clip is
    // chosen, not which of the two.
    DirectionalClipTable moves;
    moves.entries[0] = DirectionalClipEntry{0xc1, 0.0f};
    moves.entries[1] = DirectionalClipEntry{0xc2, 1.5707963f};
    moves.count = 2;
    DirectionalActionSet set;
    set.moveStart[0] = &moves;
    NameRegistry::RegisterNamed(kActionSetGroup, kActionSetKey, &set);
    // The third argument, 0.5, is the value expected later as the scalar of the pose record.
    for (int32_t i = 0; i < 5; ++i) component->PushSample(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0.5f);
    component->Update();
    EXPECT_EQ(component->clipChoice, 0) << "five samples: a zero direction, no moving clip";
    component->PushSample(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0.5f);
    EXPECT_EQ(component->ringCount, 6);
    component->Update();
    EXPECT_EQ(component->clipChoice, 1) << "the sixth sample starts a moving clip";
    // The ring has six slots, so the seventh sample takes over slot 0 and the head moves to 1. Its
    // magnitude of 2 differs from the others, which lets the check below tell the second sample
    // from the new one.
    component->PushSample(Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 2.0f, 0.5f);
    EXPECT_EQ(component->ringCount, 6);
    EXPECT_EQ(component->ringHead, 1) << "the seventh dropped the oldest";
    EXPECT_EQ(component->ring[component->ringHead].magnitude, 1.0f) << "the oldest kept is the second";
    // No update has run since the seventh push, so the pose still comes from the update that
    // followed the sixth sample.
    const PoseRecord* pose = AnimationComponent::GetPoseRecord(&animation, 0);
    ASSERT_NE(pose, nullptr);
    EXPECT_NE(pose->values[0], 0u) << "the chosen clip goes into the pose record";
    EXPECT_FLOAT_EQ(pose->scalar, 0.5f);
}

// Once the samples fall still, a moving clip ends with the stop clip when the set has stop
// clips, else with the halt signal, and the choice is cleared.
TEST_F(ApproachPerformTest, AMoveThatFallsStillStopsOrHalts) {
    Perform();
    DirectionalClipTable moves;
    moves.entries[0] = DirectionalClipEntry{0xc1, 0.0f};
    moves.count = 1;
    DirectionalClipTable stops;
    stops.entries[0] = DirectionalClipEntry{0xd1, 0.0f};
    stops.count = 1;
    DirectionalActionSet set;
    set.moveStart[0] = &moves;
    NameRegistry::RegisterNamed(kActionSetGroup, kActionSetKey, &set);
    // The case without stop clips runs first, and the set is then changed in place. The registered
    // set is the same object, so it need not be registered again.
    for (const bool withStops : {false, true}) {
        SCOPED_TRACE(withStops);
        set.stop[0] = withStops ? &stops : nullptr;
        // The oldest sample steers, so a change of direction takes effect only when the whole ring
        // has been replaced. Pushing a full ring makes the next update see the new movement at
        // once.
        for (int32_t i = 0; i < kRingCapacity; ++i)
            component->PushSample(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0.5f);
        component->Update();
        ASSERT_EQ(component->clipChoice, 1) << "moving";
        // A full ring of zero samples pushes out the moving ones. With fewer, the oldest sample
        // would still be a moving one and the clip would go on.
        for (int32_t i = 0; i < kRingCapacity; ++i) component->PushSample(Vec4{}, 0.0f, 0.5f);
        component->Update();
        if (withStops) {
            EXPECT_EQ(component->mainPlayer.lastSignal, kStopSignal);
            EXPECT_EQ(AnimationComponent::GetPoseRecord(&animation, 0)->values[0], 0xd1u);
        } else {
            EXPECT_EQ(component->mainPlayer.lastSignal, kHaltSignal);
            EXPECT_EQ(component->clipChoice, 0);
            EXPECT_EQ(component->clipIndex, -1);
        }
        // The choice is reset by hand so that the next case starts without a moving clip,
        // whichever way this one ended.
        component->clipChoice = 0;
    }
}

// The same move is issued again only while the owner's action sits in its loop or progress
// node; in the progress node a changed choice plays the move-again signal and keeps the stored
// choice.
TEST_F(ApproachPerformTest, TheSameMoveIsIssuedAgainOnlyInTheLoopOrProgressNode) {
    Perform();
    DirectionalClipTable moves;
    moves.entries[0] = DirectionalClipEntry{0xc1, 0.0f};
    moves.entries[1] = DirectionalClipEntry{0xc2, 3.1f};
    moves.count = 2;
    DirectionalActionSet set;
    set.moveStart[0] = &moves;
    NameRegistry::RegisterNamed(kActionSetGroup, kActionSetKey, &set);
    for (int32_t i = 0; i < kRingCapacity; ++i)
        component->PushSample(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0.5f);
    component->Update();
    ASSERT_EQ(component->clipChoice, 1);
    // The index chosen by the first move is kept for comparison, because issuing the move again
    // must not replace it.
    const int32_t stored = component->clipIndex;
    // The sub graph is added under the main player's action, so the player must have started
    // first. Its stateName then plays the part of the node in which the owner's action sits.
    AnimSubGraph* sub = AnimationComponent::AddSubGraph(&animation, component->mainPlayer.action);
    ASSERT_NE(sub, nullptr);
    const struct {
        const char* name;
        uint64_t node;
        uint64_t signal;
    } cases[] = {{"elsewhere", 0, 0},
                 {"in the loop node", kLoopNode, kMoveSignal},
                 {"in the progress node", kProgressNode, kMoveSignal}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        sub->stateName = k.node;
        // The last signal is cleared so that a signal found after the update was sent by that
        // update. In the first case it must still be 0.
        component->mainPlayer.lastSignal = 0;
        for (int32_t i = 0; i < kRingCapacity; ++i)
            component->PushSample(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0.5f);
        component->Update();
        EXPECT_EQ(component->mainPlayer.lastSignal, k.signal);
        EXPECT_EQ(component->clipIndex, stored);
    }
}

// A stop while walking ends the walk and plays nothing; a stop while performing plays the end
// action, which an owner in a blocking state aborts, and the component is idle next update.
TEST_F(ApproachPerformTest, AStopEndsTheWalkSilentlyOrLeadsToTheEndAction) {
    Transform at;
    Transform::InitIdentity(&at);
    at.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    component->SetTarget(at, EntityHandle{});
    component->Update();
    component->Update();
    ASSERT_EQ(component->state, 1);
    // The walk is confirmed before the stop, so that the idle state below is known to come from
    // ending it.
    EXPECT_EQ(Locomotion::GetRequest(&character)->kind, 3) << "walking to the goal";
    component->RequestStop();
    component->Update();
    component->Update();
    EXPECT_EQ(component->state, 0);
    EXPECT_EQ(component->mainPlayer.state, 0u);
    EXPECT_EQ(component->endPlayer.state, 0u);
    EXPECT_FALSE(component->IsBusy());

    AttachedStateB blocking;
    const struct {
        const char* name;
        bool blocked;
        uint32_t endState;
    } cases[] = {{"free", false, AnimActionPlayer::kPlaying}, {"blocking", true, 0u}};
    // Each round begins with Perform, which needs an idle component; the updates at the end of the
    // loop see to that before the next round.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Perform();
        // Holding the state bits blocks the end action: the component still enters state 3, but
        // its end player stays at 0 instead of playing.
        blocking.stateFlags = k.blocked ? AttachedStateB::kHeldStateMask : 0;
        character.attachedState = &blocking;
        component->RequestStop();
        component->Update();
        component->Update();
        EXPECT_EQ(component->state, 3);
        EXPECT_EQ(component->endPlayer.state, k.endState);
        if (k.blocked) {
            // With no end action running, one further update reaches idle even though the graph is
            // still blocked.
            component->Update();
            EXPECT_EQ(component->state, 0) << "nothing to wait for";
        }
        character.attachedState = nullptr;
        // Releasing the graph lets the end action of the free case finish, and three updates carry
        // the component back to idle. The blocking case is already idle and must stay so.
        Graph()->blocked = 0;
        component->Update();
        component->Update();
        component->Update();
        EXPECT_EQ(component->state, 0);
    }
}

// Progress is reported when the node's value grows, never when it falls.
TEST_F(ApproachPerformTest, ProgressIsReportedOnlyWhenItGrows) {
    character.scriptId = 0x5150;
    Perform();
    AnimState node{};
    node.nameHash = kProgressNode;
    Graph()->activeState = &node;
    // Growth is measured against the highest value reported, not against the previous frame. After
    // 0.5 is reported, 0.4 sends nothing, and the return to 0.5 sends nothing either although it
    // is a rise from 0.4; 0.75 then sends the third message.
    const struct {
        float time;
        int32_t messages;
    } steps[] = {{0.25f, 1}, {0.5f, 2}, {0.4f, 2}, {0.5f, 2}, {0.75f, 3}};
    for (const auto& k : steps) {
        SCOPED_TRACE(k.time);
        node.normalisedTime = k.time;
        component->Update();
        EXPECT_EQ(progressMessages, k.messages);
    }
    EXPECT_FLOAT_EQ(lastProgress, 0.75f);
    EXPECT_EQ(lastSubject, character.scriptId);
    // In the done node the report is the full unit, although the node's own time still reads 0.75.
    node.nameHash = kDoneNode;
    component->Update();
    EXPECT_EQ(progressMessages, 4);
    EXPECT_FLOAT_EQ(lastProgress, kUnit);
    // The node is a local variable, so the graph must let go of it before the test returns.
    Graph()->activeState = nullptr;
}

// While the walk runs the approach waits even at the goal; a target that moves on beyond the
// retarget distance gets a new walk.
TEST_F(ApproachPerformTest, TheApproachWaitsForItsWalkAndFollowsAMovedTarget) {
    Transform at;
    Transform::InitIdentity(&at);
    at.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    component->SetTarget(at, EntityHandle{});
    component->Update();
    component->Update();
    ASSERT_EQ(component->state, 1);
    // Both walks are requests of the same kind, so the serial number is what shows that a second
    // one was issued.
    const uint32_t first = Locomotion::GetRequest(&character)->serial;
    character.transform.position = component->goalPoint;
    ASSERT_NE(Locomotion::GetMoveState(&character), Locomotion::kIdle);
    component->Update();
    component->Update();
    EXPECT_EQ(component->state, 1) << "still walking";
    // The goal moves 3 sideways while the component is already approaching, so a single update is
    // enough to issue the new walk and move goalPoint.
    at.position = Vec4{3.0f, 0.0f, 5.0f, 1.0f};
    component->SetTarget(at, EntityHandle{});
    component->Update();
    EXPECT_GT(Locomotion::GetRequest(&character)->serial, first) << "a new walk to the moved goal";
    EXPECT_FLOAT_EQ(component->goalPoint.x, 3.0f);
}

// The alignment weight by the owner's graph: fading in with the main action, full in its loop
// nodes, fading out early in the end action, nothing otherwise.
TEST_F(ApproachPerformTest, TheAlignmentWeightFollowsTheOwnersGraph) {
    // The target is written directly and the component is never updated here, so the weight comes
    // from the graph's node and time and not from the component having reached the perform state.
    component->target.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    // The two fades fit a ramp over the first 0.2 of the node's time: 0.1 / 0.2 gives 0.5 on the
    // way in, and 1 - 0.05 / 0.2 gives 0.75 on the way out. At 0.5 the end action is past its ramp
    // and nothing is applied.
    const struct {
        const char* name;
        uint64_t node;
        float time;
        bool applied;
        float weight;
    } cases[] = {{"main action early", kMainAction, 0.1f, true, 0.5f},
                 {"loop", kLoopNode, 0.7f, true, 1.0f},
                 {"end action early", kEndAction, 0.05f, true, 0.75f},
                 {"end action late", kEndAction, 0.5f, false, 0.0f},
                 {"another node", 0x1234, 0.1f, false, 0.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        AnimState node{};
        node.nameHash = k.node;
        node.normalisedTime = k.time;
        node.flags = kAlignmentBits;
        Graph()->activeState = &node;
        // An applied alignment moves the owner, so each case starts again from the origin. The x
        // coordinate afterwards is then 10 times the weight, for example 7.5 for the early end
        // action.
        character.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        // The solver's count runs on across the cases, so it is compared with its value just
        // before the call.
        const uint32_t before = component->alignSolver.applications;
        component->ApplyAlignment();
        EXPECT_EQ(component->alignSolver.applications > before, k.applied);
        if (k.applied) {
            EXPECT_NEAR(character.transform.position.x, 10.0f * k.weight, 1.0e-4f);
        }
        Graph()->activeState = nullptr;
    }
}

}  // namespace
