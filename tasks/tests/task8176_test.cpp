/*
 * Checks a task that walks to a destination and breaks off for an object on the way. SetUp puts
 * the object at z = 3 on the path to z = 20 with an interaction point beside it; the tests push
 * Task8176, name the object in the character's active request, tick, and tell the phase from the
 * sub-task's type, MoveToTask for the walk and Task4DBD for the follow. An ended task leaves the
 * controller, so its outcome is read from the status and result kept on its type. Interaction
 * points, object ids and use counts live outside the fixture and have to be reset around each run.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/motion/motion_mode.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_targets.h"
#include "engine/world/pooled_records.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task4dbd.h"
#include "tasks/task8176.h"
#include "tasks/task_controller.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint16_t kPoint = 77;

// The character's object use: the walk looks for an interaction only while it is idle.
class ObjectUseStub : public ActivityComponent {
public:
    bool IsActive() const override { return busy; }
    bool busy = false;
};

// A character walking toward z = 20 with an object 3 m ahead that has an interaction point of
// the looked-for kind beside it.
class Task8176Test : public ::testing::Test {
public:
    // The members are public because the last test's lambdas reach them through a Task8176Test
    // pointer, which protected access would not allow. That test also calls SetUp again on the
    // same fixture, so each step here has to work a second time.
    void SetUp() override {
        clock_.now = 1000 * kUnit;
        character_.clock = &clock_;
        // On a repeated SetUp the table is already there and is kept; only the object use in its
        // slot is replaced.
        if (character_.componentTable == nullptr)
            character_.componentTable = CharacterComponentTable::Create();
        use_ = new ObjectUseStub;  // the table owns it
        ComponentTable::Set(character_.componentTable, CharacterComponentTable::kActivitySlot, use_);
        object_.kind = EngineObject::kWorldKind;
        object_.position = Vec4{0.0f, 0.0f, 3.0f, 1.0f};
        // The id has to exist before the point is placed, as the point is tied to the object by
        // it.
        ObjectId::Make(&object_);
        Transform beside;
        Transform::InitIdentity(&beside);
        // Same z as the object and 1 to the side, so the distance between them is 1.
        beside.position = Vec4{1.0f, 0.0f, 3.0f, 1.0f};
        InteractionPoints::PlaceOnObject(kPoint, beside, Task8176::kPointKind, object_.id);
        Task8176Params::Init(&params_);
        params_.move.destination = LocationRef::At(Vec4{0.0f, 0.0f, 20.0f, 1.0f});
        TaskTypeRegistry::ResetCounts();
        UsedObjects::Reset();
    }
    // The task goes first, while the object and its point still exist. Forget may meet an object
    // that a test has already forgotten.
    void TearDown() override {
        TaskControllerBase::Clear(character_.taskController);
        InteractionPoints::Reset();
        ObjectId::Forget(&object_);
    }
    // The walk is already the sub-task when this returns; no Tick is needed for it.
    Task8176* Start() {
        EXPECT_TRUE(TaskControllerBase::Push(character_.taskController, 0, Task8176::kTypeId, &params_,
                                             sizeof(params_)));
        TaskNode* node = TaskControllerBase::GetCurrentState(character_.taskController);
        return node != nullptr && TaskNode::IsOfType(node, Task8176::StaticType())
                   ? static_cast<Task8176*>(node)
                   : nullptr;
    }
    void Tick() {
        clock_.now += kUnit;
        TaskControllerBase::Update(character_.taskController);
    }
    // The character's active request names the object.
    void RequestObject(uint32_t id) {
        // The task holds this request only while it runs, so call this between Start and the
        // task's end. A failed ASSERT leaves just this helper, not the calling test.
        PooledRecord* request = Character::GetActiveRequest(&character_);
        ASSERT_NE(request, nullptr);
        request->objectId = static_cast<int32_t>(id);
    }
    // Kept per task type, not per node, so it can be read after the node has left the controller.
    static uint32_t LastStatus() { return Task8176::StaticType()->lastStatus.load(); }
    static uint64_t LastResult() { return Task8176::StaticType()->lastResult.load(); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Character character_;
    // Not owned here: once the slot is given something else, use_ must not be read until SetUp
    // renews it.
    ObjectUseStub* use_ = nullptr;
    EngineObject object_{};
    Task8176Params params_;
};

// The walk runs from the record; the task holds a request and motion mode 5 while it runs and
// completes with the walk, letting the request go.
TEST_F(Task8176Test, TheWalkRunsFromTheRecordAndItsCompletionCompletesTheTask) {
    Task8176* task = Start();
    ASSERT_NE(task, nullptr);
    const TaskNode* walk = task->subTask;
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(walk, MoveToTask::StaticType()));
    EXPECT_EQ(LocationRef::GetPosition(static_cast<const MoveToTask*>(walk)->params.destination).z, 20.0f);
    ASSERT_NE(Character::GetActiveRequest(&character_), nullptr);
    EXPECT_EQ(Character::GetActiveRequest(&character_)->value64, 1u) << "the start's request";
    EXPECT_EQ(Character::GetActiveRequest(&character_)->value32, 1u);
    EXPECT_EQ(Entity::GetMotionMode(&character_), Task8176::kMotionMode);
    Tick();
    EXPECT_EQ(task->subTask, walk) << "no request names an object: the walk goes on";
    // Only the walk is completed by hand; the next Tick has to carry that over to the task, after
    // which the task pointer is no longer used.
    TaskNode::Complete(task->subTask);
    Tick();
    EXPECT_EQ(TaskControllerBase::GetCurrentState(character_.taskController), nullptr);
    EXPECT_EQ(LastStatus(), kTaskCompleted);
    EXPECT_EQ(Character::GetActiveRequest(&character_), nullptr) << "the request is let go";
}

// Anything but a completed walk counts as failure. In the third case the new sub-task has the type
// of the task's own follow, but no interaction was begun, so it still means that the walk is lost.
TEST_F(Task8176Test, AWalkThatEndsWithAResultOrIsReplacedFailsTheTask) {
    const struct {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so the table needs no
        // std::function.
        void (*end)(Task8176*);
    } cases[] = {
        {"the walk finished with a result", [](Task8176* t) { TaskNode::Finish(t->subTask, 0x1234); }},
        {"the walk is gone", [](Task8176* t) { TaskNode::EndSubTask(t); }},
        {"another task replaced the walk",
         [](Task8176* t) {
             Task4DBDParams follow;
             Task4DBDParams::Init(&follow);
             TaskNode::PushSubTask(t, Task4DBD::kTypeId, &follow);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Task8176* task = Start();
        ASSERT_NE(task, nullptr);
        c.end(task);
        Tick();
        EXPECT_EQ(TaskControllerBase::GetCurrentState(character_.taskController), nullptr);
        EXPECT_EQ(LastStatus(), kTaskFinished);
        EXPECT_EQ(LastResult(), Task8176::kWalkFailed);
    }
}

// A request naming the object breaks off the walk for a follow of the object beside its
// interaction point; a completed follow notes the object as used, and the walk resumes either
// way.
TEST_F(Task8176Test, ARequestedObjectWithAPointBesideItInterruptsTheWalkUntilTheFollowEnds) {
    for (const uint32_t followEnd : {kTaskCompleted, kTaskFinished}) {
        SCOPED_TRACE(followEnd);
        // Without this the use counted in the completed pass would still be 1 in the second pass,
        // which expects 0.
        UsedObjects::Reset();
        Task8176* task = Start();
        ASSERT_NE(task, nullptr);
        RequestObject(object_.id);
        Tick();
        Tick();
        const TaskNode* sub = task->subTask;
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(TaskNode::IsOfType(sub, Task4DBD::StaticType()));
        const auto* follow = static_cast<const Task4DBD*>(sub);
        EXPECT_EQ(task->interactionObject, static_cast<int32_t>(object_.id));
        EXPECT_EQ(follow->params.objectId, object_.id);
        EXPECT_EQ(follow->params.settings.moveMode, 0);
        // The follow is given the walk's destination, z = 20, and not the object's own place at z
        // = 3.
        EXPECT_EQ(LocationRef::GetPosition(follow->params.targetLocation).z, 20.0f);
        EXPECT_EQ(character_.controllerSlots->bankA[2].type, Task8176::kInteractController);
        EXPECT_EQ(character_.controllerSlots->bankB[2].type, Task8176::kInteractController);

        // The request stops naming the object before the follow ends, so the resumed walk is not
        // offered the same object again.
        RequestObject(ObjectId::kNone);
        Tick();
        EXPECT_EQ(task->subTask, sub) << "the follow runs until it ends";
        if (followEnd == kTaskCompleted)
            TaskNode::Complete(task->subTask);
        else
            TaskNode::Finish(task->subTask, Task4DBD::kMoveEnded);
        Tick();
        Tick();
        ASSERT_NE(task->subTask, nullptr);
        EXPECT_TRUE(TaskNode::IsOfType(task->subTask, MoveToTask::StaticType())) << "the walk resumes";
        EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning);
        EXPECT_EQ(UsedObjects::TimesUsed(object_.id), followEnd == kTaskCompleted ? 1 : 0);
        // The task is still running here, unlike in the failure test, so it must be cleared before
        // the next pass pushes another.
        TaskControllerBase::Clear(character_.taskController);
    }
}

// A follow replaced by another task no longer holds the walk back.
TEST_F(Task8176Test, AnInteractionWhoseFollowWasReplacedResumesTheWalk) {
    Task8176* task = Start();
    ASSERT_NE(task, nullptr);
    RequestObject(object_.id);
    Tick();
    Tick();
    // Makes sure that the follow is in place; replacing the walk instead would fail the task, not
    // resume it.
    ASSERT_TRUE(task->subTask != nullptr && TaskNode::IsOfType(task->subTask, Task4DBD::StaticType()));
    RequestObject(ObjectId::kNone);
    Task3F2DParams other;
    Task3F2DParams::Init(&other);
    TaskNode::PushSubTask(task, Task3F2DParams::kTypeId, &other);
    Tick();
    Tick();
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, MoveToTask::StaticType()));
    // Being replaced is not completion, so no use is counted.
    EXPECT_EQ(UsedObjects::TimesUsed(object_.id), 0);
}

// No interaction without an idle object use, a resolvable object or a point of the kind close
// enough beside it.
TEST_F(Task8176Test, NothingInterruptsTheWalkWithoutAnIdleUseAnObjectAndAPointBesideIt) {
    // SetUp gives a state in which the object would interrupt the walk, and each case spoils one
    // condition of it.
    const struct {
        const char* what;
        void (*setUp)(Task8176Test*);
    } cases[] = {
        {"the object use is busy", [](Task8176Test* t) { t->use_->busy = true; }},
        {"the character has no object use",
         [](Task8176Test* t) {
             ComponentTable::Set(t->character_.componentTable, CharacterComponentTable::kActivitySlot,
                                 nullptr);
         }},
        {"the object is gone", [](Task8176Test* t) { ObjectId::Forget(&t->object_); }},
        {"the point is of another kind",
         [](Task8176Test* t) {
             Transform beside;
             Transform::InitIdentity(&beside);
             beside.position = Vec4{1.0f, 0.0f, 3.0f, 1.0f};
             // Placed under the same kPoint as in SetUp: the case relies on this taking the place
             // of the matching point, which would otherwise still be found.
             InteractionPoints::PlaceOnObject(kPoint, beside, Task8176::kPointKind + 1, t->object_.id);
         }},
        {"the point is too far from the object",
         [](Task8176Test* t) {
             Transform far;
             Transform::InitIdentity(&far);
             // Only x differs from the object's position, so the distance is kPointReach + 1, one
             // beyond the reach.
             far.position = Vec4{Task8176::kPointReach + 1.0f, 0.0f, 3.0f, 1.0f};
             InteractionPoints::PlaceOnObject(kPoint, far, Task8176::kPointKind, t->object_.id);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read before the case's own set-up, so the request names the original id even where the
        // object has been forgotten.
        const uint32_t id = object_.id;
        c.setUp(this);
        Task8176* task = Start();
        ASSERT_NE(task, nullptr);
        RequestObject(id);
        Tick();
        ASSERT_NE(task->subTask, nullptr);
        EXPECT_TRUE(TaskNode::IsOfType(task->subTask, MoveToTask::StaticType()));
        // -1 is the field's value while no object has been taken up.
        EXPECT_EQ(task->interactionObject, -1);
        // The object must be forgotten before it is blanked, and SetUp then gives it a new id,
        // point and idle object use. After the last case gtest's own TearDown undoes this final
        // SetUp.
        TearDown();
        object_ = EngineObject{};
        SetUp();
    }
}

}  // namespace
