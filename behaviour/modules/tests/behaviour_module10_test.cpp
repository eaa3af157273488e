/*
 * Drives BehaviourModule10 by hand through its start conditions, its delay, its act and its walk.
 * The fixture wires a reactor, a player and one knowledge entry to a clock that moves only when a
 * test moves it, so time limits can be checked to the tick. A test calls Activate, then Tick for
 * each frame, and ends a running task itself with TaskNode::Complete. Results are read from the
 * runner's current state, the reactor's current task and the return value of Update.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module10.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component4.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "navigation/inventory.h"
#include "tasks/action_tasks.h"
#include "tasks/point_action_tasks.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"

namespace {

using Module = BehaviourModule10;

// One second is 2^32 ticks, so 37.5 s becomes exactly 161061273600 and a test can step to one tick
// before a limit.
GameTime Seconds(double s) {
    return static_cast<GameTime>(s * 4294967296.0);
}

// The reacting character; the test gives it an item in hand.
class Reactor : public CharacterVariantE {
public:
    InventoryItem* GetCurrentItem() const override { return item; }
    InventoryItem* item = nullptr;
};

// The player character, moving as the test says.
class Player : public Character {
public:
    Vec4* GetMotionVector(Vec4* out) const override { return &(*out = motion); }
    bool IsMovementStateActive() const override { return movementFlag; }
    Vec4 motion{};
    bool movementFlag = false;
};

// What the reactor knows of the player: rated, of a kind, in sight or not, placed somewhere.
class PlayerEntry : public KnowledgeEntryBase {
public:
    // The subject must be set before the handle is asked for, since GetSubjectHandle reads through
    // it.
    WorldEntity* GetSubjectEntity() const override { return subject; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject->GetHandle();
        return out;
    }
    // The rating ignores its argument, so a test sets one value for whatever the module passes.
    float GetValueA(float /*argument*/) override { return value; }
    bool IsSeen() const override { return seen; }
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = position;
        return out;
    }
    WorldEntity* subject = nullptr;
    float value = 1.0f;
    bool seen = false;
    // This known place is separate from the subject's own transform: moving the player leaves it
    // unchanged, which lets a test tell the two apart.
    Vec4 position{0.0f, 0.0f, 10.0f, 1.0f};
};

// An active module that answers the active-module query as the test says.
class AnsweringModule : public BehaviourModule {
public:
    void OnMessage(Character*, NamedMessage* message) override {
        // Other messages keep the result they came with, so only this query is influenced.
        if (message->id == 0x64bbedfd07357aea) message->result = TypedValue::MakeBool(answer);
    }
    bool answer = true;
};

// A slot-4 component that takes every action and keeps it running.
class AcceptingActionComponent : public CharacterComponent4 {
public:
    bool Start(const Vec4&, int32_t, const ComponentActionRequest&) override { return true; }
    // Being active without end, it does not finish an act by itself; the tests decide when the act
    // is over.
    bool IsActive() const override { return true; }
    bool IsRunning() const override { return true; }
};

