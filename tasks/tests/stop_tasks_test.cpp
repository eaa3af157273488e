#include <gtest/gtest.h>

#include <tuple>

#include "character/class/action_driver.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "components/character_component2.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "tasks/controller_slots.h"
#include "tasks/task1d63.h"
#include "tasks/task_controller.h"
#include "tasks/taske1f4.h"

namespace {

// A character whose current target the test names.
class Holder : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    void* target = nullptr;
};

// The stop task completes at once on a character at rest, leaving its movement alone;
// otherwise it stops the movement and completes once the scripted stance and the target are
// gone.
TEST(StopTaskTest, ItCompletesOnceTheCharacterRestsAndStopsItOnlyWhenItDoesNot) {
    ScopedAssertThrow assertThrow;
    int32_t anchor = 0;
    const struct {
        const char* what;
        bool stance;
        bool target;
    } cases[] = {{"at rest", false, false},
                 {"in a scripted stance", true, false},
                 {"with a target", false, true},
                 {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Holder character;
        Entity::SetStateFlagE(&character, c.stance);
        character.target = c.target ? &anchor : nullptr;
        Locomotion::SetMoveState(&character, Locomotion::kMoving);
        ASSERT_TRUE(TaskControllerBase::Push(character.taskController, 1, Task1D63::kTypeId, nullptr, 0));
        const TaskNode* task = TaskControllerBase::GetCurrentState(character.taskController);
        const bool resting = !c.stance && !c.target;
        EXPECT_EQ(task == nullptr, resting) << "a resting character completes it in its start";
        EXPECT_EQ(Locomotion::GetMoveState(&character), resting ? Locomotion::kMoving : Locomotion::kIdle);
        if (resting) {
            EXPECT_EQ(Task1D63::StaticType()->lastStatus.load(), kTaskCompleted);
            continue;
        }
        Entity::SetStateFlagE(&character, false);
        TaskControllerBase::Update(character.taskController);
        EXPECT_EQ(TaskControllerBase::GetCurrentState(character.taskController) == nullptr, !c.target)
            << "a target still held keeps it running";
        character.target = nullptr;
        TaskControllerBase::Update(character.taskController);
        EXPECT_EQ(TaskControllerBase::GetCurrentState(character.taskController), nullptr);
        EXPECT_EQ(Task1D63::StaticType()->lastStatus.load(), kTaskCompleted);
        Locomotion::Forget(&character);
    }
}

constexpr GameTime kUnit = GameTime{1} << 32;

// A table whose action driver plays until the test stops it.
class DriverTable : public CharacterComponentTable {
public:
    ActionDriver* GetActionDriver() const override { return const_cast<ActionDriver*>(&driver); }
    ActionDriver driver;
};

// A character standing, one tick a clock unit.
// A character whose current target the test names.
class TargetingCharacter : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    void* target = nullptr;
};

