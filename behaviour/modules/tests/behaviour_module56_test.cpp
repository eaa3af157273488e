/*
 * Runs a behaviour module for one member of a two-character group whose use target is an entity
 * with a door-owned interactive part. The fixture joins characters, coordinator, part and door by
 * handle, then builds the module through the registry and binds it to self_. Tests change the
 * coordinator, door or component state and watch whether the module may start, keeps running or
 * stops. A run goes CanActivate, Activate and StateRunner::Sync, then frames of a state tick
 * followed by Update, and finally End, which gives the role back.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module56.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "entities/types/door/door_entity.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/task_controller.h"
#include "tasks/use_interactive_entity_task.h"

namespace {

using Module = BehaviourModule56;

// A door whose two use queries the test sets.
class TestDoor : public SwingDoorEntity {
public:
    bool IsAvailableForUse() const override { return available; }
    const UseBarrier* GetUseBarrier() const override { return &barrier; }
    bool available = false;
    UseBarrier barrier;
};

// A group of two on a manual clock; the group's use target is an entity whose interactive
// part (a use-in-place object) the door owns.
class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class Module56Test : public ::testing::Test {
protected:
    void SetUp() override {
        for (Character* c : {&self_, &other_}) {
            c->clock = &clock_;
            c->componentTable = CharacterComponentTable::Create();
        }
        self_.scriptId = 11;
        other_.scriptId = 12;
        target_.scriptId = 21;
        elsewhere_.scriptId = 22;
        TableOf(self_)->componentB = &engagement_;
        TableOf(self_)->componentD = &readiness_;
        // A negative index means the coordinator was not added. Characters keep just the index,
        // which is how they reach their group; -1 later stands for no group.
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        for (Character* c : {&self_, &other_}) {
            c->coordinatorIndex = index;
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, c->GetHandle()));
        }
        // The group names target_, the part names target_ as its host, and the part names door_ as
        // its owner. The use therefore leads from the group to part_ and from there to the door's
        // queries.
        part_.kind = EngineObject::kPairKind;
        part_.host = target_.GetHandle();
        part_.use.owner = door_.GetHandle();
        part_.hasUserEntry = 1;
        part_.userEntry.mode = 1;  // walks to the object first
        InteractiveEntity::Register(&part_);
        coordinator_.useTarget = target_.GetHandle();
        coordinator_.useUser = self_.GetHandle();
        module_ = static_cast<Module*>(BuildBehaviourModule(56));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, &self_, 56));
    }
    // Also runs when an ASSERT in SetUp fails, where module_ may still be null and deleting it
    // does nothing. The part and the coordinator have to leave their registries here, because both
    // are fixture members that die right after.
    void TearDown() override {
        delete module_;
        InteractiveEntity::Forget(&part_);
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    }
    static CharacterComponentTable* TableOf(Character& c) {
        return static_cast<CharacterComponentTable*>(c.componentTable);
    }
    // Returns false when the module refuses to start. Sync follows Activate so that the first
    // state has been entered, and any task handed out, before a test looks at Current().
    bool Start() {
        uint64_t value = 0;
        if (!module_->CanActivate(&self_, &value)) return false;
        module_->Activate(&self_, 0, 0);
        StateRunner::Sync(&module_->runner);
        return true;
    }
    // One frame: the state's tick, then the keep-running test.
    bool Frame() {
        // The tick's result is dropped: a state that ended shows in Update, which then returns
        // false.
        StateRunner::TickCurrent(&module_->runner);
        return module_->Update(&self_);
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(self_.taskController); }

    ScopedAssertThrow assertThrow_;
    // GameTime keeps 32 bits below the whole unit, so the clock starts at 1000 units and adding
    // GameTime{10} << 32 moves it by ten.
    EntityClock clock_{0, GameTime{1000} << 32, 0};
    Character self_;
    Character other_;
    WorldEntity target_;
    WorldEntity elsewhere_;
    TestDoor door_;
    InteractiveEntity part_;
    CharacterComponentB engagement_;
    CharacterComponentD readiness_;
    ActorCoordinator coordinator_;
    Module* module_ = nullptr;
};

TEST_F(Module56Test, TheRoleHolderUsesTheGroupsEntityUntilTheUseEndsWell) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &self_, Module::kRole));
    TaskNode* use = Current();
    ASSERT_EQ(module_->stopRequested, 0);
    ASSERT_NE(use, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(use, UseInteractiveEntityTask::StaticType()));
    const auto* params = &static_cast<UseInteractiveEntityTask*>(use)->params;
    EXPECT_EQ(InteractiveEntity::FromId(params->target), &part_);
    EXPECT_EQ(params->value, 0) << "no primary knowledge record";
    EXPECT_EQ(params->partner.Resolve(), &self_) << "a plain character names the group's user";

    EXPECT_TRUE(Frame());
    EXPECT_EQ(readiness_.engages, 1u) << "the state readies the character once";
    EXPECT_TRUE(Frame());
    EXPECT_EQ(readiness_.engages, 1u);

    // A good end takes two steps: the tick still returns true and only raises stopRequested, and
    // the Update after it returns false.
    TaskNode::Complete(use);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner)) << "a use ended well keeps the state running";
    EXPECT_EQ(module_->stopRequested, 1);
    EXPECT_FALSE(module_->Update(&self_)) << "the stop request ends the module at the next pass";

    // stopRequested must be back at 0 afterwards, since CanActivate refuses while it is set and
    // the module could not start again.
    module_->End(&self_);
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &self_, Module::kRole));
    EXPECT_FALSE(coordinator_.useTarget.IsSet());
    EXPECT_FALSE(coordinator_.useUser.IsSet());
    EXPECT_EQ(module_->stopRequested, 0);
}

TEST_F(Module56Test, AFailedUseEndsTheStateAtOnce) {
    ASSERT_TRUE(Start());
    // Unlike a completed use, a refused one ends the state in the tick itself. stopRequested stays
    // 0, so Update has to notice the end from the state runner.
    TaskNode::Finish(Current(), kUseRefused);
    EXPECT_FALSE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_EQ(module_->stopRequested, 0);
    EXPECT_FALSE(module_->Update(&self_)) << "the state is no longer idle";
}

TEST_F(Module56Test, TheUseRecordSaysWhetherTheCharacterHasAPrimaryRecord) {
    KnowledgeEntryBase record;
    Knowing knowing;
    knowing.primary = &record;
    self_.knowledge = &knowing;
    ASSERT_TRUE(Start());
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(static_cast<UseInteractiveEntityTask*>(Current())->params.value, 1);
    // knowing dies with this test body, before TearDown deletes the module, so self_ must let go
    // of it.
    self_.knowledge = nullptr;
}

TEST_F(Module56Test, WithoutAUseTargetTheStateAsksToStop) {
    coordinator_.useTarget.Clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(module_->stopRequested, 1);
    EXPECT_FALSE(module_->Update(&self_));
}

TEST_F(Module56Test, WhoMayHoldTheRole) {
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(&self_, &value)) << "the role is free";
    // The role is given up so that other_ can take it below. Each later condition is likewise
    // undone before the next, leaving every refusal with one cause.
    ActorCoordinator::DropRole(&coordinator_, &self_, Module::kRole);

    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &other_, Module::kRole, 1));
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "another member holds it";
    ActorCoordinator::DropRole(&coordinator_, &other_, Module::kRole);

    engagement_.engaged = 1;
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "busy with an engagement";
    engagement_.engaged = 0;

    module_->stopRequested = 1;
    EXPECT_FALSE(module_->CanActivate(&self_, &value));
    module_->stopRequested = 0;

    self_.coordinatorIndex = -1;
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "no group";
}

TEST_F(Module56Test, WhileAnotherHoldsTheRoleOnlyTheConfirmedUserMayGoOn) {
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &other_, Module::kRole, 1));
    uint64_t value = 0;
    // The last argument marks the member's target as confirmed. SetUp already made self_ the
    // group's user, so this case meets both conditions; the two after it break one each.
    ASSERT_TRUE(ActorCoordinator::SetMemberRoleTarget(&coordinator_, &self_, Module::kRole,
                                                      target_.GetHandle(), true));
    EXPECT_TRUE(module_->CanActivate(&self_, &value)) << "the group's user, confirmed";
    coordinator_.useUser = other_.GetHandle();
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "confirmed, but another member is the user";
    coordinator_.useUser = self_.GetHandle();
    ASSERT_TRUE(ActorCoordinator::SetMemberRoleTarget(&coordinator_, &self_, Module::kRole,
                                                      target_.GetHandle(), false));
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "the user, not confirmed";
}

TEST_F(Module56Test, AMovedRoleTargetClearsBothHandlesAndStops) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ActorCoordinator::SetMemberRoleTarget(&coordinator_, &self_, Module::kRole,
                                                      target_.GetHandle(), true));
    ASSERT_TRUE(ActorCoordinator::SetRoleTarget(&coordinator_, Module::kRole, target_.GetHandle()));
    // self_'s own target and the role's target are both target_, so the run goes on. Once the role
    // points at elsewhere_ the two differ, and the handles are cleared without a call to End.
    EXPECT_TRUE(Frame()) << "the role's target is the character's own";
    ASSERT_TRUE(ActorCoordinator::SetRoleTarget(&coordinator_, Module::kRole, elsewhere_.GetHandle()));
    EXPECT_FALSE(Frame());
    EXPECT_FALSE(coordinator_.useTarget.IsSet());
    EXPECT_FALSE(coordinator_.useUser.IsSet());
}

TEST_F(Module56Test, TheOwnersQueriesBarTheUse) {
    ASSERT_TRUE(Start());
    // With engaged at 1 the engage does nothing, so an available owner alone is no bar. With
    // engaged at 0 the same owner stops the module; a busy barrier does so even when the owner is
    // not available.
    door_.available = true;
    readiness_.engaged = 1;
    EXPECT_TRUE(module_->Update(&self_)) << "an engage that does nothing bars nothing";
    readiness_.engaged = 0;
    EXPECT_FALSE(module_->Update(&self_)) << "available owner and an engage that acted";
    door_.available = false;
    door_.barrier.busy = 1;
    EXPECT_FALSE(module_->Update(&self_)) << "the owner's barrier is busy";
}

TEST_F(Module56Test, AnOwnerThatIsNoDoorEndsTheState) {
    ASSERT_TRUE(Start());
    part_.use.owner = other_.GetHandle();
    EXPECT_FALSE(StateRunner::TickCurrent(&module_->runner));
}

TEST_F(Module56Test, EndLeavesTheHandlesOfAnotherHolder) {
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &other_, Module::kRole, 1));
    // self_ never took the role, so End has to leave the role and the handles alone; for a holder
    // it clears them, as the first test shows.
    module_->End(&self_);
    EXPECT_TRUE(coordinator_.useTarget.IsSet());
    EXPECT_TRUE(coordinator_.useUser.IsSet());
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &other_, Module::kRole));
}

}  // namespace

namespace {

// A variant-A member uses the entity for the role's target and keeps its own uses off for
// 1500 s from each update of the use.
TEST_F(Module56Test, AVariantAMemberNamesTheRolesTargetAndStampsItsUseCooldown) {
    CharacterVariantA member;
    member.clock = &clock_;
    member.componentTable = CharacterComponentTable::Create();
    member.coordinatorIndex = self_.coordinatorIndex;
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, member.GetHandle()));
    // useUser is still self_, so a partner of other_ can only come from the role's target.
    ASSERT_TRUE(ActorCoordinator::SetRoleTarget(&coordinator_, Module::kRole, other_.GetHandle()));
    Module* module = static_cast<Module*>(BuildBehaviourModule(56));
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(BehaviourModule::Init(module, &member, 56));
    uint64_t value = 0;
    ASSERT_TRUE(module->CanActivate(&member, &value));
    module->Activate(&member, 0, 0);
    StateRunner::Sync(&module->runner);
    TaskNode* use = TaskControllerBase::GetCurrentState(member.taskController);
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(static_cast<UseInteractiveEntityTask*>(use)->params.partner.Resolve(), &other_)
        << "the role's target, not the group's user";
    // Moving the clock after activation tells the two moments apart: the expected stamp counts
    // from 1010 units, not from the 1000 at which the use began.
    clock_.now += GameTime{10} << 32;
    EXPECT_TRUE(StateRunner::TickCurrent(&module->runner));
    EXPECT_EQ(member.useCooldownStamp, clock_.now + SecondsToTime(Module::kUseCooldownSeconds));
    module->End(&member);
    delete module;
}

}  // namespace