// A reactor at the origin facing +z on a manual clock, with a slot-4 component; the player
// stands 10 m ahead of it, known but not in sight, rated 1 with kind 2.
class Module10Test : public ::testing::Test {
protected:
    void SetUp() override {
        reactor_.clock = &clock_;
        reactor_.requiredEntry = &entry_;
        entry_.reactionMode = 1;
        player_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        SetPlayerCharacter(&player_);
        knowledge_ = new CharacterKnowledge;  // the reactor owns it
        reactor_.knowledge = knowledge_;
        known_.subject = &player_;
        known_.Kind = Module::kKnownKind;
        knowledge_->AppendEntry(&known_);
        reactor_.componentTable = CharacterComponentTable::Create();
        ComponentTable::Set(reactor_.componentTable, 4, new AcceptingActionComponent);
        module_ = static_cast<Module*>(BuildBehaviourModule(10));
        ASSERT_NE(module_, nullptr);
        module_->owner = &reactor_;
        // The runner needs a block large enough for the module's largest state before Activate can
        // switch to one.
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
    }
    void TearDown() override {
        // The runner stops first because leaving a state still works on the module and its
        // reactor, for example to cancel the act.
        StateRunner::Stop(&module_->runner);
        delete module_;
        reactor_.activeModule = nullptr;
        // known_ is declared after reactor_ and so destroyed before it; unlinking keeps the
        // reactor's knowledge from holding a pointer to a dead entry.
        knowledge_->UnlinkEntry(&known_);
        // The player pointer and the coordinator registry are global and outlive the fixture, so
        // both are emptied for the next test.
        SetPlayerCharacter(nullptr);
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    }
    bool CanActivate() {
        uint64_t value = 0;
        return module_->CanActivate(&reactor_, &value);
    }
    void Activate() {
        module_->Activate(&reactor_, 0, 0);
        // Sync brings the runner to the requested state, so a test can check the state and its
        // task right after Activate.
        StateRunner::Sync(&module_->runner);
    }
    // One frame: settle a requested switch, tick the current state, then ask the module. False
    // means that the module is over.
    bool Tick() {
        StateRunner::Sync(&module_->runner);
        StateRunner::TickCurrent(&module_->runner);
        return module_->Update(&reactor_);
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(reactor_.taskController); }
    // Descriptors are compared by address, so the argument must be the module's own static
    // descriptor.
    bool In(const StateDescriptor& state) const { return module_->runner.GetCurrentDescriptor() == &state; }

    // Declared first, it is constructed before the other members and destroyed after them.
    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, Seconds(10000), 0};
    VariantRequiredEntry entry_;
    Reactor reactor_;
    Player player_;
    CharacterKnowledge* knowledge_ = nullptr;
    PlayerEntry known_;
    Module* module_ = nullptr;
};

TEST_F(Module10Test, ItReactsToAKnownPlayerOutOfSightInFrontOrMovingFast) {
    InventoryItem item(1);
    AnsweringModule active;
    struct Case {
        const char* what;
        bool seen;
        float value;
        int32_t kind;
        Vec4 playerAt;
        int32_t movementState;
        Vec4 motion;
        bool movementFlag, holding, activeAnswers;
        bool activates;
    };
    const Vec4 ahead{0.0f, 0.0f, 10.0f, 1.0f};
    const Vec4 behind{0.0f, 0.0f, -10.0f, 1.0f};
    const Vec4 still{};
    const Vec4 fast{3.0f, 0.0f, 0.0f, 0.0f};
    // The first row is the base that activates, and the next rows spoil one condition each. The
    // rows behind the reactor show what movement counts: in state 0 a speed of 3 is enough, in
    // state 2 the same speed is not, and in state 1 only the movement flag decides, so a set flag
    // passes with no motion while a speed of 3 without the flag fails.
    const Case cases[] = {
        {"in front, still", false, 1.0f, 2, ahead, 0, still, false, false, false, true},
        {"in sight", true, 1.0f, 2, ahead, 0, still, false, false, false, false},
        {"rated 0", false, 0.0f, 2, ahead, 0, still, false, false, false, false},
        {"of kind 3", false, 1.0f, 3, ahead, 0, still, false, false, false, false},
        {"behind, still", false, 1.0f, 2, behind, 0, still, false, false, false, false},
        {"behind, faster than the limit", false, 1.0f, 2, behind, 0, fast, false, false, false, true},
        {"behind, fast in movement state 2", false, 1.0f, 2, behind, 2, fast, false, false, false, false},
        {"behind, movement state 1 moving", false, 1.0f, 2, behind, 1, still, true, false, false, true},
        {"behind, movement state 1 still", false, 1.0f, 2, behind, 1, fast, false, false, false, false},
        {"an item in hand", false, 1.0f, 2, ahead, 0, still, false, true, false, false},
        {"the active module says so", false, 1.0f, 2, ahead, 0, still, false, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        known_.seen = k.seen;
        known_.value = k.value;
        known_.Kind = k.kind;
        // The entry's known position stays 10 m ahead in every row, so the rows behind show that
        // the front test uses the player's real place.
        player_.transform.position = k.playerAt;
        player_.movementMode = k.movementState;
        player_.motion = k.motion;
        player_.movementFlag = k.movementFlag;
        reactor_.item = k.holding ? &item : nullptr;
        reactor_.activeModule = k.activeAnswers ? &active : nullptr;
        EXPECT_EQ(CanActivate(), k.activates);
    }
    // Back to the base row, so that each check below differs from an activating setup by one
    // thing. The item and the active module are locals of this test and must not stay linked to
    // the reactor.
    reactor_.item = nullptr;
    reactor_.activeModule = nullptr;
    player_.transform.position = ahead;
    player_.movementMode = 0;
    player_.motion = still;
    known_.seen = false;
    known_.value = 1.0f;
    known_.Kind = 2;

    Task3F2DParams walk;
    Task3F2DParams::Init(&walk);
    ASSERT_TRUE(
        TaskControllerBase::Push(reactor_.taskController, 2, Task3F2DParams::kTypeId, &walk, sizeof walk));
    EXPECT_FALSE(CanActivate()) << "a walk of its own runs while the player is in front";
    // The walk has to go, or it would also block the checks that follow and hide what they test.
    TaskControllerBase::Clear(reactor_.taskController);

    SetPlayerCharacter(nullptr);
    EXPECT_FALSE(CanActivate()) << "no player character";
    WorldEntity figure;  // a distinguished entity that is no character never moves
    // Subject and player are swapped together so that the entry still describes the current
    // player.
    known_.subject = &figure;
    SetPlayerCharacter(&figure);
    figure.transform.position = ahead;
    EXPECT_TRUE(CanActivate()) << "in front";
    figure.transform.position = behind;
    EXPECT_FALSE(CanActivate()) << "behind";
    known_.subject = &player_;
    SetPlayerCharacter(&player_);
    // The reactor owns its knowledge, so the pointer is only set aside here and must be put back
    // for TearDown.
    ActorKnowledge* knowledge = reactor_.knowledge;
    reactor_.knowledge = nullptr;
    EXPECT_FALSE(CanActivate()) << "no knowledge";
    reactor_.knowledge = knowledge;

    Character plain;
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&plain, &value)) << "only a variant-E character";
    EXPECT_FALSE(module_->Update(&plain));
}

