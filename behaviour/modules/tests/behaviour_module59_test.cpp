/*
 * Checks behaviour module 59, which turns the aim settings in a character's control block into a
 * Task718D on its task controller. The tests call Activate, Update and End directly, with no state
 * runner between. Update does the steady work: it keeps, replaces or cancels the task according to
 * the aim override, and leaves the controller alone while an item is held. Activate offers an aim
 * controller to a slot and may ask for facing, and a switch request makes the next Update end the
 * module.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module59.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "navigation/inventory.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/task12c1.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule59;

// A character whose held item, target and willingness to take a controller are set by the test.
// The pointers are borrowed and start null, meaning free hands and no target.
class Aimer : public Character {
public:
    InventoryItem* GetCurrentItem() const override { return item; }
    void* GetCurrentTarget() const override { return target; }
    // Refusal is forced, but acceptance isn't: with acceptsSlot true the ordinary rule of
    // Character still decides.
    bool CanUseControllerSlot(int32_t slot, const ControllerRequest& request) const override {
        return acceptsSlot ? Character::CanUseControllerSlot(slot, request) : false;
    }
    InventoryItem* item = nullptr;
    EngineObject* target = nullptr;
    bool acceptsSlot = true;
};

class Module59Test : public ::testing::Test {
protected:
    void SetUp() override {
        aimer_.clock = &clock_;
        aimer_.behaviourState = &state_;
        module_ = static_cast<Module*>(BuildBehaviourModule(59));
        ASSERT_NE(module_, nullptr);
        // The owner is set by hand because this fixture doesn't go through BehaviourModule::Init.
        module_->owner = &aimer_;
    }
    void TearDown() override {
        // The record is a fixture member declared after aimer_, so it is destroyed first; the
        // character must let go of it while both still exist.
        aimer_.behaviourState = nullptr;
        delete module_;
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(aimer_.taskController); }
    // Puts an unrelated task on the controller in mode 1, the mode in which the module hands its
    // own, so the two compete for the same place. A failed assert leaves only this helper, not the
    // calling test.
    void PushOther() {
        Task12C1Params other;
        Task12C1Params::Init(&other);
        ASSERT_TRUE(TaskControllerBase::Push(aimer_.taskController, 1, Task12C1Params::kTypeId, &other,
                                             sizeof other));
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{100} << 32, 0};
    Aimer aimer_;
    BehaviourStateRecord state_{};
    Module* module_ = nullptr;
};

// The position takes precedence: the first case has both a position and a live entity and still
// gets the position kind. With neither, a task is handed all the same, but its request is marked
// as having no parameters.
TEST_F(Module59Test, TheAimTargetDecidesTheTaskTargetKind) {
    struct Case {
        const char* name;
        bool atPosition;
        bool liveEntity;
        uint64_t kind;
        uint8_t valid;
    } cases[] = {
        {"aim transform", true, true, 0x91dad8e488ad7ddd, 1},
        {"live aim entity", false, true, 0x16a962aeb1c17010, 1},
        {"nothing to aim at", false, false, 0x2118ed24947fa80b, 0},
    };
    // Lives outside the loop so that its handle stays valid through all the cases.
    Aimer other;
    for (const Case& c : cases) {
        aimer_.control.aimOverride.overrideActive = 1;
        aimer_.control.aimAtPosition = c.atPosition ? 1 : 0;
        aimer_.control.aimPosition = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
        aimer_.control.aimEntity = c.liveEntity ? other.GetHandle() : EntityHandle{};
        module_->Activate(&aimer_, 0, 0);
        ASSERT_TRUE(module_->Update(&aimer_)) << c.name;
        TaskNode* task = Current();
        ASSERT_NE(task, nullptr) << c.name;
        ASSERT_TRUE(TaskNode::IsOfType(task, Task718D::StaticType())) << c.name;
        const Task718DParams& params = static_cast<Task718D*>(task)->params;
        EXPECT_EQ(params.action.request.type, c.kind) << c.name;
        EXPECT_EQ(params.action.request.hasParams, c.valid) << c.name;
        EXPECT_NE(params.action.flags & Task8888Params::kActAtOnce, 0) << c.name;
        EXPECT_EQ(params.actionMode, 2) << c.name;
        EXPECT_EQ(params.countLimit, -1) << c.name;
        EXPECT_EQ(task->mode, 1) << c.name << ": handed in mode 1";
        // Only the position case carries a Vec4 in the request's parameters, so only there are
        // they read as one, by a byte copy instead of a cast.
        if (c.atPosition) {
            Vec4 sent;
            std::memcpy(&sent, params.action.request.params, sizeof sent);
            EXPECT_EQ(sent.x, 3.0f);
            EXPECT_EQ(sent.z, 4.0f);
        }
        module_->End(&aimer_);
        EXPECT_EQ(Current(), nullptr) << "the end cancels what is left";
    }
}

TEST_F(Module59Test, ARunningAimTaskIsKeptAnEndedOneOrAnotherTaskReplacedAndAClearAimCancels) {
    aimer_.control.aimOverride.overrideActive = 1;
    module_->Activate(&aimer_, 0, 0);
    ASSERT_TRUE(module_->Update(&aimer_));
    TaskNode* first = Current();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(module_->Update(&aimer_));
    // Comparing addresses shows that Update didn't hand an equal task anew on each pass.
    EXPECT_EQ(Current(), first) << "still running: left alone";
    TaskNode::Complete(first);
    ASSERT_TRUE(module_->Update(&aimer_));
    ASSERT_NE(Current(), nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(Current(), Task718D::StaticType()));
    // The check asks whether the task has ended and not whether its address differs, since a new
    // node may be placed where the old one was.
    EXPECT_FALSE(TaskNode::HasEnded(Current())) << "an ended one gets a fresh task";
    PushOther();
    ASSERT_TRUE(module_->Update(&aimer_));
    EXPECT_TRUE(TaskNode::IsOfType(Current(), Task718D::StaticType())) << "another type is replaced";

    aimer_.control.aimOverride.overrideActive = 0;
    EXPECT_TRUE(module_->Update(&aimer_)) << "a clear aim keeps the module running";
    EXPECT_EQ(Current(), nullptr);
    // A second foreign task, pushed when the aim was already clear, shows that the cancelling
    // isn't tied to the moment the aim goes clear.
    PushOther();
    EXPECT_TRUE(module_->Update(&aimer_));
    EXPECT_EQ(Current(), nullptr) << "cancelled on every pass";
}

TEST_F(Module59Test, AHeldItemLeavesTheTaskAndTheSavedTransformFlagAlone) {
    InventoryItem item(7);
    aimer_.item = &item;
    Character::SaveTransform(&aimer_);
    // Without an item Update would cancel or replace this task, depending on the aim, so its
    // survival below is due to the item.
    PushOther();
    module_->Activate(&aimer_, 0, 0);
    EXPECT_TRUE(module_->Update(&aimer_));
    ASSERT_NE(Current(), nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(Current(), Task12C1::StaticType()));
    EXPECT_EQ(aimer_.statusFlags[Character::kSavedMarkByte] & Character::kAtSavedTransform, 0);

    // The character hasn't moved since SaveTransform, so letting go of the item is all it takes
    // for the next Update to set the mark. End then removes both the mark and the saved transform.
    aimer_.item = nullptr;
    EXPECT_TRUE(module_->Update(&aimer_));
    EXPECT_NE(aimer_.statusFlags[Character::kSavedMarkByte] & Character::kAtSavedTransform, 0)
        << "back at the saved transform";
    module_->End(&aimer_);
    EXPECT_FALSE(Character::IsTransformSaved(&aimer_));
    EXPECT_EQ(aimer_.statusFlags[Character::kSavedMarkByte] & Character::kAtSavedTransform, 0);

    // Away from the saved position the flag stays clear.
    Character::SaveTransform(&aimer_);
    // One unit along x is already too far to count as being at the saved position.
    aimer_.transform.position.x += 1.0f;
    EXPECT_FALSE(Module::MarkAtSavedTransform(&aimer_));
    EXPECT_EQ(aimer_.statusFlags[Character::kSavedMarkByte] & Character::kAtSavedTransform, 0);
}

TEST_F(Module59Test, ActivationOffersTheAimControllerAndFacesWithoutAFitTarget) {
    // This flag selects kFlaggedAimController for the slot; the character spared, further down and
    // without the flag, is given kAimController.
    aimer_.flags |= Module::kAimControllerFlag;
    module_->Activate(&aimer_, 0, 0);
    EXPECT_EQ(aimer_.controllerSlots->bankA[1].type, Module::kFlaggedAimController);
    EXPECT_NE(state_.flags & BehaviourStateRecord::kModuleRan, 0u);
    EXPECT_EQ(aimer_.faceRequest.kind, Character::FaceRequest::kDefault) << "no target";

    // A refused slot still gets the flag and, with a target of another kind, the facing.
    Aimer refusing;
    refusing.clock = &clock_;
    BehaviourStateRecord state{};
    refusing.behaviourState = &state;
    refusing.acceptsSlot = false;
    EngineObject target{};
    // 0x05 is bit 2 together with bit 0. Having bit 2 isn't enough to avoid the facing request, as
    // the extra bit 0 brings it back; 0x04 below avoids it.
    target.kind = 0x05;
    refusing.target = &target;
    module_->Activate(&refusing, 0, 0);
    EXPECT_EQ(refusing.controllerSlots->bankA[1].type, 0u);
    EXPECT_NE(state.flags & BehaviourStateRecord::kModuleRan, 0u);
    EXPECT_EQ(refusing.faceRequest.kind, Character::FaceRequest::kDefault);

    // A target of kind bit 2 alone spares the facing request.
    Aimer spared;
    spared.clock = &clock_;
    target.kind = 0x04;
    spared.target = &target;
    module_->Activate(&spared, 0, 0);
    EXPECT_EQ(spared.faceRequest.kind, Character::FaceRequest::kNone);
    EXPECT_EQ(spared.controllerSlots->bankA[1].type, Module::kAimController);
    // The local record is declared after the character that uses it and so is destroyed first; the
    // pointer is cleared before that happens.
    refusing.behaviourState = nullptr;
}

TEST_F(Module59Test, TheSwitchRequestStopsTheRunningTaskByMessageAndEndsTheModuleNext) {
    PushOther();
    module_->Activate(&aimer_, 0, 0);
    EXPECT_TRUE(module_->CanActivate(&aimer_, nullptr));
    module_->OnSwitchRequest(&aimer_, "", "");
    // The cast needs no type check, since only Update replaces a foreign task and none has run
    // yet. The request reaches the task as a flag and leaves it on the controller.
    auto* task = static_cast<Task12C1*>(Current());
    ASSERT_NE(task, nullptr);
    EXPECT_NE(task->flags & Task12C1::kStopRequested, 0);
    EXPECT_FALSE(module_->Update(&aimer_));
    module_->Activate(&aimer_, 0, 0);
    EXPECT_TRUE(module_->Update(&aimer_)) << "activation clears the stop";
}

}  // namespace
