/*
 * Drives BehaviourModule35 directly, without a scheduler, to pin down when it may start and when
 * it ends. The fixture gives a character everything the start test asks for, so each case can take
 * away one condition and see CanActivate refuse. The run goes through Activate, a tick of the
 * module's state runner and then Update, which reports whether the module goes on. The tracker's
 * first target spec is the input throughout: it decides the start and fills the parameters of the
 * task that becomes current.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module35.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "knowledge/event_tracker.h"
#include "tasks/task12c1.h"
#include "tasks/task51fa.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule35;
using Spec = EventTracker::TargetSpec;

// A variant-D character with an event tracker, flagged and checked, on a manual clock.
class Module35Test : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        owner_.clock = &clock_;
        owner_.flags |= Module::kEligibleFlag;
        owner_.trajectoryClear = 1;
        owner_.eventTracker = &tracker_;
        // The task keeps running while the character has an object to equip.
        owner_.componentTable = CharacterComponentTable::Create();
        static_cast<CharacterComponentTable*>(owner_.componentTable)->equipObject = &equip_;
        module_ = static_cast<Module*>(BuildBehaviourModule(35));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, &owner_, 35));
    }
    // gtest runs this even after a failed assertion in SetUp, when module_ may still be null;
    // deleting null does nothing. The module goes first, while its owner is still whole. The
    // tracker pointer is cleared because tracker_ is declared after owner_ and so is destroyed
    // before it.
    void TearDown() override {
        delete module_;
        delete owner_.componentTable;
        owner_.componentTable = nullptr;
        owner_.eventTracker = nullptr;
    }
    Spec PointSpec(Vec4 point) {
        Spec spec;
        spec.pointMode = 1;
        spec.point = point;
        spec.bytes[1] = 1;
        return spec;
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(owner_.taskController); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{100} << 32, 0};
    CharacterVariantD owner_;
    // Serves both as the live entity a spec can name and as the character that is not a variant D.
    Character other_;
    EventTracker tracker_;
    EquipObject equip_;
    Module* module_ = nullptr;
};

TEST_F(Module35Test, OnlyASetFirstSpecWithItsSecondByteLetsTheModuleStart) {
    EntityHandle stale = other_.GetHandle();
    // Same slot but an id one higher, so the handle no longer matches the character in it.
    stale.id += 1;
    Spec unsetPoint = PointSpec(kNoPosition);
    unsetPoint.point.w = 7.0f;
    unsetPoint.entity = other_.GetHandle();
    Spec entityMode = PointSpec(kNoPosition);
    entityMode.pointMode = 0;
    entityMode.entity = other_.GetHandle();
    Spec staleEntity = entityMode;
    staleEntity.entity = stale;
    Spec noSecondByte = PointSpec(Vec4{1.0f, 0.0f, 2.0f, 1.0f});
    noSecondByte.bytes[1] = 0;
    // Changing y alone makes the point count as set.
    Spec movedInY = PointSpec(kNoPosition);
    movedInY.point.y = 0.0f;
    struct Case {
        const char* name;
        Spec first;
        bool starts;
    } cases[] = {
        {"a point", PointSpec(Vec4{1.0f, 0.0f, 2.0f, 1.0f}), true},
        {"the unset point, whatever its w or entity", unsetPoint, false},
        {"the unset point moved in y", movedInY, true},
        {"a live entity", entityMode, true},
        {"a slot that holds another id", staleEntity, false},
        {"byte 29 clear", noSecondByte, false},
    };
    uint64_t value = 0;
    ASSERT_NE(CharacterVariantD::CastAny(&owner_), nullptr);
    ASSERT_TRUE(Module::IsEligible(&owner_));
    for (const Case& c : cases) {
        tracker_.targetSpecs[EventTracker::kFirstSpec] = c.first;
        EXPECT_EQ(module_->CanActivate(&owner_, &value), c.starts) << c.name;
        Task51FAParams read;
        Task51FAParams::Init(&read);
        // A marker value: it must survive a read that finds the spec unset.
        read.itemKey = 0x51;
        // Reading ignores the second byte, which only CanActivate tests. With that byte clear, the
        // point (1, 0, 2) is still read although the module may not start; in the other cases both
        // answers agree.
        const bool set = c.first.bytes[1] == 0 || c.starts;
        EXPECT_EQ(Module::ReadFirstTargetSpec(&tracker_, &read), set) << c.name;
        if (!set) {
            EXPECT_EQ(read.itemKey, 0x51u) << c.name << ": an unset spec leaves the record";
        }
    }

    // Only the first spec is read: a set second one does not help.
    tracker_.targetSpecs[EventTracker::kFirstSpec] = unsetPoint;
    tracker_.targetSpecs[EventTracker::kSecondSpec] = PointSpec(Vec4{1.0f, 0.0f, 2.0f, 1.0f});
    EXPECT_FALSE(module_->CanActivate(&owner_, &value));

    // A set spec still needs the variant's check flag, bit 1 of the entity flags and a D.
    tracker_.targetSpecs[EventTracker::kFirstSpec] = PointSpec(Vec4{1.0f, 0.0f, 2.0f, 1.0f});
    owner_.trajectoryClear = 0;
    EXPECT_FALSE(module_->CanActivate(&owner_, &value));
    // Restored so that the next refusal can come only from the cleared flag.
    owner_.trajectoryClear = 1;
    owner_.flags &= static_cast<uint8_t>(~Module::kEligibleFlag);
    EXPECT_FALSE(module_->CanActivate(&owner_, &value));
    EXPECT_FALSE(Module::IsEligible(&owner_));
    other_.eventTracker = &tracker_;
    other_.flags |= Module::kEligibleFlag;
    EXPECT_FALSE(module_->CanActivate(&other_, &value)) << "not a variant D";
    other_.eventTracker = nullptr;
}

TEST_F(Module35Test, TheFirstSpecRunsAsATaskAndTheModuleEndsWhenItNoLongerRuns) {
    Spec spec = PointSpec(Vec4{1.0f, 0.0f, 2.0f, 1.0f});
    // This value must arrive as the task's itemKey, as the point's z of 2 must arrive in its
    // params.
    spec.values[0] = 0x1234;
    tracker_.targetSpecs[EventTracker::kFirstSpec] = spec;
    module_->Activate(&owner_, 0, 0);
    EXPECT_TRUE(module_->Update(&owner_)) << "going on before the state's first tick";
    TaskNode* task = Current();
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task, Task51FA::StaticType()));
    EXPECT_EQ(task->mode, 1);
    EXPECT_EQ(static_cast<Task51FA*>(task)->params.itemKey, 0x1234u);
    EXPECT_EQ(static_cast<Task51FA*>(task)->params.point.z, 2.0f);
    StateRunner::TickCurrent(&module_->runner);
    EXPECT_TRUE(module_->Update(&owner_));
    EXPECT_STREQ(module_->GetStateName(), "BehaviourModule35::RunTaskState");

    // Unscoped, so a failure message prints the ending as its number, 0 to 3.
    enum Ending { kFinished, kCompleted, kOtherTask, kNoTask };
    for (const Ending ending : {kFinished, kCompleted, kOtherTask, kNoTask}) {
        module_->Activate(&owner_, 0, 0);
        TaskNode* current = Current();
        // From the second round on, the previous round left no current task, so this shows that
        // Activate alone starts one, before any tick.
        ASSERT_NE(current, nullptr);
        if (ending == kFinished) TaskNode::Finish(current, 1);
        if (ending == kCompleted) TaskNode::Complete(current);
        if (ending == kOtherTask) {
            Task12C1Params other;
            Task12C1Params::Init(&other);
            // The module's own task is no longer the current one, which ends the module just as a
            // finished task does.
            ASSERT_TRUE(TaskControllerBase::Push(owner_.taskController, 1, Task12C1Params::kTypeId, &other,
                                                 sizeof other));
        }
        if (ending == kNoTask) TaskControllerBase::CancelCurrent(owner_.taskController);
        // The tick is what notices the ending; Update only reports it afterwards.
        StateRunner::TickCurrent(&module_->runner);
        EXPECT_FALSE(module_->Update(&owner_)) << ending << ": the first tick ends it";
        // Leaving the state also cancels the Task12C1 pushed above, though the module did not
        // start it, and the next round begins with nothing current.
        BehaviourModule::StopRunner(module_);
        EXPECT_EQ(Current(), nullptr) << "leaving the state cancels what is current";
    }
}

}  // namespace