// The wait counts from End and its limit is inclusive: one tick short of 37.5 s still refuses, and
// the next tick accepts.
TEST_F(Module10Test, EachEndKeepsItFromStartingFor37AndAHalfSeconds) {
    ASSERT_TRUE(CanActivate());
    Activate();
    module_->End(&reactor_);
    EXPECT_FALSE(CanActivate());
    clock_.now += Seconds(37.5) - 1;
    EXPECT_FALSE(CanActivate());
    clock_.now += 1;
    EXPECT_TRUE(CanActivate());
}

TEST_F(Module10Test, WithoutADelayItActsAtOnceThenWalksToWhereThePlayerWasKnown) {
    reactor_.activityMode = 3;
    // Standing off the origin makes world and reactor coordinates differ, which the walk's point
    // is checked for below.
    reactor_.transform.position = Vec4{2.0f, 0.0f, 0.0f, 1.0f};
    // The queue is global, so messages already in it would spoil the count of one.
    GetGlobalMessageQueue()->Clear();
    Activate();
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "its start is posted";
    GetGlobalMessageQueue()->Clear();
    ASSERT_TRUE(In(Module::kDelayState));
    // The cast is unchecked; the task's fields are read only after IsOfType has confirmed the
    // type.
    const auto* act = static_cast<const TaskFC99*>(Current());
    ASSERT_NE(act, nullptr) << "no group: the act is handed at the delay's entry";
    ASSERT_TRUE(TaskNode::IsOfType(act, TaskFC99::StaticType()));
    // The reactor stands at (2, 0, 0) facing +z, so one metre ahead is (2, 0, 1). The class offset
    // is applied to that point to get the target expected of the act.
    Vec4 expected;
    Character::ApplyClassOffset(&reactor_, &expected, Vec4{2.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(act->params.target.x, expected.x) << "just in front of the reactor";
    EXPECT_FLOAT_EQ(act->params.target.z, expected.z);
    EXPECT_FLOAT_EQ(act->params.target.y, expected.y);
    EXPECT_EQ(act->params.requestValue, Module::kActOptionWord);
    EXPECT_EQ(act->params.actionKind, 3);
    EXPECT_NE(reactor_.activityFlags & Module::kActedFlag, 0);
    EXPECT_TRUE(Tick()) << "the act runs";

    player_.transform.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};  // it walks to where it was known
    // With the act complete, a single Tick must both reach the approach state and hand out its
    // walk.
    TaskNode::Complete(Current());
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kApproachState));
    const auto* walk = static_cast<const Task3F2D*>(Current());
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(walk, Task3F2D::StaticType()));
    EXPECT_EQ(walk->params.hasPoint, 1);
    // The known place (0, 0, 10) less the reactor's (2, 0, 0) gives x -2 and z 10. The player's
    // real place (5, 0, 0) would have given x 3 and z 0.
    EXPECT_FLOAT_EQ(walk->params.point.z, 10.0f) << "in the reactor's frame";
    EXPECT_FLOAT_EQ(walk->params.point.x, -2.0f);
    EXPECT_TRUE(Tick());
    TaskNode::Complete(Current());
    StateRunner::TickCurrent(&module_->runner);
    EXPECT_FALSE(module_->Update(&reactor_)) << "the walk is over";
}

