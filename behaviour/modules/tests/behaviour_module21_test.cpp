/*
 * Takes BehaviourModule21 through its life in a group of two: taking the role, walking to a free
 * point, watching the other member and ending. The fixture joins both characters to one
 * coordinator, files the point kind and initialises the module on the first; tests then call
 * Activate, step with Frame and finish with End. Nothing advances by itself: a point appears when
 * PlacePoint is called, time passes when clock_ is changed, and a walk finishes when the test
 * completes its task.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module21.h"
#include "character/class/character.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "navigation/timed_status.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace {

using Module = BehaviourModule21;

// A group of two on a manual clock: the first carries the module, the second has an active
// timed status; point kind 73 is filed and empty.
class Module21Test : public ::testing::Test {
protected:
    void SetUp() override {
        for (Character* c : {&self_, &other_}) c->clock = &clock_;
        TimedStatus::Init(&status_);
        status_.current.stamp = clock_.now;  // a report adopted now
        other_.timedStatus = &status_;
        other_.transform.position = Vec4{0.0f, 0.0f, -10.0f, 1.0f};  // behind: watching it takes a turn
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        for (Character* c : {&self_, &other_}) {
            // Both characters get the same index as well as an entry in the member set; setting
            // the index alone to -1 is later enough to leave self_ without a group.
            c->coordinatorIndex = index;
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, c->GetHandle()));
        }
        // Points and kinds sit in shared tables that outlast one test, so they are emptied here
        // and again in TearDown. The kind is filed before self_'s list is refreshed for it.
        InteractionPoints::Reset();
        InteractionKindDef def;
        def.kind = Module::kPointKind;
        InteractionKindTable::File(GetInteractionKindTable(), def);
        RefreshInteractionList(&self_, Module::kPointKind);
        ObjectId::Make(&object_);
        module_ = static_cast<Module*>(BuildBehaviourModule(21));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, &self_, 21));
    }
    void TearDown() override {
        delete module_;
        // status_ is declared after other_ and so is destroyed first; clearing the pointer keeps
        // other_ from holding a dead one.
        other_.timedStatus = nullptr;
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&object_);
    }
    void PlacePoint(uint16_t id) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
        InteractionPoints::PlaceOnObject(id, transform, Module::kPointKind, object_.id);
        // The list made in SetUp dates from before this point, so it is refreshed after each
        // placement.
        RefreshInteractionList(&self_, Module::kPointKind);
    }
    // One frame: the state's tick, then the keep-running test.
    bool Frame() {
        // The tick comes first, so Update judges the state as the tick left it. The tick's own
        // result is dropped; a test that needs it calls TickCurrent directly.
        StateRunner::TickCurrent(&module_->runner);
        return module_->Update(&self_);
    }
    // The mark is set, and set to true.
    bool Marked() {
        // False covers both an absent key and a value whose first payload item is zero.
        TypedValue value;
        const uint64_t key = Module::kMarkProperty;
        return LockedKeyVector::TryGetValue(self_.GetNamedValues(), &key, &value) && value.payload[0] != 0;
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(self_.taskController); }

    ScopedAssertThrow assertThrow_;
    // The 1000 becomes a GameTime before the shift, because shifting a 32-bit int by 32 is
    // undefined.
    EntityClock clock_{0, GameTime{1000} << 32, 0};
    Character self_;
    Character other_;
    TimedStatus status_{};
    ActorCoordinator coordinator_;
    EngineObject object_{};
    // Owned by the fixture and deleted in TearDown, which runs even if an assertion stops SetUp
    // early; it is then still null, and deleting null does nothing.
    Module* module_ = nullptr;
};

TEST_F(Module21Test, ARefusedRoleStopsTheModuleWithoutMovingAndItsEndStillErasesTheMark) {
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &other_, Module::kRole, 0));
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "the other member holds the one role";
    // With a free point on offer, the missing move can only come from the refused role.
    PlacePoint(1);
    module_->Activate(&self_, 0, 0);
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Current(), nullptr) << "no move";
    EXPECT_FALSE(Marked());
    module_->End(&self_);
    EXPECT_FALSE(Marked());
    EXPECT_EQ(module_->stopRequested, 0);
}

TEST_F(Module21Test, TheRoleHolderWalksToAFreePointLookingAtTheActiveMemberThenWatchesIt) {
    uint64_t value = 0;
    ASSERT_TRUE(module_->CanActivate(&self_, &value));
    module_->Activate(&self_, 0, 0);
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &self_, Module::kRole));
    EXPECT_TRUE(Marked());
    EXPECT_TRUE(Frame()) << "no free point: it keeps trying";
    EXPECT_EQ(Current(), nullptr);

    EXPECT_TRUE(Frame());
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kGoToPointState) << "nothing was walked to";

    // Placed only after two frames without a point, so the same activation is seen to go from
    // waiting to walking.
    PlacePoint(1);
    EXPECT_TRUE(Frame());
    TaskNode* move = Current();
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(move, MoveToTask::StaticType()));
    EXPECT_EQ(static_cast<MoveToTask*>(move)->params.type, Module::kMoveType);
    EXPECT_EQ(static_cast<MoveToTask*>(move)->params.destination.position.x, 4.0f);
    EXPECT_EQ(static_cast<MoveToTask*>(move)->params.destinationObject, object_.id);
    EXPECT_EQ(self_.interaction.pointId, 1) << "the point is claimed";
    EXPECT_TRUE(Frame());
    EXPECT_EQ(self_.controllerSlots->bankA[1].type, Module::kLookController) << "looks at the active member";

    // The walk is completed by hand, as no movement is simulated; the next frame finds it done and
    // changes to the watch state.
    TaskNode::Complete(move);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kWatchState);
    TaskNode* watch = Current();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(watch, Task5E3E::StaticType()));
    EXPECT_EQ(static_cast<Task5E3E*>(watch)->params.target.Resolve(), &other_);
    EXPECT_TRUE(Frame());
    // The clock has stood still since SetUp, so this jump alone uses up the limit, landing one
    // time unit past it.
    clock_.now += SecondsToTime(Module::kWatchSeconds) + 1;
    EXPECT_FALSE(Frame()) << "the watch limit passed";

    // The end gives back everything gathered on the way: role, mark, claimed point and the running
    // task.
    module_->End(&self_);
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &self_, Module::kRole));
    EXPECT_FALSE(Marked());
    EXPECT_EQ(self_.interaction.pointId, InteractionRecord::kNoPoint);
    EXPECT_EQ(Current(), nullptr);
}

// Without a timed status, or busy, the other member is no active member.
TEST_F(Module21Test, WatchingWithoutAnActiveMemberHandsNoTaskAndEnds) {
    // Each pass breaks one condition only: first no timed status while not busy, then a timed
    // status while busy.
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy);
        other_.timedStatus = busy ? &status_ : nullptr;
        Character::SetBusy(&other_, busy);
        // Enters the state directly, without a walk before it; after Sync it is the runner's
        // current state.
        Module::EnterWatchState(module_);
        StateRunner::Sync(&module_->runner);
        ASSERT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kWatchState);
        EXPECT_EQ(Current(), nullptr);
        EXPECT_FALSE(StateRunner::TickCurrent(&module_->runner));
        // Stopping the runner lets the second pass enter the watch state afresh.
        BehaviourModule::StopRunner(module_);
    }
    Character::SetBusy(&other_, false);
}

// The second boolean override answers the same, and ignores the action lock.
TEST_F(Module21Test, WithoutAGroupOrAfterAStopItNeitherStartsNorGoesOn) {
    uint64_t value = 0;
    module_->Activate(&self_, 0, 0);
    EXPECT_TRUE(module_->PermitsAction());
    module_->OnSwitchRequest(&self_, "", "");
    EXPECT_FALSE(module_->CanActivate(&self_, &value));
    EXPECT_FALSE(module_->PermitsAction());
    EXPECT_FALSE(Frame());
    module_->End(&self_);
    EXPECT_TRUE(module_->CanActivate(&self_, &value)) << "the end clears the stop";
    // The stop is already cleared, so the lock is the one thing that separates the two answers
    // below.
    Entity::SetActionLocked(&self_, true);
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "locked";
    EXPECT_TRUE(module_->PermitsAction()) << "the lock is not its rule";
    // Locks are dropped before the group is taken away, so the refusals that follow come from the
    // missing group.
    Entity::ForgetActionLocks(&self_);
    self_.coordinatorIndex = -1;
    EXPECT_FALSE(module_->CanActivate(&self_, &value));
    EXPECT_FALSE(module_->PermitsAction());
    EXPECT_FALSE(Frame());
}

}  // namespace
