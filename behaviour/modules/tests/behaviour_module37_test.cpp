/*
 * Tests behaviour module 37 at two levels: the calls that decide whether it may activate, keep
 * running and end, and the single state that looks for an interaction point and walks to it. The
 * fixture puts one member with switchable answers on a hand-set clock, so no time passes unless a
 * test moves it. A test normally joins the group, calls Start to activate and sync the runner,
 * then ticks the state and reads the results from the member, its task controller and the
 * coordinator. The interaction points, point kinds and coordinators live in shared registries, so
 * each test's tear-down has to empty them for the next one.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module37.h"
#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace {

using Module = BehaviourModule37;

// Answers with whatever record the test points it at. Two characters given the same record address
// know the same subject, and null stands for knowing nothing.
class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// Replaces the character's own judgement with plain switches, so a test can flip one condition at
// a time. The defaults describe an idle role candidate outside state A.
class Member : public Character {
public:
    bool IsIdleState() const override { return idle; }
    bool IsRoleCandidate() const override { return candidate; }
    bool IsInStateA() const override { return inStateA; }
    bool idle = true;
    bool candidate = true;
    bool inStateA = false;
};

// A member of a coordinator's group, on a manual clock, knowing of a subject, with the point
// kinds 50, 51 and 52 filed and empty.
class Module37Test : public ::testing::Test {
protected:
    // Prepares the ground in dependency order: the registry is emptied before the three kinds are
    // filed, and each list is refreshed so that it counts as current and empty. A list that was
    // never refreshed reads as stale, which the state treats differently from an empty one.
    void SetUp() override {
        member_.clock = &clock_;
        member_.knowledge = &knowledge_;
        knowledge_.primary = &record_;
        InteractionPoints::Reset();
        for (const int32_t kind : {Module::kIdlePointKind, Module::kBusyPointKind, Module::kRetryPointKind}) {
            InteractionKindDef def;
            def.kind = kind;
            InteractionKindTable::File(GetInteractionKindTable(), def);
            RefreshInteractionList(&member_, kind);
        }
        // The object needs its id before PlacePoint can attach points to it.
        ObjectId::Make(&object_);
        // The cast is unchecked and relies on number 37 building this very type. A null result
        // stays null through the cast, so the assertion below still catches it.
        module_ = static_cast<Module*>(BuildBehaviourModule(37));
        ASSERT_NE(module_, nullptr);
        module_->owner = &member_;
        // The runner is set up for the largest state the module reports, so whichever state it
        // enters fits.
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
    }
    void TearDown() override {
        delete module_;
        // Members are destroyed in reverse order of declaration, so knowledge_ goes before
        // member_. Detaching it here keeps the character from being destroyed with a pointer to a
        // dead object.
        member_.knowledge = nullptr;
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&object_);
    }
    // Membership has two halves that must agree: the index by which the character finds its
    // coordinator, and its handle in that coordinator's member set. A test that skips this call
    // runs the module without a group.
    void JoinGroup() {
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        member_.coordinatorIndex = index;
        ASSERT_TRUE(MemberSet::Add(&coordinator_.members, member_.GetHandle()));
    }
    // Places a point on the shared object and refreshes the member's list for that kind, since a
    // point becomes visible to the search through the list.
    void PlacePoint(uint16_t id, int32_t kind) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
        InteractionPoints::PlaceOnObject(id, transform, static_cast<uint8_t>(kind), object_.id);
        RefreshInteractionList(&member_, kind);
    }
    // Returns the state's own answer: true to go on, false once it has ended.
    bool Tick() { return StateRunner::TickCurrent(&module_->runner); }
    // Activation asks for the state and the sync carries the change out, so the descriptor is
    // checked after both.
    void Start() {
        module_->Activate(&member_, 0, 0);
        StateRunner::Sync(&module_->runner);
        ASSERT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kUsePointState);
    }

    ScopedAssertThrow assertThrow_;
    // Time keeps whole seconds in the upper 32 bits, so this clock stands at 5000 s until a test
    // moves it.
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    Member member_;
    Knowing knowledge_;
    KnowledgeEntryBase record_;
    ActorCoordinator coordinator_;
    EngineObject object_{};
    Module* module_ = nullptr;
};

TEST_F(Module37Test, WithoutAGroupItNeitherActivatesNorKeepsRunningAndItsEndDropsNothing) {
    uint64_t value = 9;
    EXPECT_FALSE(module_->CanActivate(&member_, &value));
    EXPECT_FALSE(module_->Update(&member_));
    module_->End(&member_);
    EXPECT_EQ(member_.modeCode, 2);
}

TEST_F(Module37Test, TheRoleIsTakenOnEveryKeepRunningTestAndDroppedOnlyByTheEnd) {
    JoinGroup();
    // Outside state A this check has to pass, so it is switched on to leave the role as the
    // deciding condition.
    member_.engineCheckA = 1;
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(&member_, &value)) << "never held: the role delay has long passed";
    Start();
    EXPECT_TRUE(module_->Update(&member_));
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &member_, Module::kRole));
    // Taking the role away by hand shows that Update claims it again rather than merely checking
    // it.
    ActorCoordinator::DropRole(&coordinator_, &member_, Module::kRole);
    EXPECT_TRUE(module_->Update(&member_));
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &member_, Module::kRole)) << "taken again";
    module_->OnSwitchRequest(&member_, "", "");
    EXPECT_FALSE(module_->Update(&member_));
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &member_, Module::kRole)) << "a stop keeps it";
    module_->End(&member_);
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &member_, Module::kRole));

    // Holding the role, it activates only once it has held it for the settings' 30 s.
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &member_, Module::kRole, 0));
    // One step of the fraction short of 30 s is still refused. The next line adds that step, and
    // exactly 30 s is enough, so the limit is inclusive.
    clock_.now += (GameTime{30} << 32) - 1;
    EXPECT_FALSE(module_->CanActivate(&member_, &value));
    clock_.now += 1;
    EXPECT_TRUE(module_->CanActivate(&member_, &value));
    member_.engineCheckA = 0;
    EXPECT_FALSE(module_->CanActivate(&member_, &value)) << "out of state A the engine's check must pass";
    member_.inStateA = true;
    EXPECT_TRUE(module_->CanActivate(&member_, &value)) << "in state A, never out of it: long engaged";

    // A stop request does not outlive the next activation.
    module_->OnSwitchRequest(&member_, "", "");
    // No End lies between the request and this start, so it is activation itself that clears the
    // request.
    Start();
    EXPECT_TRUE(module_->Update(&member_));
}

TEST_F(Module37Test, AnotherMemberKnowingTheSameSubjectHoldsItBackUnlessThatOneIsReady) {
    JoinGroup();
    member_.engineCheckA = 1;
    Member other;
    other.idle = false;
    Knowing known;
    // Both characters point at the same record, which is what makes them count as knowing one
    // subject.
    known.primary = &record_;
    other.knowledge = &known;
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, other.GetHandle()));
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&member_, &value)) << "two know of it and the other is busy";
    other.idle = true;
    EXPECT_TRUE(module_->CanActivate(&member_, &value)) << "a ready member knows of it";
    other.idle = false;
    known.primary = nullptr;
    EXPECT_TRUE(module_->CanActivate(&member_, &value)) << "a member knowing nothing is not counted";
    // known is destroyed before other, so the pointer is dropped while both still exist.
    other.knowledge = nullptr;
}

TEST_F(Module37Test, OnlyARoleCandidateWhomTheRoleHasRoomForActivates) {
    JoinGroup();
    member_.engineCheckA = 1;
    uint64_t value = 0;
    member_.candidate = false;
    EXPECT_FALSE(module_->CanActivate(&member_, &value));
    member_.candidate = true;
    Character other;
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, other.GetHandle()));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &other, Module::kRole, 0));
    EXPECT_FALSE(module_->CanActivate(&member_, &value)) << "another member holds the role";
    // With one holder the role was full. Raising the limit to two leaves a free place without the
    // other member giving its own up.
    ActorCoordinator::SetRoleLimit(&coordinator_, Module::kRole, 2);
    EXPECT_TRUE(module_->CanActivate(&member_, &value)) << "the role takes two";
    ActorCoordinator::DropRole(&coordinator_, &other, Module::kRole);
}

// Follows one search through both outcomes. The first miss costs a tick and switches the kind, and
// the second miss ends the state and stamps the hold-off.
TEST_F(Module37Test, ThePointSearchGoesFromItsKindTo52AndThenHoldsPointsOff) {
    JoinGroup();
    Start();
    // An empty list of the idle kind: the next search takes kind 52.
    EXPECT_TRUE(Tick());
    auto* state = module_->runner.GetCurrent();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(member_.pointHoldOffStamp, kNeverTime);
    // Kind 52 has nothing either: points are held off for exactly 600 s and the state ends.
    EXPECT_FALSE(Tick());
    // The literal is 0x258 in the upper 32 bits, which is 600 s. With the clock at 5000 s the
    // stamp becomes 5600 s.
    EXPECT_EQ(member_.pointHoldOffStamp, clock_.now + GameTime{0x25800000000});
    EXPECT_EQ(member_.modeCode, 2);

    // A point of kind 52 after the first miss: the walk starts there.
    member_.pointHoldOffStamp = kNeverTime;
    Start();
    EXPECT_TRUE(Tick());
    PlacePoint(7, Module::kRetryPointKind);
    EXPECT_TRUE(Tick());
    const TaskNode* walk = TaskControllerBase::GetCurrentState(member_.taskController);
    ASSERT_NE(walk, nullptr);
    // The type test has to come before the static cast below, which checks nothing itself.
    ASSERT_TRUE(TaskNode::IsOfType(walk, Task69B1::StaticType()));
    const auto* move = static_cast<const Task69B1*>(walk);
    EXPECT_EQ(move->params.controllerRequest.type, Module::kPointController);
    EXPECT_EQ(move->params.destinationObject, object_.id);
    EXPECT_EQ(member_.interaction.pointId, 7);
    EXPECT_TRUE(Tick()) << "the walk runs";
    // The walk vanished while the state waits on it: read as failed.
    TaskControllerBase::CancelCurrent(member_.taskController);
    EXPECT_FALSE(Tick());
    EXPECT_EQ(member_.pointHoldOffStamp, clock_.now + Module::kHoldOff);
}

TEST_F(Module37Test, AStaleListIsNoFailureAndABusyCharacterLooksForKind51) {
    JoinGroup();
    // A character that is not idle searches kind 51, so the idle-kind point placed next must not
    // attract it.
    member_.idle = false;
    PlacePoint(3, Module::kIdlePointKind);
    // Undoes the refresh from SetUp, which makes this list stale instead of empty.
    Character::ResetInteractionList(&member_, Module::kBusyPointKind);
    Start();
    EXPECT_TRUE(Tick()) << "the stale kind-51 list asks again";
    EXPECT_EQ(TaskControllerBase::GetCurrentState(member_.taskController), nullptr);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(member_.pointHoldOffStamp, kNeverTime) << "no retry counted for a stale list";
    // The list is now current and still empty, so the next tick counts a real miss.
    RefreshInteractionList(&member_, Module::kBusyPointKind);
    EXPECT_TRUE(Tick()) << "the empty kind-51 list: on to kind 52";
    EXPECT_FALSE(Tick());
}

}  // namespace

namespace {

TEST_F(Module37Test, AWalkThatEndsWellKeepsTheStateAndOneThatFailsHoldsPointsOff) {
    JoinGroup();
    // Both passes share one member, so the stamp is reset at the start of each pass and the state
    // and its task are cleared at the end.
    for (const bool success : {true, false}) {
        member_.pointHoldOffStamp = kNeverTime;
        PlacePoint(7, Module::kIdlePointKind);
        Start();
        EXPECT_TRUE(Tick());
        TaskNode* walk = TaskControllerBase::GetCurrentState(member_.taskController);
        ASSERT_NE(walk, nullptr);
        if (success)
            TaskNode::Complete(walk);
        else
            TaskNode::Finish(walk, 0);
        EXPECT_EQ(Tick(), success);
        // Success leaves the stamp untouched. Failure sets it to the present time plus the
        // hold-off.
        EXPECT_EQ(member_.pointHoldOffStamp, success ? kNeverTime : clock_.now + Module::kHoldOff);
        // After a successful walk the state is still running, so it is stopped before the next
        // pass activates the module again.
        StateRunner::Stop(&module_->runner);
        TaskControllerBase::CancelCurrent(member_.taskController);
    }
}

TEST_F(Module37Test, ActivationAppliesTheControllerSlotsAndTheEndGivesThemAndTheNavigationModeBack) {
    JoinGroup();
    ASSERT_NE(member_.controllerSlots, nullptr);
    member_.navAgentMode = 5;
    member_.armedState = 0;
    Start();
    EXPECT_TRUE(ControllerSlots::GetApplyFlag(member_.controllerSlots));
    EXPECT_EQ(member_.armedState, 1) << "activation arms the character";
    // Sets the flag directly to show that End clears it too, not just the next activation.
    module_->stopRequested = 1;
    module_->End(&member_);
    EXPECT_EQ(module_->stopRequested, 0) << "a later activation starts without the old request";
    EXPECT_FALSE(ControllerSlots::GetApplyFlag(member_.controllerSlots));
    EXPECT_EQ(member_.navAgentMode, Character::kDefaultNavAgentMode);
    EXPECT_EQ(member_.modeCode, 2);
    uint64_t value = 0;
    knowledge_.primary = nullptr;
    EXPECT_FALSE(module_->CanActivate(&member_, &value)) << "nothing known";
    knowledge_.primary = &record_;
}

}  // namespace