// Each case breaks one of the two conditions for walking on, and the module must then end from the
// delay state without entering the approach.
TEST_F(Module10Test, TheActEndsTheModuleUnlessThePlayerStillRatesAndTheEntrySaysWalkOn) {
    const struct {
        const char* what;
        int32_t reactionMode;
        float value;
    } cases[] = {{"reaction mode 0", 0, 1.0f}, {"rated 0 after the act", 1, 0.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        entry_.reactionMode = k.reactionMode;
        known_.value = 1.0f;
        Activate();
        ASSERT_NE(Current(), nullptr);
        // The rating drops only once the act is running, so the case shows that it is read again
        // when the act ends.
        known_.value = k.value;
        TaskNode::Complete(Current());
        EXPECT_FALSE(Tick());
        EXPECT_TRUE(In(Module::kDelayState));
        // Stopping the runner leaves the delay state, so the next case enters it afresh.
        StateRunner::Stop(&module_->runner);
    }
}

TEST_F(Module10Test, AnotherTaskInPlaceOfTheActEndsTheDelay) {
    Activate();
    ASSERT_TRUE(TaskNode::IsOfType(Current(), TaskFC99::StaticType()));
    Task3F2DParams walk;
    Task3F2DParams::Init(&walk);
    ASSERT_TRUE(
        TaskControllerBase::Push(reactor_.taskController, 2, Task3F2DParams::kTypeId, &walk, sizeof walk));
    // Confirms that the walk has really displaced the act; otherwise the Tick below would prove
    // nothing.
    ASSERT_FALSE(TaskNode::IsOfType(Current(), TaskFC99::StaticType()));
    EXPECT_FALSE(Tick());
}

TEST_F(Module10Test, InAGroupItWaitsTheDrawnDelayBeforeItActs) {
    ActorCoordinator coordinator;
    reactor_.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    // The key goes into slot 0 and the count becomes 1, making a group with one holder, on which
    // the longest delay depends.
    coordinator.roles.holdings[coordinator.roles.count++].key = 0xd75af9d2df7c4ed8;
    Activate();
    EXPECT_EQ(Current(), nullptr) << "the delay runs first";
    // The clock has not moved since the delay was entered, so the module goes on without handing
    // out its act.
    EXPECT_TRUE(Tick());
    EXPECT_EQ(Current(), nullptr);
    // Moving by the longest possible delay makes the result independent of the one drawn.
    clock_.now += Seconds(2.0);  // one holder: at most 2 s
    EXPECT_TRUE(Tick());
    ASSERT_NE(Current(), nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(Current(), TaskFC99::StaticType()));

    module_->OnSwitchRequest(&reactor_, "other", Module::kName);
    EXPECT_FALSE(module_->Update(&reactor_)) << "a switch request ends it";
    // Update only reports the end; it is stopping the runner that leaves the delay state and so
    // cancels the act.
    StateRunner::Stop(&module_->runner);
    EXPECT_EQ(Current(), nullptr) << "leaving the delay cancels its act";
    // The coordinator is a local of this test, so the reactor must not keep an index to it.
    reactor_.coordinatorIndex = -1;
}

}  // namespace
