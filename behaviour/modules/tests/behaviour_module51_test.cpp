/*
 * Drives behaviour module 51 directly through its own entry points, with no behaviour controller
 * in between. A character is given a request, a clock and an equipment component by hand, the
 * module is built from the registry, and the tests call Activate before Update and End last.
 * Results are read from what the module leaves on the character, such as its current task, frame
 * flags, requested item and overrides. The player character and the named settings are global, so
 * the fixture sets them before a test and takes them back after it.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module51.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/table_parts.h"
#include "engine/core/assert.h"
#include "engine/players/play_mode.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "entities/base/component_base.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/event_tracker.h"
#include "tasks/controller_slots.h"
#include "tasks/task_controller.h"
#include "tasks/taskd828.h"

namespace {

using Module = BehaviourModule51;

constexpr uint64_t kSettingsId = 0x5151;

class Engager : public Character {
public:
    // The slot number is not looked at here: with the flag false a request is refused for
    // whichever slot it asks, and with it true the base class decides.
    bool CanUseControllerSlot(int32_t slot, const ControllerRequest& request) const override {
        return takesSlotOne && Character::CanUseControllerSlot(slot, request);
    }
    bool takesSlotOne = true;
};

// An engager on a manual clock whose request names a live target (equip mode 5: the item put
// away), with an equipment component.
class Module51Test : public ::testing::Test {
public:
    void SetUp() override {
        SetPlayMode(0);
        self_.clock = &clock_;
        self_.requestSlot = CreateRequestHolder<ActionRequestHolder>(self_.GetHandle());
        // The engage task follows the settings its id names, toward the request's target or,
        // for a tracked id, the distinguished character: here both are the target.
        NameRegistry::RegisterTyped(0, kSettingsId, FollowSettings::kType, &settings_);
        SetPlayerCharacter(&target_);
        target_.transform.position = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
        TypedPayloadA9a0::Construct(&payload_, target_.GetHandle(), kSettingsId, 5, 0, 0);
        RequestHolder::Assign(self_.requestSlot, &payload_);
        table_ = CharacterComponentTable::Create();
        table_->equipment = ComponentBase::Create<EquipmentComponent>(&self_);
        self_.componentTable = table_;
        module_ = static_cast<Module*>(BuildBehaviourModule(51));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, &self_, 51));
    }
    void TearDown() override {
        delete module_;
        TaskControllerBase::Clear(self_.taskController);
        // The tracker is declared after the character and so is destroyed before it; clearing the
        // pointer keeps the character from holding a dead tracker while it is torn down. The
        // global player and settings entries below would likewise outlive the fixture's members.
        self_.eventTracker = nullptr;
        SetPlayerCharacter(nullptr);
        NameRegistry::UnregisterNamed(0, kSettingsId);
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(self_.taskController); }

    ScopedAssertThrow assertThrow_;
    // Time is fixed point with whole seconds above bit 32, so this is 20000 s. It has to exceed
    // the longest quiet time tested: 20000 s less 3150 s leaves a stamp of 16850 s, still
    // positive.
    EntityClock clock_{0, GameTime{20000} << 32, 0};
    Engager self_;
    Character target_;
    TypedPayloadA9a0 payload_{};
    FollowSettings settings_;
    CharacterComponentTable* table_ = nullptr;
    EventTracker tracker_;
    Module* module_ = nullptr;
};

TEST_F(Module51Test, ItRunsOnlyWhileTheRequestNamesALiveTarget) {
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(&self_, &value));
    EXPECT_TRUE(module_->PermitsAction());
    // On the heap so that it can be deleted while the payload still holds its handle, which must
    // then stop resolving.
    auto* other = new Character;
    TypedPayloadA9a0::Construct(&payload_, other->GetHandle(), 0, 5, 0, 0);
    RequestHolder::Assign(self_.requestSlot, &payload_);
    EXPECT_TRUE(module_->CanActivate(&self_, &value));
    delete other;
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "a target that left the world";
    RequestHolder::Clear(self_.requestSlot);
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "no payload";
    TypedPayloadA9a0::Construct(&payload_, target_.GetHandle(), kSettingsId, 5, 0, 0);
    RequestHolder::Assign(self_.requestSlot, &payload_);

    module_->Activate(&self_, 0, 0);
    // Cleared by hand before the Update, since a mark left by an earlier call would satisfy the
    // check.
    self_.moduleFrameFlags = 0;
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_NE(self_.moduleFrameFlags & Character::kModuleFrameMark, 0);
    module_->OnSwitchRequest(&self_, "", "");
    self_.moduleFrameFlags = 0;
    EXPECT_FALSE(module_->Update(&self_));
    EXPECT_NE(self_.moduleFrameFlags & Character::kModuleFrameMark, 0) << "marked before the stop is seen";
    module_->Activate(&self_, 0, 0);
    EXPECT_TRUE(module_->Update(&self_)) << "activation clears the stop request";
}

TEST_F(Module51Test, ARunningEngageTaskTakesTheTrackedIdInPlaceAndAFinishedOneIsReplaced) {
    self_.eventTracker = &tracker_;
    module_->Activate(&self_, 0, 0);
    TaskNode* first = Current();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(first, TaskD828::StaticType()));
    EXPECT_STREQ(module_->GetStateName(), Module::kStateText) << "no session: id 0";

    // The id and the frame go together: a stored id belongs to the frame it was stored in, so both
    // are set to the present.
    tracker_.storedId = kSettingsId;
    tracker_.storedFrame = static_cast<int64_t>(GetFrameCounter());
    ASSERT_TRUE(module_->Update(&self_));
    EXPECT_EQ(Current(), first) << "updated in place";
    EXPECT_EQ(static_cast<TaskD828*>(first)->params.recordId, kSettingsId);
    EXPECT_STREQ(module_->GetStateName(), Module::kTrackedStateText);

    TaskNode::Finish(first, 0);
    ASSERT_TRUE(module_->Update(&self_));
    TaskNode* second = Current();
    ASSERT_NE(second, nullptr);
    // Mask 2 of the status is set on a finished task. The status is tested rather than the
    // address, as a new node may be given the memory of the old one.
    EXPECT_EQ(TaskNode::GetStatus(second) & 2, 0u) << "a new one runs";
    EXPECT_EQ(static_cast<TaskD828*>(second)->params.recordId, kSettingsId);
}

TEST_F(Module51Test, WithoutATrackerTheUpdateEquipsForTheRequest) {
    module_->Activate(&self_, 0, 0);
    self_.requestedItem = 7;
    ASSERT_TRUE(module_->Update(&self_));
    EXPECT_EQ(self_.requestedItem, 0);
}

TEST_F(Module51Test, TheEquipFlagNeedsStrictlyMoreThan3150sAnd720s) {
    self_.eventTracker = &tracker_;
    module_->Activate(&self_, 0, 0);
    const GameTime now = clock_.now;
    // Each gate is tried alone, with the other stamp at kNeverTime so that it cannot interfere.
    // With the clock at 20000 s, a tracker stamp of 16850 s is exactly 3150 s old and blocks the
    // equip; one unit earlier, 1/2^32 s, lets it through. The 720 s gate works the same way around
    // a stamp of 19280 s.
    const struct {
        const char* name;
        GameTime trackerStamp;
        GameTime itemStamp;
        bool equips;
    } cases[] = {
        {"both long past", kNeverTime, kNeverTime, true},
        {"tracker exactly 3150 s", now - Module::kTrackerQuiet, kNeverTime, false},
        {"tracker just over", now - Module::kTrackerQuiet - 1, kNeverTime, true},
        {"item exactly 720 s", kNeverTime, now - Module::kItemSettled, false},
        {"item just over", kNeverTime, now - Module::kItemSettled - 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tracker_.stampC = c.trackerStamp;
        self_.itemStamp = c.itemStamp;
        // Refilled for every case, because a case that equips leaves 0 behind.
        self_.requestedItem = 7;
        Module::UpdateEquipment(&self_);
        EXPECT_EQ(self_.requestedItem, c.equips ? 0 : 7);
    }
}

TEST_F(Module51Test, TheSetUpIsUndoneAtTheEndEvenWhenSlotOneRefusedTheController) {
    ASSERT_NE(self_.controllerSlots, nullptr);
    constexpr uint64_t kHeld = 0x2118ed24947fa80b;
    ControllerRequest held;
    held.type = kHeld;
    ControllerSlots::ActivateInBothBanks(self_.controllerSlots, 1, held, 1.0f);
    ASSERT_EQ(self_.controllerSlots->bankA[1].type, kHeld);
    // From here the module's controller request is turned down; the rest of the activation must go
    // on all the same, as the checks below show.
    self_.takesSlotOne = false;
    table_->equipment->resetPending = 1;
    Character::SetBusy(&self_, true);
    module_->Activate(&self_, 0, 0);
    EXPECT_EQ(self_.controllerSlots->bankA[1].type, kHeld) << "the refused request leaves slot 1 as it was";
    EXPECT_FALSE(self_.IsBusy()) << "the engagement ends the character's own busy state";
    EXPECT_EQ(table_->equipment->resets, 1u);
    EXPECT_NE(self_.pointHoldingFlags & Module::kPointHoldingBit, 0);
    EXPECT_NE(self_.engagementFlags & Module::kEngagingFlag, 0);
    EXPECT_EQ(self_.engineOverrides, Character::kOverrideA | Character::kOverrideB | Character::kOverrideC);
    EXPECT_EQ(self_.overrideLevels[0], 3);
    EXPECT_EQ(self_.overrideLevels[1], 3);
    EXPECT_EQ(self_.navAgentMode, 4);
    EXPECT_EQ(self_.targetRequest.priority, Module::kTargetPriority);
    ASSERT_NE(Current(), nullptr);

    module_->End(&self_);
    // End resets slot 1 without regard to whether the module's own controller got in, so the type
    // held from before the activation is gone too.
    EXPECT_NE(self_.controllerSlots->bankA[1].type, kHeld) << "slot 1 is reset";
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(self_.pointHoldingFlags & Module::kPointHoldingBit, 0);
    EXPECT_EQ(self_.engineOverrides, 0);
    EXPECT_EQ(self_.overrideLevels[0], 0);
    EXPECT_EQ(self_.overrideLevels[1], 0);
}

}  // namespace