class ReleaseTaskTest : public ::testing::Test {
public:
    void SetUp() override {
        clock_.now = 1000 * kUnit;
        clock_.elapsed = kUnit / 10;
        character_.clock = &clock_;
        TaskE1F4Params::Init(&params_);
        params_.targetPoint = Vec4{4.0f, 0.0f, 2.0f, 1.0f};
        params_.releaseMode = 3;
        TaskTypeRegistry::ResetCounts();
    }
    void TearDown() override {
        TaskControllerBase::Clear(character_.taskController);
        Entity::SetAnimationComponent(&character_, nullptr);
        AnimClips::Remove(clip_.key);
    }
    void Start() {
        ASSERT_TRUE(TaskControllerBase::Push(character_.taskController, 0, TaskE1F4::kTypeId, &params_,
                                             sizeof(params_)));
    }
    bool Running() const { return TaskControllerBase::GetCurrentState(character_.taskController) != nullptr; }
    // Ticks until the task ends; the number of ticks it took, or -1 past the limit.
    int32_t TicksToEnd(int32_t limit = 20) {
        for (int32_t tick = 1; tick <= limit; ++tick) {
            clock_.now += kUnit;
            TaskControllerBase::Update(character_.taskController);
            if (!Running()) return tick;
        }
        return -1;
    }
    // The character plays a one-second clip with its release event at 0.4 s, `at` through it.
    void PlayClip(float at) {
        clip_.key = 0xc11b;
        clip_.duration = 1.0f;
        clip_.events[0] = {TaskE1F4::kReleaseClipEvent, 0.4f};
        clip_.eventCount = 1;
        AnimClips::File(&clip_);
        state_.clipKey = clip_.key;
        state_.clipDuration = clip_.duration;
        state_.normalisedTime = at;
        animation_.graph.activeState = &state_;
        Entity::SetAnimationComponent(&character_, &animation_);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    TargetingCharacter character_;
    TaskE1F4Params params_;
    AnimClip clip_{};
    AnimState state_{};
    AnimationComponent animation_{};
};

// With nothing linked the release fails once the watch has lasted three units: the task ends
// with its result when the character is ready again, after stopping the character and giving
// slot 2 back. A character that is ready at once ends the watch before any release.
TEST_F(ReleaseTaskTest, WithNothingToReleaseItFinishesOnceTheWatchHasLastedThreeUnits) {
    character_.componentTable = CharacterComponentTable::Create();
    ActionStateObject ready;
    ready.ready = 0;
    character_.GetComponentTable()->actionState = &ready;
    Locomotion::SetMoveState(&character_, Locomotion::kMoving);
    Start();
    ASSERT_TRUE(Running());
    EXPECT_EQ(Locomotion::GetMoveState(&character_), Locomotion::kIdle) << "an unlinked character stops";
    EXPECT_EQ(character_.controllerSlots->bankA[2].type, TaskE1F4::kSlotController);
    // One tick to leave the play state, one to enter the watch, three units of watching, one
    // to enter the end state, which waits for the character.
    EXPECT_EQ(TicksToEnd(5), -1);
    EXPECT_EQ(TaskE1F4::StaticType()->ended.load(), 0u);
    ready.ready = 1;
    EXPECT_EQ(TicksToEnd(), 1);
    EXPECT_EQ(TaskE1F4::StaticType()->lastStatus.load(), kTaskFinished);
    EXPECT_EQ(TaskE1F4::StaticType()->lastResult.load(), TaskE1F4::kNothingReleased);
    EXPECT_EQ(character_.controllerSlots->bankA[2].type, kDefaultControllerType);
    EXPECT_EQ(character_.releaseStarted, 0);

    ready.ready = 0;
    Start();
    EXPECT_EQ(TicksToEnd(3), -1) << "the release is not looked for before three units";
    ready.ready = 1;
    EXPECT_EQ(TicksToEnd(), 1);
    EXPECT_EQ(TaskE1F4::StaticType()->lastStatus.load(), kTaskCompleted);
    character_.GetComponentTable()->actionState = nullptr;
}

// A linked character's driver plays the action; at the clip's release event the linked
// entity is released toward the point, and the task completes once the character is ready.
TEST_F(ReleaseTaskTest, TheReleaseWaitsForTheActionAndTheClipsEventAndThenCompletes) {
    auto* table = new DriverTable;  // the character owns it
    ASSERT_TRUE(ComponentTable::Init(table, CharacterComponentTable::kSlotCount));
    character_.componentTable = table;
    ActionStateObject ready;
    ready.ready = 0;
    table->actionState = &ready;
    Character linked;
    character_.linkedEntity = linked.GetHandle();
    PlayClip(0.2f);
    Locomotion::SetMoveState(&character_, Locomotion::kMoving);
    Start();
    ASSERT_TRUE(Running());
    EXPECT_EQ(TicksToEnd(4), -1);
    EXPECT_TRUE(ActionDriver::IsRunning(&table->driver)) << "the play state started the action";
    EXPECT_EQ(table->driver.startFlag, 1);
    ActionDriver::Stop(&table->driver);
    EXPECT_EQ(TicksToEnd(6), -1);
    EXPECT_EQ(character_.releaseStarted, 0) << "the clip has not reached its event";
    state_.normalisedTime = 0.35f;  // the frame's step carries it past 0.4
    EXPECT_EQ(TicksToEnd(1), -1);
    EXPECT_EQ(character_.releaseStarted, 1);
    EXPECT_EQ(character_.releasePoint, params_.targetPoint);
    EXPECT_EQ(character_.releaseMode, 3);
    EXPECT_EQ(TicksToEnd(3), -1) << "the character is not ready yet";
    ready.ready = 1;
    EXPECT_EQ(TicksToEnd(1), 1);
    EXPECT_EQ(TaskE1F4::StaticType()->lastStatus.load(), kTaskCompleted);
    table->actionState = nullptr;
}

// A character that is not ready, or whose link vetoes acting, has its driver's action reset
// at the start.
TEST_F(ReleaseTaskTest, AnUnreadyOrVetoedCharacterHasItsActionReset) {
    struct Gated : Character {
        bool IsReadyToAct() const override { return ready; }
        bool IsVetoedByLink() const override { return vetoed; }
        bool ready = true;
        bool vetoed = false;
    };
    for (const auto& [ready, vetoed, resets] :
         {std::tuple{true, false, 0u}, {false, false, 1u}, {true, true, 1u}}) {
        SCOPED_TRACE(testing::Message() << ready << vetoed);
        Gated character;
        character.clock = &clock_;
        character.ready = ready;
        character.vetoed = vetoed;
        auto* table = new DriverTable;  // the character owns it
        ASSERT_TRUE(ComponentTable::Init(table, CharacterComponentTable::kSlotCount));
        character.componentTable = table;
        ASSERT_TRUE(TaskControllerBase::Push(character.taskController, 0, TaskE1F4::kTypeId, &params_,
                                             sizeof(params_)));
        EXPECT_EQ(table->driver.resets, resets);
        TaskControllerBase::Clear(character.taskController);
    }
}

// A character that may not act holds every state.
TEST_F(ReleaseTaskTest, ABlockedCharacterHoldsTheTaskWhereItIs) {
    struct Blocked : Character {
        bool IsActionBlocked() const override { return blocked; }
        bool blocked = true;
    } blocked;
    blocked.clock = &clock_;
    ASSERT_TRUE(
        TaskControllerBase::Push(blocked.taskController, 0, TaskE1F4::kTypeId, &params_, sizeof(params_)));
    for (int32_t tick = 0; tick < 10; ++tick) {
        clock_.now += kUnit;
        TaskControllerBase::Update(blocked.taskController);
    }
    EXPECT_NE(TaskControllerBase::GetCurrentState(blocked.taskController), nullptr);
    blocked.blocked = false;
    // Still in the play state: one tick to leave it, one for the watch to see nothing plays.
    clock_.now += kUnit;
    TaskControllerBase::Update(blocked.taskController);
    EXPECT_NE(TaskControllerBase::GetCurrentState(blocked.taskController), nullptr);
    clock_.now += kUnit;
    TaskControllerBase::Update(blocked.taskController);
    EXPECT_EQ(TaskControllerBase::GetCurrentState(blocked.taskController), nullptr);
}

// A character with a current target acts through its link component: it is not stopped, its
// play holds the component on the linked object and waits while that plays, and the task's
// end starts the component afresh.
TEST_F(ReleaseTaskTest, ACharacterWithACurrentTargetActsThroughItsLinkComponent) {
    int32_t target = 0;
    character_.target = &target;
    character_.componentTable = CharacterComponentTable::Create();
    CharacterComponent2* link = CharacterComponent2::Create();
    ComponentTable::Set(character_.componentTable, 2, link);
    link->Start(&character_, 0);
    InteractiveEntity object;
    InteractiveEntity::Register(&object);
    link->linkedObjectId = ObjectId::Make(&object);
    Entity::SetAnimationComponent(&character_, &animation_);
    Locomotion::SetMoveState(&character_, Locomotion::kMoving);
    params_.option = 1;
    Start();
    const auto* node =
        static_cast<const TaskE1F4*>(TaskControllerBase::GetCurrentState(character_.taskController));
    EXPECT_EQ(node->flags, TaskE1F4::kLinked | TaskE1F4::kOption);
    EXPECT_EQ(Locomotion::GetMoveState(&character_), Locomotion::kMoving) << "a linked character walks on";
    EXPECT_EQ(TicksToEnd(5), -1);
    EXPECT_EQ(link->targetChannel.key, CharacterComponent2::kHoldState) << "the play holds the linked object";
    ASSERT_EQ(link->targetChannel.status, AnimRequest::kPlaying);
    AnimRequest::Stop(&link->targetChannel, &animation_);
    EXPECT_EQ(TicksToEnd(1), -1);  // on to the watch
    // The watch and the end wait while the component is busy; with nothing to release the end
    // finishes once it is idle.
    link->transitionChannel.status = AnimRequest::kPlaying;
    EXPECT_EQ(TicksToEnd(5), -1);
    link->transitionChannel.status = AnimRequest::kIdle;
    EXPECT_EQ(TicksToEnd(), 1);
    EXPECT_EQ(TaskE1F4::StaticType()->lastStatus.load(), kTaskFinished);
    EXPECT_EQ(TaskE1F4::StaticType()->lastResult.load(), TaskE1F4::kNothingReleased);

    Start();
    link->holdPending = 1;  // busy: the play waits
    EXPECT_EQ(TicksToEnd(3), -1);
    TaskControllerBase::Clear(character_.taskController);
    EXPECT_EQ(link->holdPending, 0) << "the end starts the component afresh";

    ComponentTable::Set(character_.componentTable, 2, nullptr);
    InteractiveEntity::Forget(&object);
    ObjectId::Forget(&object);
    character_.target = nullptr;
}

}  // namespace
