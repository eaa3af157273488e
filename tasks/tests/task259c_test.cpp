/*
 * Runs a route-walking task over a hand-built route of four nodes, on a clock that moves only when
 * a test moves it. Start pushes a parent node whose sub-task is the task under test; Tick then
 * advances the clock and updates that task directly. The tests set the route's values before
 * Start, and afterwards end its legs, fail them or give them a route position by hand, reading the
 * outcome from the state name, the sub-task and the character. Routes, objects, names and
 * listeners are filed by address in shared registries, so they are taken out again before the
 * fixture or local behind them goes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "engine/actors/entity_state_answers.h"
#include "engine/core/assert.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/route_info.h"
#include "engine/navigation/route_nodes.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/pooled_records.h"
#include "engine/world/world.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/point_action_tasks.h"
#include "tasks/task259c.h"
#include "tasks/task4dbd.h"
#include "tasks/task_controller.h"
#include "tasks/use_interactive_entity_task.h"

namespace {

// Clock times carry 32 fraction bits, so kSecond / 4 is an exact quarter of a second.
constexpr GameTime kSecond = GameTime{1} << 32;
// An event id is its base plus the node index, so a heard id tells both the kind and the node:
// 0xb002 is the leave event of node 2.
constexpr uint64_t kArriveBase = 0xa000;
constexpr uint64_t kLeaveBase = 0xb000;

// A parent that runs the task of its record as its sub-task, so a test reads the task's
// ending after it happened.
class Waiter : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0x7a5300000000259c;
    // A null record leaves params at their defaults. Otherwise the node keeps its own copy, and it
    // is the address of this copy that OnStart hands to the sub-task.
    explicit Waiter(const Task259CParams* record) {
        TaskNode::Construct(this, kTypeId);
        if (record != nullptr) params = *record;
    }
    void OnStart() override {
        TaskNode::OnStart();
        // The sub-task is pushed during the parent's own start, which is why Start can pick it up
        // from the parent straight after the push.
        TaskNode::PushSubTask(this, Task259C::kTypeId, &params);
    }
    Task259CParams params;
};
TaskTypeDescriptor g_waiter{};
// Registration runs while the program's statics are initialised, before a test body can push the
// parent by its type id.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_waiter, "Waiter259C", Waiter::kTypeId,
                               CreateTaskNode<Waiter, Task259CParams>, sizeof(Waiter), sizeof(Task259CParams),
                               kTaskNodeTypeId);
    return true;
}();

// A route of four nodes 4 m apart along +x, carried by an anchor object; the character stands
// on its first node, on a manual clock.
class Task259CTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.now = 1000 * kSecond;
        character_.clock = &clock_;
        route_.id = 7134;
        route_.key = 0x259c;
        route_.pointCount = 4;
        // Node i lies at x = 4i, so node 3 is at 12 m. Route positions count in nodes instead: 1.5
        // on the route is x = 6.
        for (int32_t i = 0; i < 4; ++i) route_.points[i] = Vec4{4.0f * i, 0.0f, 0.0f, 1.0f};
        route_.info = &info_;
        RouteRegistry::Add(&route_);
        anchor_.kind = EngineObject::kWorldKind;
        // The anchor has to be a filed object before a task starts on it: a pointer that belongs
        // to no filed object ends the task at once.
        ObjectId::Make(&anchor_);
        NavGraph::FileRouteObject(NavGraph::Global(), &anchor_, &route_);
        Task259CParams::Init(&params_);
        params_.anchorObject = &anchor_;
    }
    void TearDown() override {
        // The controller is cleared first, so the running task ends while its route and anchor are
        // still filed. The registries are emptied after that, because they refer to members that
        // die with the fixture.
        TaskControllerBase::Clear(character_.taskController);
        NavGraph::FileRouteObject(NavGraph::Global(), &anchor_, nullptr);
        ObjectId::Forget(&anchor_);
        RouteRegistry::Remove(&route_);
        // Listeners registered by a test point at a vector local to its body, which is already
        // destroyed here. Dropping them keeps a later Pump from writing through that pointer.
        ResetNamedMessageListeners();
        GetGlobalMessageQueue()->Clear();
        Entity::ResetStateAnswers();
    }
    void SetWhole(uint64_t key, int32_t value) {
        // The value goes in under kWholeRoute instead of a node index, so it applies to the route
        // and not to one stop.
        RouteInfo::SetInt(&info_, key, RouteNodes::kWholeRoute, value);
    }
    void SetWait(int32_t node, float seconds) {
        RouteInfo::SetFloat(&info_, Task259C::kWaitKey, node, seconds);
    }
    // Returns the task under test, or null when the parent has no sub-task of that type. The
    // record is read from params_ at the push, so a test changes params_ before calling this. A
    // walker passed in is used in place of the fixture's character and must be cleared by the test
    // itself.
    Task259C* Start(Character* walker = nullptr) {
        Character* c = walker != nullptr ? walker : &character_;
        EXPECT_TRUE(
            TaskControllerBase::Push(c->taskController, 1, Waiter::kTypeId, &params_, sizeof(params_)));
        TaskNode* parent = TaskControllerBase::GetCurrentState(c->taskController);
        TaskNode* node = parent != nullptr ? parent->subTask : nullptr;
        return node != nullptr && TaskNode::IsOfType(node, Task259C::StaticType())
                   ? static_cast<Task259C*>(node)
                   : nullptr;
    }
    void Tick(Task259C* task, GameTime step = kSecond) {
        // The clock moves before the update, so the task sees the whole step as already elapsed.
        clock_.now += step;
        task->Update();
    }
    static const char* StateName(const Task259C* task) {
        const StateDescriptor* state = task->runner.GetCurrentDescriptor();
        return state != nullptr ? state->name : "no state";
    }
    // Gives null when the task has no sub-task or runs one of another type, as it does while
    // playing a record or using an entity.
    static MoveToTask* Leg(const Task259C* task) {
        TaskNode* sub = task->subTask;
        return sub != nullptr && TaskNode::IsOfType(sub, MoveToTask::StaticType())
                   ? static_cast<MoveToTask*>(sub)
                   : nullptr;
    }
    // Completes the running leg and ticks until the next one starts or the task ends; answers
    // the node the completed leg walked to.
    int32_t Arrive(Task259C* task) {
        MoveToTask* leg = Leg(task);
        EXPECT_NE(leg, nullptr);
        // No node has index -2, and the task itself uses -1 for having no node, so this value in a
        // list of walked nodes points to a missing leg.
        if (leg == nullptr) return -2;
        // The node is read before the leg completes, because the ticks below let the task choose
        // its next one.
        const int32_t node = task->currentNode;
        TaskNode::Complete(leg);
        // Ten ticks of a second bound the loop, which is ample for waits of up to one second. The
        // completed leg can remain the sub-task for a while, so only a different leg counts as the
        // next one.
        for (int32_t i = 0; i < 10 && !TaskNode::HasEnded(task); ++i) {
            Tick(task);
            if (Leg(task) != nullptr && Leg(task) != leg) break;
        }
        return node;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, 0, kSecond / 2};
    Character character_;
    RouteRecord route_;
    RouteInfo info_;
    EngineObject anchor_{};
    Task259CParams params_;
};

// Each case lists the nodes in walking order. With a stop on every node the first leg goes to node
// 2, although the character stands on node 0; at node 3 the walk then completes or turns back,
// depending on the end mode. Without stops on a closed route, each leg leads from node 1 round to
// node 1 again.
TEST_F(Task259CTest, TheRoutesEndModeCompletesTurnsBackOrLoopsAFullLap) {
    struct Case {
        const char* name;
        int32_t endMode;
        uint8_t closed;
        bool stops;
        std::vector<int32_t> nodes;  // the nodes the first legs walk to
        bool completes;
    } cases[] = {
        {"complete at the last node", Task259C::kComplete, 0, true, {2, 3}, true},
        {"turn back at both ends", Task259C::kTurnBack, 0, true, {2, 3, 2, 1, 0, 1, 2}, false},
        {"a loop asked of an open route turns back", Task259C::kLoop, 0, true, {2, 3, 2, 1, 0, 1}, false},
        {"a closed loop without stops walks whole laps", Task259C::kLoop, 1, false, {1, 1, 1}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share info_, so values of the case before are dropped ahead of setting new
        // ones.
        info_.values.clear();
        SetWhole(Task259C::kEndModeKey, k.endMode);
        route_.closed = k.closed;
        // A wait above zero makes a node a stop. Half a second is shorter than one tick, so it
        // does not stretch the walk; zero lets the task walk through.
        for (int32_t i = 0; i < 4; ++i) SetWait(i, k.stops ? 0.5f : 0.0f);
        Task259C* task = Start();
        ASSERT_NE(task, nullptr);
        std::vector<int32_t> walked;
        // The end check stops the walk early if the task ends too soon, and the shorter list then
        // fails the comparison below.
        for (size_t i = 0; i < k.nodes.size() && !TaskNode::HasEnded(task); ++i)
            walked.push_back(Arrive(task));
        EXPECT_EQ(walked, k.nodes);
        EXPECT_EQ(TaskNode::GetStatus(task) == kTaskCompleted, k.completes);
        if (!k.stops) {
            // Every leg from its own node runs the whole lap, flagged as having no stop.
            const MoveToTask* leg = Leg(task);
            ASSERT_NE(leg, nullptr);
            EXPECT_EQ(leg->params.settings.intSettingA, 1);
            EXPECT_FLOAT_EQ(leg->params.routeEnd, 1.0f);
            EXPECT_FLOAT_EQ(leg->params.routeStart, 1.0f + Task259C::kLegStartShift);
        }
        // The next case needs a new parent and task on the same character, so the old ones are
        // ended here.
        TaskControllerBase::Clear(character_.taskController);
    }
}

TEST_F(Task259CTest, APassThroughNodeRaisesItsArriveThenItsLeaveEventAsItIsPassed) {
    SetWhole(Task259C::kEndModeKey, Task259C::kComplete);
    // Node 3 is the only stop, so a single leg runs the whole way and nodes 1 and 2 are merely
    // passed.
    SetWait(3, 1.0f);
    for (int32_t i = 0; i < 4; ++i) {
        RouteInfo::SetU64(&info_, Task259C::kArriveEventKey, i, kArriveBase + i);
        RouteInfo::SetU64(&info_, Task259C::kLeaveEventKey, i, kLeaveBase + i);
    }
    std::vector<uint64_t> heard;
    for (int32_t i = 0; i < 4; ++i) {
        // Both events of all four nodes are listened to, including node 0, so an event raised
        // wrongly would show up in the list as well.
        for (uint64_t id : {kArriveBase + i, kLeaveBase + i}) {
            RegisterNamedMessageListener(
                id,
                [](void* context, NamedMessage* m) {
                    static_cast<std::vector<uint64_t>*>(context)->push_back(m->id);
                },
                &heard);
        }
    }
    Task259C* task = Start();
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->currentNode, 3) << "nodes 1 and 2 are no stops";
    // Writing routeStart moves the leg along the route without a walking character. The steps of
    // 0.4 run from 0.4 to 2.8: node 1 is crossed between 0.8 and 1.2, and node 2 is behind by 2.4.
    // The loop ends short of the stop at 3.
    for (float along = 0.4f; along < 3.0f; along += 0.4f) {
        Leg(task)->params.routeStart = along;
        Tick(task);
    }
    // Events wait in the global queue until it is pumped, so nothing is heard before this call and
    // the list keeps the order in which they were raised.
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(heard,
              (std::vector<uint64_t>{kArriveBase + 1, kLeaveBase + 1, kArriveBase + 2, kLeaveBase + 2}));
    EXPECT_FLOAT_EQ(task->routePosition, 2.8f);

    // At the stop node: its arrive event, the wait, its leave event, and the end.
    heard.clear();
    EXPECT_EQ(Arrive(task), 3);
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(heard, (std::vector<uint64_t>{kArriveBase + 3, kLeaveBase + 3}));
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskCompleted);
}

TEST_F(Task259CTest, ALegOverAwayFromItsNodeIsPushedAgainOnlyAfterItsDelayAndAtItsNodeArrives) {
    SetWhole(Task259C::kEndModeKey, Task259C::kTurnBack);
    SetWait(2, 5.0f);
    Task259C* task = Start();
    ASSERT_NE(task, nullptr);
    MoveToTask* first = Leg(task);
    ASSERT_NE(first, nullptr);
    // The leg ends with a failure while the character is still on node 0, 8 m short of node 2, so
    // this must not count as an arrival.
    TaskNode::Finish(first, kMoveToFailed);
    Tick(task);
    Tick(task, 2 * kSecond);
    EXPECT_EQ(Leg(task), first) << "two seconds over: not yet";
    // Counted from the tick after the failure, 2 s have passed at the check above and 2.25 s here,
    // so the new leg is due between those two moments.
    Tick(task, kSecond / 4);
    MoveToTask* again = Leg(task);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    // The retry aims at the same node as before: a routeEnd of 2.0 is node 2.
    EXPECT_FLOAT_EQ(again->params.routeEnd, 2.0f);
    EXPECT_EQ(again->params.hasFacingPoint, 1) << "a waiting stop node gives a facing";

    // Over with a result within the radius of the node: arrived, and waiting there.
    character_.transform.position = Vec4{8.3f, 0.0f, 0.0f, 1.0f};
    TaskNode::Finish(again, kMoveToFailed);
    Tick(task);
    Tick(task);
    EXPECT_EQ(task->targetNode, 2);
    EXPECT_STREQ(StateName(task), "Task259C::WaitState");
    Tick(task, 4 * kSecond);
    EXPECT_STREQ(StateName(task), "Task259C::WaitState") << "four seconds of five";
    // These two ticks bring the time since the check for the wait state to six seconds, past the
    // five of the node.
    Tick(task);
    Tick(task);
    EXPECT_TRUE(task->InMoveState());
}

TEST_F(Task259CTest, WithoutItsRouteTheTaskFinishesAsRouteGoneAndAnUnknownAnchorIsNeverRead) {
    // A record from outside may carry any pointer: one no live object has ends the task at its start.
    alignas(EngineObject) unsigned char stray[sizeof(EngineObject)] = {};
    params_.anchorObject = reinterpret_cast<EngineObject*>(stray);
    Task259C* task = Start();
    ASSERT_NE(task, nullptr);
    // No tick has run yet: the task ended within its own start. It reads as finished, not
    // completed, and resultId gives the reason.
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskFinished);
    EXPECT_EQ(task->resultId, Task259C::kRouteGone);
    TaskControllerBase::Clear(character_.taskController);

    // A live object that carries no route: no state, and the next tick ends the task.
    EngineObject bare{};
    ObjectId::Make(&bare);
    params_.anchorObject = &bare;
    task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->runner.GetCurrent(), nullptr);
    Tick(task);
    EXPECT_EQ(task->resultId, Task259C::kRouteGone);
    TaskControllerBase::Clear(character_.taskController);
    // The object is a local, so it is taken out of the id registry before it goes out of scope,
    // and after the task that refers to it was cleared.
    ObjectId::Forget(&bare);

    // The route taken away mid-walk.
    params_.anchorObject = &anchor_;
    task = Start();
    ASSERT_NE(task, nullptr);
    Tick(task);
    ASSERT_EQ(TaskNode::GetStatus(task) & 1u, 1u) << "running";
    // Only the registry entry goes; the anchor remains filed with the route. A single tick is
    // enough for the task to notice.
    RouteRegistry::Remove(&route_);
    Tick(task);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskFinished);
    EXPECT_EQ(task->resultId, Task259C::kRouteGone);
    // The route goes back in so that TearDown finds the state it expects to undo.
    RouteRegistry::Add(&route_);
}

TEST_F(Task259CTest, TheRoutesValuesHoldWhileItRunsAndTheEndGivesThemBack) {
    // The values are set on the whole route, and the test reads each twice: in force after Start,
    // and back at its former state after Clear.
    RouteInfo::SetU64(&info_, Task259C::kSlotPointerKey, RouteNodes::kWholeRoute, 0x5107);
    SetWhole(Task259C::kMoveModeKey, 2);
    SetWhole(Task259C::kEndModeKey, Task259C::kTurnBack);
    SetWait(0, 1.0f);
    params_.startReversed = 1;
    // This is the position of node 3, the far end. Node 0 is the only stop, so a reversed start
    // gives one leg over the whole route back to 0.
    character_.transform.position = Vec4{12.0f, 0.0f, 0.0f, 1.0f};
    Task259C* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(character_.slotPointers[0], 0x5107u);
    EXPECT_FALSE(ControllerSlots::GetApplyFlag(character_.controllerSlots));
    EXPECT_EQ(character_.controllerSlots->bankA[2].type, Task259C::kWalkController)
        << "the walk's controller";
    const MoveToTask* leg = Leg(task);
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->params.settings.moveMode, 2);
    EXPECT_FLOAT_EQ(leg->params.routeEnd, 0.0f) << "walking back from the far end to the stop node";
    EXPECT_FLOAT_EQ(leg->params.routeParamA, Task259C::kRouteParamBackward);
    // Without a node the mode is 0, even though the route as a whole asks for 2; a real node index
    // gets the route's value.
    EXPECT_EQ(task->GetMoveModeFor(-1), 0);
    EXPECT_EQ(task->GetMoveModeFor(3), 2);
    // While the character's state code is 5 the walk keeps a request of its own, else none.
    EntityStateAnswers answers;
    answers.stateCode = 5;
    Entity::SetStateAnswers(&character_, answers);
    Tick(task);
    const PooledRecord* request = Character::GetActiveRequest(&character_);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->value64, 1u);
    Entity::SetStateAnswers(&character_, EntityStateAnswers{});
    Tick(task);
    EXPECT_EQ(Character::GetActiveRequest(&character_), nullptr);
    // This request is started by the test and not by the walk, yet clearing the task must leave no
    // active request behind.
    Character::StartRequest(&character_, 9, 1);
    TaskControllerBase::Clear(character_.taskController);
    EXPECT_EQ(character_.slotPointers[0], 0u);
    EXPECT_TRUE(ControllerSlots::GetApplyFlag(character_.controllerSlots));
    EXPECT_NE(character_.controllerSlots->bankA[2].type, Task259C::kWalkController);
    EXPECT_EQ(Character::GetActiveRequest(&character_), nullptr);
}

TEST_F(Task259CTest, ANodesRecordIsPlayedForItsWaitWithTheCharactersModeAndTargetAndThenGivenBack) {
    constexpr uint64_t kRecord = 0x2590a11;
    RouteActRecord act;
    act.targetPoint = Vec4{5.0f, 0.0f, 6.0f, 1.0f};
    act.followRate = 0.25f;
    act.dwellTime = 3.0f;
    // The node names the record by this key only, so it must be registered before the task looks
    // it up, and the local act must stay alive until it is unregistered.
    NameRegistry::Register(kRecord, &act);
    RouteInfo::SetU64(&info_, Task259C::kRecordKey, 2, kRecord);
    // The node's wait of 2 s differs from the record's dwell time of 3 s, so the check on
    // dwellTime below shows that the record's own value was handed to the character.
    SetWait(2, 2.0f);
    SetWhole(Task259C::kEndModeKey, Task259C::kTurnBack);
    // A mode unlike the one used during play, so that the return to it at the end can be told
    // apart from a leftover.
    character_.modeCode = 7;
    character_.behaviourState = BehaviourStateRecord::Create();
    Task259C* task = Start();
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->currentNode, 2);
    TaskNode::Complete(Leg(task));
    Tick(task);
    Tick(task);
    ASSERT_STREQ(StateName(task), "Task259C::PlayState");
    EXPECT_EQ(character_.modeCode, 2);
    ASSERT_NE(character_.behaviourState, nullptr);
    EXPECT_FLOAT_EQ(character_.behaviourState->targetPoint.z, 6.0f);
    EXPECT_FLOAT_EQ(character_.behaviourState->dwellTime, 3.0f);
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, Task9ECA::StaticType()));
    Tick(task);
    EXPECT_STREQ(StateName(task), "Task259C::PlayState") << "one second of two";
    Tick(task);
    // The first of these two ticks completes the two seconds of the node's wait; the state is read
    // after the second.
    Tick(task);
    EXPECT_STREQ(StateName(task), "Task259C::MoveState");
    EXPECT_EQ(character_.modeCode, 7) << "the mode the character had";
    ASSERT_NE(Leg(task), nullptr) << "the next leg";
    NameRegistry::Unregister(kRecord);
}

TEST_F(Task259CTest, AVariantEWhoseRandomDelayRanOutStepsAsideAndWalksOnWithItsDelaysRearmed) {
    VariantRequiredEntry entry;
    // Equal bounds leave the random delay one possible length, 3 s, which allows the exact
    // comparison of the deadline below.
    entry.randomDelayMin = entry.randomDelayMax = 3.0f;
    entry.fixedDelaySeconds = 1.0f;
    CharacterVariantE walker;
    walker.clock = &clock_;
    // The walker keeps a pointer to entry, which is declared first and so is destroyed after it.
    walker.requiredEntry = &entry;
    SetWait(3, 1.0f);
    SetWhole(Task259C::kEndModeKey, Task259C::kTurnBack);
    Task259C* task = Start(&walker);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->InMoveState());
    Tick(task);  // the delay never set counts as run out
    Tick(task);
    ASSERT_STREQ(StateName(task), "Task259C::IdleState");
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, Task3F2D::StaticType()));
    TaskNode::Complete(task->subTask);
    Tick(task);
    Tick(task);
    EXPECT_TRUE(task->InMoveState());
    // The clock has not moved since the last tick, so equality means that the deadlines were set
    // during that very tick.
    EXPECT_EQ(walker.randomDelayDeadline, clock_.now + 3 * kSecond) << "armed as the step ended";
    EXPECT_EQ(walker.fixedDelayDeadline, clock_.now + kSecond);
    // One second later the fixed deadline is reached but the random one is still 2 s away, and the
    // walk goes on.
    Tick(task);
    EXPECT_TRUE(task->InMoveState()) << "the new delay has not run out";
    // TearDown clears only the fixture's character, so this local walker's controller is cleared
    // here, while its entry still exists.
    TaskControllerBase::Clear(walker.taskController);
}

TEST_F(Task259CTest, ARequestOfTheWalkerTurnsTheWalkIntoAFollowOfItsObjectAndThenWalksOn) {
    character_.componentTable = CharacterBase::CreateComponentTable();
    Character::RegisterComponents(&character_);
    ASSERT_NE(CharacterComponentTable::GetMotionComponent(character_.GetComponentTable()), nullptr);
    SetWait(3, 1.0f);
    SetWhole(Task259C::kEndModeKey, Task259C::kTurnBack);
    // The request the walk keeps while the state code is 5 names object 1.
    EngineObject object{};
    object.kind = EngineObject::kWorldKind;
    object.id = 1;
    object.position = Vec4{6.0f, 0.0f, 1.0f, 1.0f};
    // The request's value is 1, so the object to follow must hold id 1. The anchor gives up its
    // id, the object is filed under 1, and only then is the anchor filed again under another id.
    ObjectId::Forget(&anchor_);  // the anchor may hold id 1 itself
    ObjectId::Make(&object);
    ObjectId::Make(&anchor_);
    ASSERT_NE(anchor_.id, 1u);
    Task259C* task = Start();
    ASSERT_NE(task, nullptr);
    EntityStateAnswers answers;
    answers.stateCode = 5;
    Entity::SetStateAnswers(&character_, answers);
    Tick(task);
    Tick(task);
    ASSERT_STREQ(StateName(task), "Task259C::BusyState");
    ASSERT_NE(task->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task->subTask, Task4DBD::StaticType()));
    EXPECT_EQ(static_cast<Task4DBD*>(task->subTask)->params.objectId, 1u)
        << "the request's value names the object";
    // Leaving the walk forgets both nodes, so the walk afterwards has to find its place on the
    // route anew.
    EXPECT_EQ(task->targetNode, -1);
    EXPECT_EQ(task->currentNode, -1);
    Entity::SetStateAnswers(&character_, EntityStateAnswers{});
    auto* follow = static_cast<Task4DBD*>(task->subTask);
    // The follow may already have ended by itself now that the state code is reset, so it is
    // completed only if it still runs.
    if (!TaskNode::HasEnded(follow)) TaskNode::Complete(follow);
    Tick(task);
    // Ending, the follow is handed the route's point half a node past the object.
    ASSERT_NE(follow->followTarget, nullptr);
    // The object at x = 6 lies at 1.5 on the route; half a node further is 2.0, which is x = 8.
    // The object's z of 1 is dropped, because the point is on the route. The follow is read now,
    // before the next tick starts a leg in its place.
    EXPECT_NEAR(LocationRef::GetPosition(follow->followTarget->target).x, 8.0f, 1.0e-4f);
    EXPECT_NEAR(LocationRef::GetPosition(follow->followTarget->target).z, 0.0f, 1.0e-4f);
    Tick(task);
    EXPECT_TRUE(task->InMoveState());
    EXPECT_NE(Leg(task), nullptr) << "the walk goes on from the nearest node";
    EXPECT_EQ(task->currentNode, 3);
    TaskControllerBase::Clear(character_.taskController);
    // The task is cleared before the local object leaves the registry, so nothing running still
    // refers to its id.
    ObjectId::Forget(&object);
}

TEST_F(Task259CTest, ANodesUsableEntityIsAStopWhereTheWalkerUsesItBetweenTheNodesEvents) {
    InteractiveEntity entity;
    entity.world.position = route_.points[2];
    const uint32_t id = InteractiveEntity::Register(&entity);
    // Checked up front, so that a missing stop later on cannot be put down to an entity the
    // character may not use.
    ASSERT_TRUE(InteractiveEntity::IsUsableBy(&entity, &character_));
    // The node refers to the entity by the id that Register returned. This alone makes node 2 a
    // stop, since no wait is set on it.
    RouteInfo::SetU64(&info_, Task259C::kEntityKey, 2, id);
    RouteInfo::SetU64(&info_, Task259C::kArriveEventKey, 2, kArriveBase + 2);
    RouteInfo::SetU64(&info_, Task259C::kLeaveEventKey, 2, kLeaveBase + 2);
    SetWhole(Task259C::kEndModeKey, Task259C::kTurnBack);
    std::vector<uint64_t> heard;
    for (uint64_t event : {kArriveBase + 2, kLeaveBase + 2})
        RegisterNamedMessageListener(
            event,
            [](void* context, NamedMessage* m) {
                static_cast<std::vector<uint64_t>*>(context)->push_back(m->id);
            },
            &heard);
    Task259C* task = Start();
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->currentNode, 2) << "no wait, but an entity to use";
    TaskNode::Complete(Leg(task));
    Tick(task);
    Tick(task);
    ASSERT_STREQ(StateName(task), "Task259C::UseState");
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, UseInteractiveEntityTask::StaticType()));
    // The use goes on as long as its task runs; once it ends the walk goes on.
    if (!TaskNode::HasEnded(task->subTask)) TaskNode::Complete(task->subTask);
    Tick(task);
    Tick(task);
    EXPECT_TRUE(task->InMoveState());
    GetGlobalMessageQueue()->Pump();
    // Both events were queued during the walk and are delivered here, so this checks that each was
    // raised once and in this order.
    EXPECT_EQ(heard, (std::vector<uint64_t>{kArriveBase + 2, kLeaveBase + 2}));
    TaskControllerBase::Clear(character_.taskController);
    // The entity is a local and is forgotten only after the task that used it was cleared.
    InteractiveEntity::Forget(&entity);
}

}  // namespace
