/*
 * Drives the action, turning, steering, facing and watching tasks through the task controller and
 * checks their endings and what they leave behind. A scripted slot-4 component, a character with
 * settable answers and scripted locomotion decide what a task meets. A test pushes a parameter
 * record, moves the clock with Tick, then reads the node, the controller slots or the locomotion.
 * A task whose ending matters runs under a parent node, because its status must still be readable
 * afterwards. Locomotion, the point table and the name registry keep state outside the fixture, so
 * the tests and teardowns undo what they put there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "components/character_component0.h"
#include "components/slot_components.h"
#include "engine/actors/component_table.h"
#include "engine/actors/entity_actions.h"
#include "engine/core/assert.h"
#include "engine/data/named_records.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/locomotion.h"
#include "engine/points/point_table.h"
#include "engine/render/debug_draw.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/population.h"
#include "navigation/target_slots.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;

// A slot-4 component whose answers the test scripts; it counts its starts and cancels.
class ScriptedAction : public CharacterComponent4 {
public:
    // The first request goes into entry 0 and later ones into entry 1, so a retry can be compared
    // with the first try. The start is accepted once starts exceeds refusals: with refusals at 1,
    // the first call gives 1 > 1 and is refused, the second gives 2 > 1 and is accepted.
    bool Start(const Vec4&, int32_t, const ComponentActionRequest& request) override {
        requests[starts < 2 ? starts : 1] = request;
        ++starts;
        return starts > refusals;
    }
    bool IsActive() const override { return active; }
    bool IsRunning() const override { return running; }
    // Clears active but leaves running alone, so the two answers can be scripted apart.
    void Cancel() override {
        ++cancels;
        active = false;
    }
    int32_t refusals = 0;
    int32_t starts = 0;
    int32_t cancels = 0;
    // Active even before a start, so a task whose start is refused still finds something to
    // cancel.
    bool active = true;
    bool running = true;
    ComponentActionRequest requests[2];
};

// Runs the task its record names as its sub-task, so a test reads the sub-task's ending after it
// happened.
struct ParentParams {
    static constexpr uint64_t kTypeId = 0x7a85000000000001;
    uint64_t type = kTypeId;
    uint64_t childType = 0;
    // Raw bytes of the sub-task's record, filled by Run. The alignment suits records that hold
    // 16-byte aligned members, and Run checks the size when it is compiled.
    alignas(16) unsigned char child[1024] = {};
};
class Parent : public TaskNode {
public:
    // Copies the record, so the pusher's own may go away. Without a record childType stays 0 and
    // names no task.
    explicit Parent(const ParentParams* record) {
        TaskNode::Construct(this, ParentParams::kTypeId);
        if (record != nullptr) params = *record;
    }
    ~Parent() override { TaskNode::Destroy(this); }
    void OnStart() override {
        // The base start runs before the sub-task is pushed. Because the push happens within the
        // start, Run can read the sub-task as soon as its own push returns.
        TaskNode::OnStart();
        TaskNode::PushSubTask(this, params.childType, params.child);
    }
    ParentParams params;
};
TaskTypeDescriptor g_parent{};
// The bool exists for its initialiser, which registers the type before main runs the tests. It
// stands below g_parent because variables of one source file are initialised in order.
const bool kParentRegistered = [] {
    TaskTypeRegistry::Register(&g_parent, "ParentOfActions", ParentParams::kTypeId,
                               CreateTaskNode<Parent, ParentParams>, sizeof(Parent), sizeof(ParentParams),
                               kTaskNodeTypeId);
    return true;
}();

// Answers the character's virtual questions from plain fields, so a test changes a condition by
// assigning a field between ticks.
class TestCharacter : public Character {
public:
    bool TestBlockingState() const override { return blocking; }
    bool IsBusy() const override { return busy; }
    Vec4* GetViewDirection(Vec4* out) const override { return &(*out = view); }
    void* GetCurrentTarget() const override { return target; }
    // Refuses exactly one slot. The default of -1 matches no slot, so everything is admitted.
    bool CanUseControllerSlot(int32_t slot, const ControllerRequest&) const override {
        return slot != refusedSlot;
    }
    const Vec4* GetFacingOrigin(const Transform* world) const override {
        // The offset is added in world axes and does not turn with the character. The sum is kept
        // in a mutable member because the caller gets a pointer to it, and the next call
        // overwrites it.
        facingOrigin = world->position + facingOffset;
        return &facingOrigin;
    }
    int32_t refusedSlot = -1;
    Vec4 facingOffset{};
    mutable Vec4 facingOrigin{};
    void* target = nullptr;
    bool blocking = false;
    bool busy = false;
    Vec4 view{0, 0, 1, 0};
};

// The members are public because the table's lambdas reach them through an ActionTasksTest
// pointer, which protected access from a derived test class would not allow.
class ActionTasksTest : public ::testing::Test {
public:
    void SetUp() override {
        // The clock starts well above zero, so a time some hundred units back is still positive.
        clock.now = 10000 * kUnit;
        character.clock = &clock;
        character.componentTable = CharacterComponentTable::Create();
        action = new ScriptedAction;
        ComponentTable::Set(character.componentTable, 4, action);
    }
    void TearDown() override {
        // Tasks end first, while the character, its slots and its locomotion still exist for their
        // cleanup. Then the locomotion state kept under this character's address is dropped, so a
        // later character at the same address does not inherit it.
        TaskControllerBase::Clear(character.taskController);
        Locomotion::Forget(&character);
    }
    TaskNode* Current() const { return TaskControllerBase::GetCurrentState(character.taskController); }
    void Tick(GameTime advance = kUnit) {
        // The clock moves before the update, so the task already sees the new time. With the
        // default step, n ticks are n units.
        clock.now += advance;
        TaskControllerBase::Update(character.taskController);
    }
    // Pushes the task directly as the controller's own. Use Run instead when the node has to be
    // read after it ended.
    template <typename Params>
    bool Push(const Params& params) {
        return TaskControllerBase::Push(character.taskController, 1, Params::kTypeId, &params,
                                        sizeof(params));
    }
    // The task as the sub-task of a parent; the sub-task, or null when it was refused.
    template <typename Params>
    TaskNode* Run(const Params& params) {
        // A local record is enough: the Parent copies it when constructed and starts the sub-task
        // from that copy.
        ParentParams parent;
        parent.childType = Params::kTypeId;
        static_assert(sizeof(Params) <= sizeof(parent.child));
        // A bytewise copy, so it suits records that are trivially copyable and own nothing.
        std::memcpy(parent.child, &params, sizeof(params));
        if (!Push(parent)) return nullptr;
        // This can be null even after an accepted push, when the parent runs but its sub-task was
        // refused. Callers check the result before using it.
        return Current() != nullptr ? Current()->subTask : nullptr;
    }
    // Reads bank A, which is enough for slots filled through ActivateInBothBanks.
    uint64_t SlotType(int32_t slot) const { return character.controllerSlots->bankA[slot].type; }

    ScopedAssertThrow assertThrow_;
    // Declared before the character, which points to it. Members are destroyed in reverse order,
    // so the clock outlives the character.
    EntityClock clock{};
    TestCharacter character;
    ScriptedAction* action = nullptr;
};

// Each task's endings on scripted locomotion and components, as one table.
TEST_F(ActionTasksTest, TaskResultsFollowTheirRules) {
    // One row runs setUp, then push, then at most the given number of ticks. The two functions are
    // plain pointers, so their lambdas capture nothing and receive the fixture instead. Zero ticks
    // means that the task must have ended during its own start.
    struct Case {
        const char* what;
        void (*setUp)(ActionTasksTest*);
        TaskNode* (*push)(ActionTasksTest*);
        int32_t ticks;
        uint32_t status;
        uint64_t result;
    };
    const Case cases[] = {
        {"a turn of mode 2", [](ActionTasksTest*) {},
         [](ActionTasksTest* t) {
             Task5E3EParams p;
             // Init returns the record it was given, so the row changes just the field it is about
             // and keeps the defaults for the rest.
             Task5E3EParams::Init(&p)->mode = 2;
             return t->Run(p);
         },
         0, kTaskFinished, kTurnBadMode},
        {"a turn toward a gone entity", [](ActionTasksTest*) {},
         [](ActionTasksTest* t) {
             Task5E3EParams p;
             Task5E3EParams::Init(&p)->mode = Task5E3EParams::kTurnToEntity;
             return t->Run(p);
         },
         0, kTaskFinished, kTurnTargetGone},
        {"a turn straight ahead", [](ActionTasksTest*) {},
         [](ActionTasksTest* t) {
             Task5E3EParams p;
             // The character looks along +z and the point lies on that line, so there is nothing
             // to turn and the task completes within its start.
             Task5E3EParams::Init(&p)->point = Vec4{0, 0, 5, 0};
             return t->Run(p);
         },
         0, kTaskCompleted, 0},
        {"a turn over 300 units", [](ActionTasksTest* t) { Locomotion::SetTurning(&t->character, true); },
         [](ActionTasksTest* t) {
             Task5E3EParams p;
             // The scripted turning flag stays up, so the turn cannot end by itself. After 301
             // ticks of one unit the 300 units are exceeded, and the task counts that as
             // completed, not as failed.
             Task5E3EParams::Init(&p)->point = Vec4{5, 0, 0, 0};
             return t->Run(p);
         },
         301, kTaskCompleted, 0},
        {"steering that stays 1500 units", [](ActionTasksTest*) {},
         [](ActionTasksTest* t) {
             Task78BBParams p;
             // The character is not moved by the test, so the target stays out of reach and the
             // 1501st tick passes the 1500 units.
             Task78BBParams::Init(&p)->targetPosition = Vec4{3, 0, 3, 1};
             return t->Run(p);
         },
         1501, kTaskFinished, kSteerStuck},
        {"steering into a failed locomotion",
         [](ActionTasksTest* t) { Locomotion::SetBlocked(&t->character, true); },
         [](ActionTasksTest* t) {
             Task78BBParams p;
             Task78BBParams::Init(&p);
             TaskNode* node = t->Run(p);
             // Set after the push, so that the first update meets the failed state and not the
             // start.
             Locomotion::SetMoveState(&t->character, Locomotion::kFailed);
             return node;
         },
         1, kTaskFinished, kSteerFailed},
        {"an action without the component",
         [](ActionTasksTest* t) { ComponentTable::Set(t->character.componentTable, 4, nullptr); },
         [](ActionTasksTest* t) {
             TaskFC99Params p;
             return t->Run(*TaskFC99Params::Init(&p));
         },
         0, kTaskFinished, kActionNoComponent},
        {"an action while excluded", [](ActionTasksTest* t) { Population::SetExcluded(&t->character, true); },
         [](ActionTasksTest* t) {
             TaskFC99Params p;
             return t->Run(*TaskFC99Params::Init(&p));
         },
         0, kTaskFinished, kActionExcluded},
        {"an action in a blocking state", [](ActionTasksTest* t) { t->character.blocking = true; },
         [](ActionTasksTest* t) {
             TaskFC99Params p;
             return t->Run(*TaskFC99Params::Init(&p));
         },
         0, kTaskFinished, kActionBlocked},
        {"an action while busy", [](ActionTasksTest* t) { t->character.busy = true; },
         [](ActionTasksTest* t) {
             TaskFC99Params p;
             return t->Run(*TaskFC99Params::Init(&p));
         },
         0, kTaskFinished, kActionBusy},
        {"an action that ends", [](ActionTasksTest*) {},
         [](ActionTasksTest* t) {
             TaskFC99Params p;
             TaskNode* node = t->Run(*TaskFC99Params::Init(&p));
             // Cleared after the push, because the action has to start before it can end. The next
             // update sees it stopped and completes the task.
             t->action->running = false;
             return node;
         },
         1, kTaskCompleted, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The conditions must be in place before the push, since several rows are decided during
        // the task's start.
        c.setUp(this);
        TaskNode* node = c.push(this);
        ASSERT_NE(node, nullptr);
        // The count is an upper limit: the loop stops as soon as the task has ended.
        for (int32_t i = 0; i < c.ticks && !TaskNode::HasEnded(node); ++i) Tick();
        EXPECT_EQ(TaskNode::GetStatus(node), c.status);
        // A completed task has no result to compare, and the zero in those rows merely fills the
        // column.
        if (c.status == kTaskFinished) {
            EXPECT_EQ(node->resultId, c.result);
        }
        // Clearing comes before the reset, so the old task does not run its cleanup against the
        // next row's conditions. The node pointer must not be used after this.
        TaskControllerBase::Clear(character.taskController);
        // Back to the fixture's state.
        Population::SetExcluded(&character, false);
        // Drops the scripted blocked, turning and failed states together.
        Locomotion::Forget(&character);
        character.blocking = false;
        character.busy = false;
        // A fresh component brings back zero counters and the default answers. One row also
        // emptied slot 4, so the component has to be put back as well.
        action = new ScriptedAction;
        ComponentTable::Set(character.componentTable, 4, action);
    }
}

// A direction straight behind turns by nothing: the facing point lies straight ahead.
TEST_F(ActionTasksTest, FacingStraightBehindPushesATurnTowardAPointStraightAhead) {
    // Away from the origin on purpose: the expected point (0, 0, 1) holds in the character's
    // frame, while in world space one unit ahead would be (2, 0, 3).
    character.transform.position = {2, 0, 2, 1};
    Task3382Params params;
    Task3382Params::Init(&params)->urgentDirection = Vec4{0, 0, -1, 0};
    ASSERT_TRUE(Push(params));
    auto* node = static_cast<Task3382*>(Current());
    EXPECT_EQ(SlotType(2), kFaceController);
    EXPECT_EQ(character.targetRequest.flags & 0x01, 0x01);
    Locomotion::SetBlocked(&character, true);  // the movement has stopped: the turn goes on
    // Set before the tick, so that the turn pushed during it is still running when the test looks
    // at the sub-task.
    Locomotion::SetTurning(&character, true);
    Tick();
    ASSERT_NE(node->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(node->subTask, Task5E3E::StaticType()));
    const Vec4 point = static_cast<Task5E3E*>(node->subTask)->params.point;
    EXPECT_NEAR(point.x, 0.0f, 1e-5f);
    EXPECT_NEAR(point.z, 1.0f, 1e-5f) << "one unit ahead, in the character's frame";
    // The turn ends: the node waits and never ends by itself.
    Locomotion::SetTurning(&character, false);
    Tick();
    Tick();
    EXPECT_EQ(node->subTask, nullptr);
    EXPECT_EQ(Current(), node);
    TaskControllerBase::Clear(character.taskController);
    // Ending the task gives back both things it took: the controller in slot 2 and the flag in the
    // target request.
    EXPECT_EQ(SlotType(2), kDefaultControllerType);
    EXPECT_EQ(character.targetRequest.flags & 0x01, 0);
}

// Gives an empty string when no state is current, so a comparison fails with a readable message
// and nothing is dereferenced.
const char* StateName(const Task3382* node) {
    const StateDescriptor* descriptor = node->runner.GetCurrentDescriptor();
    return descriptor != nullptr ? descriptor->name : "";
}

// Toward the target request's output a quarter to the right (not explicit): the turn is the angle
// less the explicit threshold, measured from the character's facing origin; it waits while the
// movement goes on, and waits again once the turn ended.
TEST_F(ActionTasksTest, FacingTheTargetTurnsByTheAngleLessTheExplicitThreshold) {
    character.refusedSlot = 3;  // slot 2 is the task's, whatever slot 3 says
    // Puts the facing origin at (0, 0, -1), one unit behind the character, so the two possible
    // starting points give different angles.
    character.facingOffset = Vec4{0, 0, -1, 0};
    Task3382Params params;
    // With no delay between tries the waiting state may react on the next ticks.
    Task3382Params::Init(&params)->recheckDelay = 0;
    ASSERT_TRUE(Push(params));
    auto* node = static_cast<Task3382*>(Current());
    EXPECT_EQ(SlotType(2), kFaceController);
    EXPECT_STREQ(StateName(node), "Task3382::WaitState") << "the request has no target yet";
    // The request takes a target; from then on the waiting state tries each tick.
    character.targetRequest.kind = TargetKind::Entity;
    // Seen from the facing origin the target lies at (5, 0, 0), exactly 90 degrees to the right.
    // From the character itself it would be about 101 degrees, so the expected 75, which is 90
    // less the threshold of 15, also proves which origin was used.
    character.targetRequest.storedFirst = Vec4{5, 0, -1, 1};
    character.targetRequest.storedStatus = TargetOutput::kValid;
    Tick();
    Tick();
    EXPECT_STREQ(StateName(node), "Task3382::TurnState");
    EXPECT_EQ(node->subTask, nullptr) << "the movement has not stopped yet";
    // Blocked locomotion stands for a movement that has stopped, which is what the turning state
    // waited for.
    Locomotion::SetBlocked(&character, true);
    Locomotion::SetTurning(&character, true);  // the turn it pushes is under way
    Tick();
    ASSERT_NE(node->subTask, nullptr);
    // A quarter to the right of the origin, one unit behind the character: the point lies one
    // unit from the origin, 75 degrees to the right.
    const Vec4 point = static_cast<Task5E3E*>(node->subTask)->params.point;
    EXPECT_NEAR(point.x, std::sin(75.0f * 0.017453292f), 1e-4f);
    // The point is one unit from the facing origin but is given from the character, hence the -1:
    // cos 75 is about 0.259, which makes z about -0.741.
    EXPECT_NEAR(point.z, std::cos(75.0f * 0.017453292f) - 1.0f, 1e-4f);
    Locomotion::SetTurning(&character, false);
    Tick();
    Tick();
    Tick();
    EXPECT_EQ(node->subTask, nullptr);
    EXPECT_STREQ(StateName(node), "Task3382::WaitState") << "the turn left it within the threshold";
    TaskControllerBase::Clear(character.taskController);

    // No kind, an output with nothing or no look point, or a busy movement component: no turn.
    CharacterComponent0* motion = CharacterComponent0::Create(&character);
    ASSERT_NE(motion, nullptr);
    // From here on the character has a movement component whose status the rows script. Until now
    // the task ran without one set by the test.
    ComponentTable::Set(character.componentTable, 0, motion);
    struct Case {
        const char* what;
        TargetKind kind;
        int32_t status;
        int32_t motionStatus;
        bool turns;
    };
    const Case cases[] = {
        {"a target to face", TargetKind::Entity, TargetOutput::kValid, CharacterComponent0::kStatusIdle,
         true},
        {"no kind", TargetKind::Idle, TargetOutput::kValid, CharacterComponent0::kStatusIdle, false},
        {"nothing", TargetKind::Entity, TargetOutput::kNothing, CharacterComponent0::kStatusIdle, false},
        {"no look point", TargetKind::Entity, TargetOutput::kNoPoint, CharacterComponent0::kStatusIdle,
         false},
        {"reported", TargetKind::Entity, TargetOutput::kReported, CharacterComponent0::kStatusIdle, true},
        {"a move to take", TargetKind::Entity, TargetOutput::kValid, CharacterComponent0::kStatusPending,
         false},
        {"a move under way", TargetKind::Entity, TargetOutput::kValid, CharacterComponent0::kStatusRunning,
         false},
        {"a move ended", TargetKind::Entity, TargetOutput::kValid, CharacterComponent0::kStatusSucceeded,
         true},
    };
    // The state is read straight after the push with no tick between, so these rows check the
    // decision made while the task starts.
    for (const Case& c : cases) {
        character.targetRequest.kind = c.kind;
        character.targetRequest.storedStatus = c.status;
        motion->requestStatus = c.motionStatus;
        ASSERT_TRUE(Push(params));
        EXPECT_STREQ(StateName(static_cast<Task3382*>(Current())),
                     c.turns ? "Task3382::TurnState" : "Task3382::WaitState")
            << c.what;
        // Ends the task before the next row changes the request and the status it reads.
        TaskControllerBase::Clear(character.taskController);
    }
    // The last row left the status at succeeded; idle again keeps the component out of the next
    // check.
    motion->requestStatus = CharacterComponent0::kStatusIdle;
    // An explicit direction with no delay is tried at once.
    character.targetRequest.kind = TargetKind::Idle;
    // The request's kind is idle, so the target cannot cause a turn and the state reached must
    // come from this direction. It goes through faceDirection, where the other tests use
    // urgentDirection.
    params.faceDirection = Vec4{-1, 0, 0, 0};
    ASSERT_TRUE(Push(params));
    EXPECT_STREQ(StateName(static_cast<Task3382*>(Current())), "Task3382::TurnState");
}

// A turn keeps going while the engine's state flag is up, and keeps an item action running.
TEST_F(ActionTasksTest, ATurnInTheFlaggedStateKeepsItsItemAction) {
    // The flag is what keeps this turn alive: the point below is straight ahead, and without the
    // flag such a turn completes during its start.
    Entity::SetStateFlagE(&character, true);
    Locomotion::SetStateSince(&character, clock.now);  // a fresh locomotion state
    Task5E3EParams params;
    Task5E3EParams::Init(&params)->runAction = 1;
    params.point = Vec4{0, 0, 5, 0};
    TaskNode* node = Run(params);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(node->subTask, Task8888::StaticType()));
    Tick();
    EXPECT_EQ(TaskNode::GetStatus(node), kTaskRunning) << "flagged, though not busy";
    // Ends the item action from outside, as if it had run its course, so the next update has to
    // replace it.
    TaskNode::Finish(node->subTask, 1);
    TaskNode* first = node->subTask;
    Tick();
    ASSERT_NE(node->subTask, nullptr);
    EXPECT_NE(node->subTask, first) << "a fresh action";
    // With the flag down nothing holds the turn any more, and as the character already faces the
    // point it completes on the next update.
    Entity::SetStateFlagE(&character, false);
    Tick();
    EXPECT_EQ(TaskNode::GetStatus(node), kTaskCompleted);
}

// Without runAction the engine's turn-action flag keeps the item action going, from the first
// update on, and only while it is set.
TEST_F(ActionTasksTest, TheEnginesTurnActionFlagKeepsAnItemActionWithoutRunAction) {
    // Scripted turning keeps the task running although its point is straight ahead, so the item
    // action can be watched on its own.
    Locomotion::SetTurning(&character, true);
    Locomotion::SetStateSince(&character, clock.now);
    Task5E3EParams params;
    Task5E3EParams::Init(&params)->point = Vec4{0, 0, 5, 0};
    TaskNode* node = Run(params);
    ASSERT_NE(node, nullptr);
    Tick();
    EXPECT_EQ(node->subTask, nullptr) << "neither runAction nor the engine's flag";
    Entity::SetTurnActionFlag(&character, true);
    Tick();
    ASSERT_NE(node->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(node->subTask, Task8888::StaticType()));
    EXPECT_NE(static_cast<Task8888*>(node->subTask)->params.flags & 0x01, 0) << "acts at once";
    TaskNode* first = node->subTask;
    // The action ends and the flag drops before the same update. The ended node then stays in
    // place as the sub-task, which is why the pointer is expected to be unchanged.
    TaskNode::Finish(first, 1);
    Entity::SetTurnActionFlag(&character, false);
    Tick();
    EXPECT_EQ(node->subTask, first) << "the flag is down: no fresh action";
    EXPECT_EQ(TaskNode::GetStatus(node), kTaskRunning);
}

// An explicit direction turns beyond 15 degrees, the target's beyond 30; within them, or without
// a target, the task waits.
TEST_F(ActionTasksTest, WithinTheThresholdOrWithoutATargetTheFacingTaskWaits) {
    // Zero degrees is +z and positive angles go toward +x: 20 degrees gives about (0.342, 0,
    // 0.940). The w of 0 marks a direction.
    auto direction = [](float degrees) {
        return Vec4{std::sin(degrees * 0.017453292f), 0, std::cos(degrees * 0.017453292f), 0};
    };
    struct Case {
        float degrees;
        bool explicitDirection;
        bool turns;
    };
    // The 20 degree pair tells the thresholds apart: it is beyond 15, so it turns when explicit,
    // but within 30, so the same angle toward a target waits.
    const Case cases[] = {{10, true, false}, {20, true, true}, {20, false, false}, {40, false, true}};
    character.targetRequest.kind = TargetKind::Entity;
    character.targetRequest.storedStatus = TargetOutput::kValid;
    for (const Case& c : cases) {
        Task3382Params params;
        Task3382Params::Init(&params)->recheckDelay = 0;
        if (c.explicitDirection) params.urgentDirection = direction(c.degrees);
        // Adding 1 to w makes the direction a point. The character stands at the origin, so the
        // point is seen at the same angle as the direction.
        character.targetRequest.storedFirst = direction(c.degrees) + Vec4{0, 0, 0, 1};
        ASSERT_TRUE(Push(params));
        EXPECT_STREQ(StateName(static_cast<Task3382*>(Current())),
                     c.turns ? "Task3382::TurnState" : "Task3382::WaitState")
            << c.degrees << (c.explicitDirection ? " explicit" : " target");
        TaskControllerBase::Clear(character.taskController);
    }
    // The stored output is still valid from the loop, so it is the idle kind alone that means
    // there is no target.
    character.targetRequest.kind = TargetKind::Idle;
    Task3382Params params;
    Task3382Params::Init(&params)->recheckDelay = 0;
    ASSERT_TRUE(Push(params));
    Tick();
    EXPECT_STREQ(StateName(static_cast<Task3382*>(Current())), "Task3382::WaitState") << "no target";
    // A push without a record falls back on the defaults. The task before it had a delay of 0, so
    // the 300 units read next cannot come from that one.
    ASSERT_TRUE(TaskControllerBase::Push(character.taskController, 1, Task3382::kTypeId, nullptr, 0));
    EXPECT_EQ(static_cast<Task3382*>(Current())->params.recheckDelay, GameTime{300} << 32);
}

// A refused start is retried only with options bits 0 and 1 both set, with bit 5 of the first
// flag byte cleared and bit 0 of the second set; refused again, an active component is
// cancelled, a red marker drawn and the task finishes with its result.
TEST_F(ActionTasksTest, ARefusedActionIsRetriedOnlyWithBothRetryBits) {
    TaskFC99Params params;
    TaskFC99Params::Init(&params);
    params.options = 0x01 | 0x04 | 0x40;
    // Two refusals would turn down a retry as well, so a single counted start proves that none was
    // made.
    action->refusals = 2;
    // The sphere count is shared by everything that draws, so the test compares it with the count
    // before the push and not with zero.
    const size_t spheres = DebugDraw::SphereCount();
    const TaskNode* refused = Run(params);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(action->starts, 1) << "bit 0 alone: no retry";
    EXPECT_EQ(action->requests[0].flags, 0x20 | 0x40) << "bit 6 of the options never reaches the request";
    EXPECT_EQ(action->cancels, 1);
    EXPECT_EQ(DebugDraw::SphereCount(), spheres + 1);
    EXPECT_EQ(TaskNode::GetStatus(refused), kTaskFinished);
    EXPECT_EQ(refused->resultId, kActionRefused);
    TaskControllerBase::Clear(character.taskController);

    // Start compares the running total with refusals, so it must go back to zero. Left at 1, the
    // next first try would make it 2 and be accepted at once.
    action->starts = 0;
    // Refuses the first try and accepts the second, whose request is then found in entry 1.
    action->refusals = 1;
    // Bits 0 and 1 together allow the retry. Bit 4 is added, and the request that starts the
    // action must carry bit 0 of its second flag byte.
    params.options = 0x03 | 0x10;
    ASSERT_TRUE(Push(params));
    EXPECT_EQ(action->starts, 2);
    EXPECT_EQ(action->requests[1].flags & 0x20, 0);
    EXPECT_EQ(action->requests[1].flagsB, 0x01);
    EXPECT_EQ(Current()->descriptor->TypeId(), TaskFC99::kTypeId) << "the retry started it";
}

// Ending the action task takes back only the slot it put a controller into.
TEST_F(ActionTasksTest, TheActionTaskLeavesSlot2ToTheTaskThatHoldsIt) {
    ControllerRequest face;
    face.type = kFaceController;
    // Stands for another holder of slot 2. It is put in directly, without asking the character
    // whether the slot may be used.
    ControllerSlots::ActivateInBothBanks(character.controllerSlots, 2, face, 1.0f);
    TaskFC99Params params;
    TaskFC99Params::Init(&params);
    // These options do not make the task put a controller into slot 2, so the facing controller
    // must survive both its start and its end.
    params.options = 0x10;
    ASSERT_TRUE(Push(params));
    EXPECT_EQ(action->requests[0].flagsB, 0x01);
    EXPECT_EQ(action->requests[0].flags, 0);
    Tick();
    Tick();
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->descriptor->TypeId(), TaskFC99::kTypeId) << "runs while the action does";
    TaskControllerBase::Clear(character.taskController);
    EXPECT_EQ(SlotType(2), kFaceController);
    EXPECT_EQ(action->cancels, 1) << "the active action is cancelled";

    // Bit 5 makes the task put its own controller into slot 2.
    params.options = 0x20;
    params.target = Vec4{1, 2, 3, 0};
    ASSERT_TRUE(Push(params));
    EXPECT_EQ(SlotType(2), kActionController);
    TaskControllerBase::Clear(character.taskController);
    // The slot goes back to the default type. The facing controller that was there before the push
    // is not restored.
    EXPECT_EQ(SlotType(2), kDefaultControllerType);
}

// A task whose slot-2 activation was refused leaves, when it ends, the controller another holder
// keeps there; one that was admitted takes its own back out.
TEST_F(ActionTasksTest, EndingATaskResetsSlot2OnlyWhenItPutItsControllerThere) {
    ControllerRequest other;
    other.type = kWatchController;
    // Runs one task twice against the same foreign controller. The refused pass must leave that
    // controller alone, so the admitted pass can start from it without activating it again.
    auto check = [&](const char* what, const auto& params) {
        ControllerSlots::ActivateInBothBanks(character.controllerSlots, 2, other, 1.0f);
        character.refusedSlot = 2;
        ASSERT_TRUE(Push(params)) << what;
        TaskControllerBase::Clear(character.taskController);
        EXPECT_EQ(SlotType(2), kWatchController) << what << ", refused";
        character.refusedSlot = -1;
        // Pushed again with the slot open, so the same record now replaces the foreign controller.
        ASSERT_TRUE(Push(params)) << what;
        EXPECT_NE(SlotType(2), kWatchController) << what << ", admitted";
        TaskControllerBase::Clear(character.taskController);
        EXPECT_EQ(SlotType(2), kDefaultControllerType) << what << ", admitted";
    };
    Task3382Params face;
    check("facing", *Task3382Params::Init(&face));
    Task718DParams repeat;
    Task718DParams::Init(&repeat, 2, -1);
    check("repeated action", repeat);
    Task9ECAParams watch;
    // This task is told apart from the foreign watching controller because, without the feature,
    // it puts the drift controller into the slot.
    check("watching", *Task9ECAParams::Init(&watch));
    TaskFC99Params act;
    // Without this option the task would not use slot 2 at all, and the admitted pass would still
    // find the foreign controller.
    TaskFC99Params::Init(&act)->options = 0x20;
    check("component action", act);
}

// A steering task whose owner is gone requests nothing and keeps its change pending.
TEST(SteeringWithoutOwner, IssuesNothingAndKeepsTheChangePending) {
    Task78BBParams params;
    Task78BBParams::Init(&params)->targetPosition = Vec4{4, 0, 0, 1};
    // Built on the stack and not pushed, so no controller has given it an owner.
    Task78BB orphan(&params);
    orphan.changed = 1;
    orphan.IssueMoveRequest();
    // The mark has to stay set. Clearing it without a request would lose the change for the time
    // when there is an owner.
    EXPECT_EQ(orphan.changed, 1);
}

// Re-issued on the next tick whenever the target is set, the same position or not; without a
// facing point every request sets hint 0x80; slot 3 is reset only when the task set it.
TEST_F(ActionTasksTest, SteeringReissuesOnEverySetAndSetsTheNoFocusHint) {
    Task78BBParams params;
    Task78BBParams::Init(&params)->targetPosition = Vec4{4, 0, 0, 1};
    ASSERT_TRUE(Push(params));
    auto* node = static_cast<Task78BB*>(Current());
    // The serial grows with each request, so comparing it shows whether an update issued one even
    // when the target is the same.
    const uint32_t first = Locomotion::GetRequest(&character)->serial;
    EXPECT_NE(character.locomotionHints & kHintNoFocus, 0);
    Tick();
    EXPECT_EQ(Locomotion::GetRequest(&character)->serial, first) << "nothing changed";
    // Setting the position marks a change without comparing it with the old one, unlike the
    // integer setting and the group state below, where an equal value changes nothing.
    node->SetTargetPosition(Vec4{4, 0, 0, 1});
    Tick();
    EXPECT_EQ(Locomotion::GetRequest(&character)->serial, first + 1);
    EXPECT_EQ(node->params.targetPosition.x, 4.0f) << "the pushed record";
    EXPECT_EQ(node->controllerActive, 0);
    node->SetIntSettingA(node->GetIntSettingA());
    EXPECT_EQ(node->changed, 0) << "the same value changes nothing";
    node->SetIntSettingA(7);
    EXPECT_EQ(node->changed, 1);
    // Cleared by hand, so that the next check shows the effect of the group state and not of the
    // integer setting before it.
    node->changed = 0;
    node->SetGroupStateHash(node->params.settings.groupStateHash);
    EXPECT_EQ(node->changed, 0) << "the same group state changes nothing";
    node->SetGroupStateHash(0x99);
    EXPECT_EQ(node->params.settings.groupStateHash, 0x99u);
    EXPECT_EQ(node->changed, 1);
    Vec4 facing;
    // Without a facing point the getter reports false, which is the case in which requests set the
    // hint.
    EXPECT_FALSE(node->GetFacingPoint(&facing));
    node->SetFacingPoint(Vec4{1, 2, 3, 1});
    ASSERT_TRUE(node->GetFacingPoint(&facing));
    EXPECT_EQ(facing.y, 2.0f);
    // Clears the hint left by earlier requests. The changes above make the next tick issue a new
    // one, and the hint must stay clear now that there is a facing point.
    character.locomotionHints = 0;
    Tick();
    EXPECT_EQ(character.locomotionHints & kHintNoFocus, 0) << "a facing point instead of the hint";
    ControllerRequest held;
    held.type = kFaceController;
    // Another holder's controller in slot 3. The steering task was pushed without one of its own,
    // so its end must not touch the slot.
    ControllerSlots::ActivateInBothBanks(character.controllerSlots, 3, held, 1.0f);
    TaskControllerBase::Clear(character.taskController);
    EXPECT_EQ(SlotType(3), kFaceController) << "not the task's to reset";
    // With a controller of its own it holds slot 3 until it ends.
    Task78BBParams::Init(&params)->controllerRequest.type = kWatchController;
    ASSERT_TRUE(Push(params));
    EXPECT_EQ(SlotType(3), kWatchController);
    TaskControllerBase::Clear(character.taskController);
    EXPECT_EQ(SlotType(3), kDefaultControllerType);
}

// Limit 0 completes at the first update; no turn in the two updates after a push; an ended
// action ends the task with its result; the count message answers with tag 3.
TEST_F(ActionTasksTest, TheRepeatedActionCountsTurnsAndPassesOnTheActionsResult) {
    Task718DParams params;
    // The second argument is the motion mode and the third the limit; a limit of zero is reached
    // before any turn is made.
    Task718DParams::Init(&params, 2, 0);
    const TaskNode* limited = Run(params);
    ASSERT_NE(limited, nullptr);
    Tick();
    EXPECT_EQ(TaskNode::GetStatus(limited), kTaskCompleted);
    TaskControllerBase::Clear(character.taskController);

    Task718DParams::Init(&params, 5, 3);
    auto* node = static_cast<Task718D*>(Run(params));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->statusText, "Task718D::ActState");
    EXPECT_EQ(Entity::GetMotionMode(&character), 5);
    // With a current target the update stops the movement.
    EngineObject target{};
    character.target = &target;
    // A movement must be under way, otherwise the idle state checked after the tick would prove
    // nothing.
    Locomotion::MoveTowards(&character, Vec4{9, 0, 9, 1}, MoveSettings{});
    Tick();
    EXPECT_EQ(Locomotion::GetMoveState(&character), Locomotion::kIdle);
    // Taken away again, so that later ticks run without a target and nothing keeps a pointer to
    // the local object.
    character.target = nullptr;
    Entity::CountAction(&character);
    TypedValue count;
    // The message works as a question: the task writes its count into the value passed along,
    // which starts out empty.
    TaskNode::SendMessage(node, &count, kActionCountMessage);
    EXPECT_EQ(count.GetInt(), 1);
    EXPECT_EQ(count.tag, ValueTag::Int);
    ASSERT_NE(node->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(node->subTask, Task8888::StaticType()));
    Tick();
    Tick();
    EXPECT_EQ(TaskNode::GetStatus(node), kTaskRunning) << "no turn in the two updates after the push";
    // The id is an arbitrary nonzero value. The next update must hand it on unchanged as the
    // task's own result.
    TaskNode::Finish(node->subTask, 0xad31bd5199336731);
    Tick();
    EXPECT_EQ(TaskNode::GetStatus(node), kTaskFinished);
    EXPECT_EQ(node->resultId, 0xad31bd5199336731u);
}

class WatchTest : public ActionTasksTest {
protected:
    void SetUp() override {
        // The base comes first, because it sets up the clock and the component table that the rest
        // builds on.
        ActionTasksTest::SetUp();
        character.targetSlots = new TargetSlots{};
        character.behaviourState = BehaviourStateRecord::Create();
        // The point table is shared by the whole program, so it is emptied here and again in the
        // teardown.
        PointTable::Reset(GetPointTable());
        for (uint16_t i = 0; i < 12; ++i) {
            PointEntry entry{};
            entry.descriptor = 1;
            entry.live = 1;
            // Points 0 to 11 stand in a row one unit apart, so the farthest is 11 units from the
            // character at the origin.
            entry.position = Vec4{static_cast<float>(i), 0, 0, 1};
            PointTable::SetLevelPoint(GetPointTable(), i, entry);
        }
        // Six of another kind beside them: of these the first and the sixth are left out.
        for (uint16_t i = 0; i < 6; ++i) {
            PointEntry entry{};
            entry.descriptor = 2;
            entry.live = 1;
            entry.position = Vec4{static_cast<float>(i), 0, 3, 1};
            PointTable::SetLevelPoint(GetPointTable(), static_cast<uint16_t>(30 + i), entry);
        }
        PointEntry far{};
        far.live = 1;
        // At 25 units this point lies outside the radius and must not turn up among the targets.
        far.position = Vec4{25, 0, 0, 1};
        PointTable::SetLevelPoint(GetPointTable(), 20, far);
    }
    void TearDown() override {
        // The base teardown goes first because it ends the tasks, and a watching task releases its
        // points and its slot on the way out. Both the slots and the point table must still exist
        // then.
        ActionTasksTest::TearDown();
        TargetSlots::Reset(character.targetSlots);
        delete character.targetSlots;
        character.targetSlots = nullptr;
        PointTable::Reset(GetPointTable());
    }
};

// Enter: the apply flag, the drift controller without the feature, the points within the radius
// but the first and every 10th of kind 1. Exit: reserved points released, the slot freed, no
// slot current.
TEST_F(WatchTest, EnterRegistersTheNearbyPointsAndExitReleasesThem) {
    Task9ECAParams params;
    ASSERT_TRUE(Push(*Task9ECAParams::Init(&params)));
    EXPECT_TRUE(ControllerSlots::GetApplyFlag(character.controllerSlots));
    EXPECT_EQ(SlotType(2), kDriftController);
    int32_t index = -1;
    TargetSlots::Entry* slot = TargetSlots::Find(character.targetSlots, kWatchSlotKey, &index);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->count, 14) << "12 near points less the first and the 11th, 6 less the first and the 6th";
    EXPECT_EQ(slot->targets[0].pointIndex, 1);
    // Kind 1 gives points 1 to 9 as targets 0 to 8. Point 10 is the 11th of its kind and left out,
    // so point 11 follows as target 9.
    EXPECT_EQ(slot->targets[9].pointIndex, 11);
    EXPECT_EQ(slot->targets[10].pointIndex, 31);
    // The second kind counts from its own first point: 30 and 35 are left out, and 31 to 34 fill
    // targets 10 to 13.
    EXPECT_EQ(slot->targets[13].pointIndex, 34);
    EXPECT_EQ(slot->targets[0].kind, kWatchPointKind);
    EXPECT_EQ(slot->targets[0].weight, -1.0f);
    PointTable::Reserve(GetPointTable(), 3);
    // The mark takes the target's number, not the point's. The targets start at point 1, so point
    // 3 is target 2.
    TargetSlots::MarkReserved(slot, 2);       // target 2 holds point 3
    PointTable::Reserve(GetPointTable(), 1);  // target 0's point, held by someone else
    // Marks past the targets stand for the points of their own number, in either word.
    for (const uint16_t point : {uint16_t{64}, uint16_t{66}}) {
        PointTable::Reserve(GetPointTable(), point);
        TargetSlots::MarkReserved(slot, point);
    }
    // Makes the task's own slot the current one, so the exit has to take that back too and report
    // the change.
    character.targetSlots->current = index;
    TaskControllerBase::Clear(character.taskController);
    EXPECT_EQ(PointTable::ReservationCount(GetPointTable(), 3), 0);
    EXPECT_EQ(PointTable::ReservationCount(GetPointTable(), 1), 1) << "only the marked targets' points";
    EXPECT_EQ(PointTable::ReservationCount(GetPointTable(), 64), 0);
    EXPECT_EQ(PointTable::ReservationCount(GetPointTable(), 66), 0);
    EXPECT_EQ(TargetSlots::Find(character.targetSlots, kWatchSlotKey), -1);
    EXPECT_EQ(character.targetSlots->current, -1);
    // Tells readers of the slots that the current one went away.
    EXPECT_EQ(character.targetSlots->changed, 1);
    EXPECT_FALSE(ControllerSlots::GetApplyFlag(character.controllerSlots));
    EXPECT_EQ(SlotType(2), kDefaultControllerType);
}

// With the feature the watching controller takes slot 2, unless bank B already has it current:
// then the slot stays as its holder left it, before and after.
TEST_F(WatchTest, WithTheFeatureTheWatchingControllerIsPutInOnlyWhenNotCurrent) {
    CharacterDefinition definition{};
    definition.flagBytes[4] = 1;
    // The registry is global and holds the address of a local, so the entry has to be removed
    // before this test returns.
    NameRegistry::RegisterNamed(kNamedRecordNamespace, 0xdef1, &definition);
    const TypedValue name = TypedValue::MakeKey(0xdef1);
    ASSERT_TRUE(character.taskController->SetParameter(kTaskParamDefinition, &name, 0));
    ASSERT_TRUE(Character::CanUseFeature(&character));
    Task9ECAParams params;
    ASSERT_TRUE(Push(*Task9ECAParams::Init(&params)));
    EXPECT_EQ(SlotType(2), kWatchController);
    TaskControllerBase::Clear(character.taskController);
    EXPECT_EQ(SlotType(2), kDefaultControllerType);

    ControllerRequest held;
    held.type = kWatchController;
    ControllerSlots::ActivateInBothBanks(character.controllerSlots, 2, held, 1.0f);
    // Makes slot 2 the current one of bank B, which is the condition under which the task leaves
    // the slot alone.
    character.controllerSlots->bankBWinner = 2;
    // Reuses the record filled above, so the two halves differ only in what the slots hold.
    ASSERT_TRUE(Push(params));
    TaskControllerBase::Clear(character.taskController);
    EXPECT_EQ(SlotType(2), kWatchController) << "the holder's, not the task's";
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, 0xdef1);
}

// While watching the character turns to its level view direction, and only while it does not
// face it already.
TEST_F(WatchTest, TheWatcherTurnsToItsLevelViewDirection) {
    // The view points to the right and upward. Levelled and scaled to length 1 it is (1, 0, 0), so
    // the turn must leave out the height.
    character.view = Vec4{1, 0.5f, 0, 0};
    Task9ECAParams params;
    ASSERT_TRUE(Push(*Task9ECAParams::Init(&params)));
    // The count is taken after the push, so the checks below see only the turns made by updates.
    const uint32_t turns = Locomotion::TurnCount(&character);
    Tick();
    ASSERT_EQ(Locomotion::TurnCount(&character), turns + 1);
    const Vec4 facing = Transform::Rotate(&character.transform, Vec4{0, 0, 1, 0});
    EXPECT_NEAR(facing.x, 1.0f, 1e-4f);
    EXPECT_NEAR(facing.y, 0.0f, 1e-4f);
    Tick();
    EXPECT_EQ(Locomotion::TurnCount(&character), turns + 1) << "already facing it";

    // A view along -z is far from the current facing and would call for a turn, so the unchanged
    // count is due to the turning flag alone.
    character.view = Vec4{0, 0, -1, 0};
    Locomotion::SetTurning(&character, true);
    Tick();
    EXPECT_EQ(Locomotion::TurnCount(&character), turns + 1) << "a turning watcher is left to its turn";
    Locomotion::SetTurning(&character, false);
    // The turning flag is down again, so now the state flag must be what holds the watcher back.
    Entity::SetStateFlagE(&character, true);
    Tick();
    EXPECT_EQ(Locomotion::TurnCount(&character), turns + 1) << "a watcher in a scripted stance stays";
    Entity::SetStateFlagE(&character, false);

    character.view = Vec4{0, 1, 0, 0};  // straight up: no level direction
    Tick();
    ASSERT_EQ(Locomotion::TurnCount(&character), turns + 2);
    // The character was facing +x, so the result shows that the fallback is the fixed +z direction
    // and not the way it happened to look.
    EXPECT_NEAR(Transform::Rotate(&character.transform, Vec4{0, 0, 1, 0}).z, 1.0f, 1e-4f)
        << "the default forward";
    TaskControllerBase::Clear(character.taskController);
}

// Points lie near the character here too, yet with a target point in the behaviour state the task
// claims no slot when it starts, and so has none to free when it ends.
TEST_F(WatchTest, ABehaviourTargetKeepsTheSlotsUntouched) {
    character.behaviourState->targetPoint = Vec4{0, 0, 0, 2.0f};
    Task9ECAParams params;
    ASSERT_TRUE(Push(*Task9ECAParams::Init(&params)));
    EXPECT_EQ(character.targetSlots->occupied, 0);
    TaskControllerBase::Clear(character.taskController);
    EXPECT_EQ(character.targetSlots->occupied, 0);
}

}  // namespace
