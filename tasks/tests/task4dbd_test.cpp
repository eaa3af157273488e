/*
 * Drives Task4DBD on a character and a world object, checking where its walk leads, how it ends,
 * how it watches the slot-13 component and how its pointers follow moved memory. A test adjusts
 * params_, then Start pushes a Waiter, which copies the record and runs the task as its sub-task.
 * Tick moves the manual clock and updates the task directly, so an ended node stays under its
 * parent and can still be read. TearDown clears the controller first, so the chain ends while the
 * object and the character still exist.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "components/character_component13.h"
#include "engine/core/assert.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_targets.h"
#include "tasks/held_tasks.h"
#include "tasks/task4dbd.h"
#include "tasks/task_controller.h"

namespace {

// One clock unit is 2^32 steps of GameTime, so the fixture's start at 1000 units already needs
// more than 32 bits.
constexpr GameTime kUnit = GameTime{1} << 32;

// A parent that runs the task of its record as its sub-task, so a test can read the task's
// ending after it happened.
class Waiter : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0x7a53000000004dbd;
    // A null record leaves params as its own initialisation made it. Otherwise the node keeps a
    // copy, and later changes to the caller's record do not reach it.
    explicit Waiter(const Task4DBDParams* record) {
        TaskNode::Construct(this, kTypeId);
        if (record != nullptr) params = *record;
    }
    void OnStart() override {
        TaskNode::OnStart();
        // The sub-task is handed the node's own params, which live as long as the node does.
        TaskNode::PushSubTask(this, Task4DBD::kTypeId, &params);
    }
    Task4DBDParams params;
};
TaskTypeDescriptor g_waiter{};
// Initialising this constant registers the type ahead of the tests, since Push names a task by its
// type id alone. The descriptor is a global because the registry is given its address.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_waiter, "Waiter4DBD", Waiter::kTypeId,
                               CreateTaskNode<Waiter, Task4DBDParams>, sizeof(Waiter), sizeof(Task4DBDParams),
                               kTaskNodeTypeId);
    return true;
}();

// A character whose current target the test names.
class Follower : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    void* target = nullptr;
};

// A character at the origin and a world object 5 m ahead of it, on a manual clock.
class Task4DBDTest : public ::testing::Test {
public:
    void SetUp() override {
        clock_.now = 1000 * kUnit;
        character_.clock = &clock_;
        object_.kind = EngineObject::kWorldKind;
        object_.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
        // Make has to come before the id is copied into the record below, because it files the
        // object under the id the task later resolves.
        ObjectId::Make(&object_);
        Task4DBDParams::Init(&params_);
        params_.objectId = object_.id;
    }
    void TearDown() override {
        TaskControllerBase::Clear(character_.taskController);
        ObjectId::Forget(&object_);
    }
    Task4DBD* Start() {
        // The Waiter starts within Push, so its sub-task already exists on the next lines and may
        // even have ended, as it does when the object is missing. Null means the push failed or
        // the sub-task has another type, so callers check it before use.
        EXPECT_TRUE(TaskControllerBase::Push(character_.taskController, 1, Waiter::kTypeId, &params_,
                                             sizeof(params_)));
        TaskNode* parent = TaskControllerBase::GetCurrentState(character_.taskController);
        TaskNode* node = parent != nullptr ? parent->subTask : nullptr;
        return node != nullptr && TaskNode::IsOfType(node, Task4DBD::StaticType())
                   ? static_cast<Task4DBD*>(node)
                   : nullptr;
    }
    void Tick(TaskNode* task) {
        // Going through the node and not the controller keeps the parent from reacting to an
        // ending, so status and result stay readable afterwards.
        clock_.now += kUnit;
        task->Update();
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    // Declared after the clock, whose address it holds, and so destroyed before it.
    Follower character_;
    // Destroyed before the character, so the task whose follow target is bound to it must have
    // been ended in TearDown by then.
    EngineObject object_{};
    Task4DBDParams params_;
};

TEST_F(Task4DBDTest, TheWalkGoesToTheFollowTargetWithTheRecordsSettingsButTwoFixedOnes) {
    params_.settings.moveMode = 2;
    params_.settings.intSettingA = 7;
    params_.settings.intSettingB = 4;
    params_.settings.floatSettingC = 0.9f;
    params_.limitA = 3.5f;
    // This point lies sqrt(1 + 36) = sqrt(37) from the character at the origin, which tells it
    // apart from the object 5 m away.
    params_.targetLocation = LocationRef::At(Vec4{1.0f, 0.0f, 6.0f, 1.0f});
    Task4DBD* task = Start();
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->followTarget, nullptr);
    EXPECT_EQ(task->followTarget->setting.flag, 1) << "the default setting is in force";
    const MoveToTask* walk = task->MoveSubTask();
    ASSERT_NE(walk, nullptr);
    // The walk aims at the follow target and not at object_ itself, so the destination can shift
    // without a new walk.
    EXPECT_EQ(ObjectId::Resolve(walk->params.destinationObject), task->followTarget);
    EXPECT_EQ(walk->params.settings.moveMode, 2);
    EXPECT_EQ(walk->params.settings.intSettingB, 4);
    // The record asked for 7 and 0.9 here; the task puts its fixed 0 and 0.1 in their place.
    EXPECT_EQ(walk->params.settings.intSettingA, 0);
    EXPECT_FLOAT_EQ(walk->params.settings.floatSettingC, 0.1f);
    EXPECT_EQ(walk->params.limitA, 3.5f);
    // The follow target stands at its target location while it has one, else at the object.
    EXPECT_FLOAT_EQ(Task4DBD::GetFollowTargetDistance(task), std::sqrt(37.0f));
    // An empty location takes the override away, and the distance falls back to the object at z =
    // 5.
    Task4DBD::SetTargetLocation(task, LocationRef{});
    EXPECT_FLOAT_EQ(Task4DBD::GetFollowTargetDistance(task), 5.0f);
    const Vec4 origin = character_.transform.position;
    character_.transform.position = ObjectFollowTarget::GetPosition(task->followTarget);
    EXPECT_FLOAT_EQ(Task4DBD::GetFollowTargetDistance(task), 0.0f)
        << "measured from where the character stands";
    character_.transform.position = origin;
    object_.position = Vec4{0.0f, 0.0f, 8.0f, 1.0f};
    Tick(task);
    EXPECT_EQ(task->followTarget->position, object_.position) << "it goes along with the object";

    // Entering again while the walk runs hands the walk the new settings in place.
    task->move.settings.moveMode = 1;
    // Sync carries out the requested state change at once, so the checks need no tick in between.
    task->EnterFollowState();
    StateRunner::Sync(&task->runner);
    EXPECT_EQ(task->MoveSubTask(), walk) << "no second walk";
    EXPECT_EQ(walk->params.settings.moveMode, 1);
    task->SetIntSettingB(9);
    EXPECT_EQ(walk->params.settings.intSettingB, 9);

    // The end lets the object go: the follow target is no object of the world any more.
    const uint32_t id = task->followTarget->id;
    // The id was read beforehand because the task and its follow target may not be touched after
    // this call.
    TaskControllerBase::Clear(character_.taskController);
    EXPECT_EQ(ObjectId::Resolve(id), nullptr);
}

// How the task ends, by what the object and the locomotion say.
TEST_F(Task4DBDTest, ItEndsByTheObjectTheWalkAndTheLocomotion) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to these plain pointers, so the fixture comes in as an
        // argument. Its members are public for that reason: a test class cannot reach protected
        // ones through a pointer to the base fixture.
        void (*setUp)(Task4DBDTest*);
        void (*during)(Task4DBDTest*, Task4DBD*);
        uint32_t status;
        uint64_t result;
    };
    const auto nothing = [](Task4DBDTest*, Task4DBD*) {};
    const Case cases[] = {
        {"no object", [](Task4DBDTest* t) { t->params_.objectId = ObjectId::kNone; }, nothing, kTaskFinished,
         Task4DBD::kObjectGone},
        {"an object the world forgot", [](Task4DBDTest* t) { ObjectId::Forget(&t->object_); }, nothing,
         kTaskFinished, Task4DBD::kObjectGone},
        {"stopped, no longer its target", [](Task4DBDTest*) {},
         [](Task4DBDTest* t, Task4DBD*) { Locomotion::SetMoveState(&t->character_, Locomotion::kStopped); },
         kTaskCompleted, 0},
        {"stopped while it is the target", [](Task4DBDTest*) {},
         [](Task4DBDTest* t, Task4DBD* task) {
             // The current target travels as a void*, so the pointer is first cast to
             // EngineObject*; a different base could give a different address and the comparison
             // would fail.
             t->character_.target = static_cast<EngineObject*>(task->followTarget);
             Locomotion::SetMoveState(&t->character_, Locomotion::kStopped);
         },
         kTaskRunning, 0},
        {"still moving", [](Task4DBDTest*) {},
         [](Task4DBDTest* t, Task4DBD*) { Locomotion::SetMoveState(&t->character_, Locomotion::kMoving); },
         kTaskRunning, 0},
        {"the locomotion failed", [](Task4DBDTest*) {},
         [](Task4DBDTest* t, Task4DBD*) { Locomotion::SetMoveState(&t->character_, Locomotion::kFailed); },
         kTaskFinished, Task4DBD::kMoveEnded},
        {"the walk ended with a result", [](Task4DBDTest*) {},
         [](Task4DBDTest*, Task4DBD* task) { TaskNode::Finish(task->subTask, kMoveToFailed); }, kTaskFinished,
         Task4DBD::kMoveEnded},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.setUp(this);
        Task4DBD* task = Start();
        ASSERT_NE(task, nullptr);
        // The first two cases end inside Start, before there is a running walk to act on, so their
        // during step is skipped.
        if (TaskNode::GetStatus(task) == kTaskRunning) {
            k.during(this, task);
            Tick(task);
        }
        EXPECT_EQ(TaskNode::GetStatus(task), k.status);
        // The zero result in the running and completed rows is a filler and is not compared.
        if (k.status == kTaskFinished) {
            EXPECT_EQ(task->resultId, k.result);
        }
        TaskControllerBase::Clear(character_.taskController);
        character_.target = nullptr;
        // The locomotion state and the target belong to the character and outlive the task, so
        // they are reset by hand. SetUp then files the object again and restores the record for
        // the next case.
        Locomotion::SetMoveState(&character_, Locomotion::kIdle);
        SetUp();
    }
}

TEST_F(Task4DBDTest, WithoutAValidFollowTargetTheDistanceIsTheFixedOneAndNothingIsCurrent) {
    params_.objectId = ObjectId::kNone;
    Task4DBD* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(Task4DBD::GetFollowTargetDistance(task), Task4DBD::kNoTargetDistance);
    // The character has no current target here either, and having neither must not count as a
    // match.
    EXPECT_FALSE(Task4DBD::IsFollowTargetCurrent(task));
}

// The slot-13 item counts as gone only once it was seen; the end stops the component's use.
TEST_F(Task4DBDTest, TheItemIsGoneOnlyAfterItWasShownAndTheEndStopsTheUse) {
    character_.componentTable = CharacterComponentTable::Create();
    CharacterComponent13* component = CharacterComponent13::Create(&character_);
    ComponentTable::Set(character_.componentTable, 13, component);
    Task4DBD* task = Start();
    ASSERT_NE(task, nullptr);
    Tick(task);
    EXPECT_EQ(task->itemFlags, 0) << "never shown: not gone";
    InteractiveEntity object;
    component->requestObjectId = InteractiveEntity::Register(&object);
    CharacterComponent13::EnterEntering(component);
    StateRunner::Sync(&component->runner);
    Tick(task);
    // Comparing the whole field also proves that no gone flag was set along with the shown one.
    EXPECT_EQ(task->itemFlags, Task4DBD::kItemShown);
    EXPECT_FALSE(Task4DBD::ItemGone(task));
    CharacterComponent13::Cancel(component);
    Tick(task);
    EXPECT_TRUE(Task4DBD::ItemGone(task));

    // The component is put back to use so that its return to idle below can only come from the
    // task's end.
    CharacterComponent13::EnterEntering(component);
    StateRunner::Sync(&component->runner);
    TaskControllerBase::Clear(character_.taskController);
    EXPECT_EQ(CharacterComponent13::GetCurrentStateId(component), CharacterComponent13::kIdleId);
    // The object is a local, so it has to leave the registry before the test returns.
    InteractiveEntity::Forget(&object);
}

}  // namespace

namespace {

// Moved memory: the follow target the node holds, and the object the follow target is bound to,
// are followed to their new place when they lie in the moved range.
TEST_F(Task4DBDTest, RelocatingMovesTheFollowTargetAndItsBoundObjectWithTheirMemory) {
    Task4DBD* task = Start();
    ASSERT_NE(task, nullptr);
    ObjectFollowTarget* original = task->followTarget;
    alignas(ObjectFollowTarget) unsigned char copy[sizeof(ObjectFollowTarget)];
    std::memcpy(copy, original, sizeof(copy));
    const ptrdiff_t delta = reinterpret_cast<char*>(copy) - reinterpret_cast<char*>(original);
    // A pointer inside the given range moves by delta. Only addresses are compared; the byte copy
    // is never used as an object.
    task->Relocate(delta, original, original + 1);
    EXPECT_EQ(static_cast<void*>(task->followTarget), static_cast<void*>(copy));
    // The pointer must come back before the test ends, because the fixture ends the task through
    // it and copy is mere stack memory.
    task->Relocate(-delta, copy, copy + sizeof(copy));
    EXPECT_EQ(task->followTarget, original) << "and back";
    // With the same delta the pointer would land on copy again; it stays because the original lies
    // outside this range.
    task->Relocate(delta, copy, copy + sizeof(copy));
    EXPECT_EQ(task->followTarget, original) << "memory it does not lie in";

    EngineObject moved = object_;
    const ptrdiff_t objectDelta = reinterpret_cast<char*>(&moved) - reinterpret_cast<char*>(&object_);
    ObjectFollowTarget::Relocate(original, objectDelta, &object_, &object_ + 1);
    EXPECT_EQ(original->bound, &moved);
    // Moving the binding back keeps the follow target from pointing at a local after the test.
    ObjectFollowTarget::Relocate(original, -objectDelta, &moved, &moved + 1);
    EXPECT_EQ(original->bound, &object_);
}

}  // namespace

namespace {

// An object still filed under an id it no longer holds cannot be followed.
TEST_F(Task4DBDTest, AnObjectFiledUnderAnIdItNoLongerHoldsIsAnInvalidFollowTarget) {
    const uint32_t id = object_.id;
    // The record still carries the old id, which finds the object, so the task gets past
    // kObjectGone and ends with kTargetInvalid instead.
    object_.id = 0;
    Task4DBD* task = Start();
    object_.id = id;  // so that the fixture's end forgets it
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskFinished);
    EXPECT_EQ(task->resultId, Task4DBD::kTargetInvalid);
}

}  // namespace
