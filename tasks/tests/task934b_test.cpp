/*
 * Runs Task934B on a character variant, one hand-stepped clock unit at a time, and checks its walk
 * and act states, its visit and time limits, how it ends and what it draws. A test adjusts params_
 * or the actor, calls Start to push the task, then alternates Tick with ending the sub-task by
 * hand, so a walk can end without the actor getting anywhere. Interaction points, their kinds, the
 * nav mesh, the random seed and the debug drawing are reached through static or free calls rather
 * than through the fixture, so tests put them in a known state first. How a task ended is read
 * from its static type, since the node is gone by then.
 */
#include <gtest/gtest.h>

#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/render/debug_draw.h"
#include "engine/tasks/task_controller_base.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/point_action_tasks.h"
#include "tasks/task934b.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"

namespace {

// GameTime keeps 32 fractional bits, so this is 1.0; the drawing test reads five of these back as
// "5.0" seconds.
constexpr GameTime kUnit = GameTime{1} << 32;
// The fixture never sets params_.pointKind, so the kind filed and stored here has to equal the
// task's default, which the defaults test pins at 74.
constexpr int32_t kKind = 74;
// Ids run on from here: SetUp places points 6 and 7, and StoreList builds its entries by the same
// count.
constexpr uint16_t kPoint = 6;

// A primary record that knows where its subject stands.
class KnownEntry : public KnowledgeEntryBase {
public:
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        // The x of 7 differs from the x of 1 in the params' location, so a test can tell which of
        // the two an approach came from.
        out->transform.position = Vec4{7.0f, 0.0f, 3.0f, 1.0f};
        return out;
    }
};

// Holds the entry by plain pointer without owning it; null means no primary entry, and a test can
// swap it between two starts.
class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A variant-E character at the origin with two free interaction points of the toured kind
// 5 m ahead and 5 m aside, one tick a clock unit.
class Task934BTest : public ::testing::Test {
public:
    void SetUp() override {
        InteractionPoints::Reset();
        InteractionKindDef kind;
        kind.kind = kKind;
        InteractionKindTable::File(GetInteractionKindTable(), kind);
        InteractionPoints::Place(kPoint, Vec4{0.0f, 0.0f, 5.0f, 1.0f});
        InteractionPoints::Place(kPoint + 1, Vec4{5.0f, 0.0f, 0.0f, 1.0f});
        clock_.now = 1000 * kUnit;
        actor_.clock = &clock_;
        StoreList(true, 2);
        Task934BParams::Init(&params_, LocationRef::At(Vec4{1.0f, 0.0f, 1.0f, 1.0f}));
        // Equal ends leave the random draw nothing to choose: exactly 2 visits and 40 units,
        // unless a test widens the range.
        params_.minVisits = params_.maxVisits = 2;
        params_.minDuration = params_.maxDuration = 40.0f;
        SeedRandom(7);
        TaskTypeRegistry::ResetCounts();
    }
    void TearDown() override {
        // The task goes first, while the points and the kind it works with still exist.
        TaskControllerBase::Clear(actor_.taskController);
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
    }
    // With withPoint false this still stores a list, only an empty one, which the task treats
    // differently from a list that was reset. Asking for more than 2 points would list ids that
    // SetUp has not placed.
    void StoreList(bool withPoint, int32_t points = 1) {
        InteractionCandidateList list;
        for (int32_t i = 0; withPoint && i < points; ++i) {
            list.entries[i].pointId = static_cast<uint16_t>(kPoint + i);
            list.entries[i].type = 1;
            list.count = i + 1;
        }
        Character::StoreInteractionList(&actor_, list, kKind);
    }
    // The push must succeed even when the task ends during its own start, as it does with zero
    // visits; the result is then null, so tests expecting a running task check it or rely on it
    // being there.
    Task934B* Start() {
        EXPECT_TRUE(
            TaskControllerBase::Push(actor_.taskController, 0, Task934B::kTypeId, &params_, sizeof(params_)));
        return Current();
    }
    // The type is checked before the downcast, so a controller that is empty or runs another task
    // gives null. Tests read null as the end of the tour.
    Task934B* Current() const {
        TaskNode* node = TaskControllerBase::GetCurrentState(actor_.taskController);
        return node != nullptr && TaskNode::IsOfType(node, Task934B::StaticType())
                   ? static_cast<Task934B*>(node)
                   : nullptr;
    }
    void Tick(int32_t count = 1) {
        for (int32_t i = 0; i < count; ++i) {
            // The clock moves before the update, so the first update after a start already sees
            // one unit elapsed.
            clock_.now += kUnit;
            TaskControllerBase::Update(actor_.taskController);
        }
    }
    std::string State() const {
        const Task934B* task = Current();
        return task != nullptr ? task->statusText : "";
    }
    // Kept on the type, not the node, so both values can be read after the task has left the
    // controller; they tell of the latest one to end.
    static uint32_t LastStatus() { return Task934B::StaticType()->lastStatus.load(); }
    static uint64_t LastResult() { return Task934B::StaticType()->lastResult.load(); }

    // Members are built in this order and destroyed in reverse, so this scope spans the whole life
    // of the actor, and clock_ outlives the actor that points to it.
    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    CharacterVariantE actor_;
    Task934BParams params_;
};

// Walk to the point, act there, walk again: two visits, then complete; the end releases the
// point and slot 2.
TEST_F(Task934BTest, EachVisitWalksToAFreePointAndActsThereUntilTheVisitsAreUsedUp) {
    Task934B* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->visits, 2);
    EXPECT_EQ(task->duration, 40.0f);
    EXPECT_EQ(Entity::GetMotionMode(&actor_), Task934B::kActionMode);
    EXPECT_EQ(actor_.controllerSlots->bankA[2].type, Task934B::kTourController);
    EXPECT_EQ(State(), "Task934B::WalkState");
    Tick();
    ASSERT_NE(task->MoveSubTask(), nullptr);
    EXPECT_EQ(Character::GetInteractionRecord(&actor_)->pointId, kPoint);
    EXPECT_EQ(task->MoveSubTask()->params.controllerRequest.type, Task934B::kTourController);
    // A visit is counted when its walk begins, not when it is done: 2 drops to 1 here, and to 0
    // with the second walk, although that visit still has to finish.
    EXPECT_EQ(task->visitsLeft, 1);
    EXPECT_EQ(task->pointTaken, 1);

    TaskNode::Complete(task->subTask);
    Tick(2);
    EXPECT_EQ(State(), "Task934B::ActState");
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, Task3F2D::StaticType())) << "acts on arrival";
    TaskNode::Complete(task->subTask);
    Tick(2);
    EXPECT_EQ(State(), "Task934B::WalkState");
    Tick();
    EXPECT_EQ(task->visitsLeft, 0);
    EXPECT_EQ(Character::GetInteractionRecord(&actor_)->pointId, kPoint + 1) << "not the point it stands at";
    // A failed walk does not fail the tour: two ticks on there is again a sub-task to complete,
    // and the task then ends as completed.
    TaskNode::Finish(task->subTask, kMoveToFailed);
    Tick(2);
    TaskNode::Complete(task->subTask);
    Tick(2);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(LastStatus(), kTaskCompleted);
    EXPECT_FALSE(InteractionRecord::IsValid(Character::GetInteractionRecord(&actor_)));
    EXPECT_EQ(actor_.controllerSlots->bankA[2].type, kDefaultControllerType);
}

TEST_F(Task934BTest, WithoutTheActOnArrivalAWalkEndsTheVisitAtOnceAndStartActingActsFirst) {
    params_.actOnArrival = 0;
    params_.minVisits = params_.maxVisits = 1;
    Task934B* task = Start();
    Tick();
    TaskNode::Complete(task->subTask);
    Tick(3);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(LastStatus(), kTaskCompleted);

    // actOnArrival is still 0 here, so it does not hold back the opening action. The sub-task
    // exists straight after the push, before any tick.
    params_.startActing = 1;
    task = Start();
    EXPECT_EQ(State(), "Task934B::ActState");
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, Task3F2D::StaticType())) << "entered to act";
}

// A walk under way holds the walk state, past 150 units too for a character that does not roam.
TEST_F(Task934BTest, ARunningWalkHoldsTheWalkState) {
    // The 161 ticks below would run past the fixture's 40 units and end the task, so the limit is
    // raised well beyond them.
    params_.minDuration = params_.maxDuration = 400.0f;
    Task934B* task = Start();
    Tick();
    const TaskNode* walk = task->subTask;
    ASSERT_NE(walk, nullptr);
    Tick(160);
    EXPECT_EQ(State(), "Task934B::WalkState");
    EXPECT_EQ(task->subTask, walk) << "150 units on, a walker that does not roam walks on";
}

// A roaming walker near the point it walks to takes the next point once 150 units have passed
// in the walk state, not before.
TEST_F(Task934BTest, ARoamingWalkerNearItsPointWalksOnOnlyAfterTheNearCheckSpan) {
    NavMesh::Reset();
    ASSERT_NE(NavMesh::AddArea(Vec4{-10.0f, -1.0f, -10.0f, 0.0f}, Vec4{10.0f, 1.0f, 10.0f, 0.0f}), nullptr);
    params_.minDuration = params_.maxDuration = 400.0f;
    actor_.activityFlags |= CharacterVariantE::kFreeToWander;
    actor_.transform.position = Vec4{0.0f, 0.0f, 4.2f, 1.0f};  // 0.8 m short of the first point
    Task934B* task = Start();
    Tick();
    const TaskNode* walk = task->subTask;
    ASSERT_NE(walk, nullptr);
    EXPECT_LT(Locomotion::GetRemainingPathLength(&actor_), Task934B::NearPathLength);
    // With the first tick this makes 141 units in the walk state, under 150; the 20 that follow
    // make 161 and cross it.
    Tick(140);
    EXPECT_EQ(task->subTask, walk) << "within 150 units the walk goes on";
    Tick(20);
    EXPECT_NE(task->subTask, walk) << "past them the walk state starts again";
    EXPECT_EQ(State(), "Task934B::WalkState");
    // The walk is cleared before the nav mesh it may be using is reset.
    TaskControllerBase::Clear(actor_.taskController);
    NavMesh::Reset();
}

// A record pushed without fields tours with the defaults; a range whose maximum lies below its
// minimum tours the minimum.
TEST_F(Task934BTest, TheDefaultsAndAnUpsideDownVisitRange) {
    ASSERT_TRUE(TaskControllerBase::Push(actor_.taskController, 0, Task934B::kTypeId, nullptr, 0));
    Task934B* task = Current();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->params.pointKind, 74);
    EXPECT_EQ(task->params.maxDuration, 60.0f);
    EXPECT_GE(task->visits, 1);
    EXPECT_LE(task->visits, 2);
    TaskControllerBase::Clear(actor_.taskController);
    params_.minVisits = 3;
    params_.maxVisits = 1;
    // One start could give 3 by luck if the draw were random, so it is repeated; with a minimum of
    // 3 and a maximum of 1 each must give 3.
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Start()->visits, 3);
        TaskControllerBase::Clear(actor_.taskController);
    }
}

TEST_F(Task934BTest, NoVisitsCompleteAtOnceAndTheVisitCountAndDurationAreDrawnInTheirRanges) {
    params_.minVisits = params_.maxVisits = 0;
    // The task completes inside the push, so no tick is needed before Current is null.
    Start();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(LastStatus(), kTaskCompleted);

    params_.minVisits = 1;
    params_.maxVisits = 3;
    params_.minDuration = 10.0f;
    params_.maxDuration = 20.0f;
    bool seen[4] = {};
    for (int32_t i = 0; i < 40; ++i) {
        Task934B* task = Start();
        // These two must stop the test on failure, because visits indexes seen on the next line;
        // its four slots let counts 1 to 3 be used directly, leaving slot 0 idle.
        ASSERT_GE(task->visits, 1);
        ASSERT_LE(task->visits, 3);
        seen[task->visits] = true;
        EXPECT_GE(task->duration, 10.0f);
        // The duration stays below its maximum, whereas a visit count may equal its own.
        EXPECT_LT(task->duration, 20.0f);
        TaskControllerBase::Clear(actor_.taskController);
    }
    EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
}

TEST_F(Task934BTest, AStaleListWaitsUntilTheTimeIsUpAndACurrentListWithoutAFreePointFinishes) {
    Character::ResetInteractionList(&actor_, kKind);
    // The actor already holds point 6 before the task starts, so the end of a task that took
    // nothing can be seen to leave that record alone.
    InteractionRecord held;
    InteractionRecord::Init(&held);
    held.pointId = kPoint;
    held.type = 1;
    Character::SetInteractionRecord(&actor_, held, false);
    Task934B* task = Start();
    // After 40 ticks the elapsed time equals the duration and the task still runs; it takes the
    // 41st to exceed it.
    Tick(40);
    EXPECT_EQ(task->subTask, nullptr) << "waits for the list";
    ASSERT_NE(Current(), nullptr);
    Tick();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(LastStatus(), kTaskCompleted) << "time is up after 40 s";
    EXPECT_EQ(Character::GetInteractionRecord(&actor_)->pointId, kPoint) << "a point it never took stays";
    EXPECT_EQ(actor_.controllerSlots->bankA[2].type, kDefaultControllerType) << "the end resets slot 2";

    // An empty list that is current gives the task nothing to wait for, so the first tick finishes
    // it with a result code instead of completing it.
    StoreList(false);
    Start();
    Tick();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(LastStatus(), kTaskFinished);
    EXPECT_EQ(LastResult(), Task934B::kNoFreePoint);
}

// A roaming character's clock and visits start afresh each tick, and it walks on from point to
// point without acting.
TEST_F(Task934BTest, WhileRoamingTheTimeNeverRunsOutAndTheVisitsAreRestored) {
    params_.startActing = 1;
    actor_.activityFlags |= CharacterVariantE::kFreeToWander;
    Task934B* task = Start();
    EXPECT_EQ(State(), "Task934B::WalkState") << "a roaming character walks first";
    Tick();
    ASSERT_NE(task->MoveSubTask(), nullptr);
    EXPECT_EQ(task->MoveSubTask()->params.settings.moveMode, 1);
    EXPECT_EQ(task->MoveSubTask()->params.settings.groupStateHash, Task934B::kRoamingGroupState);
    TaskNode::Complete(task->subTask);
    // 60 ticks are well past the 40 unit duration, so the task survives only because roaming keeps
    // restarting its clock.
    Tick(60);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(task->visitsLeft, task->visits);
    EXPECT_EQ(State(), "Task934B::WalkState");

    actor_.activityFlags = 0;
    // The count begins at the last roaming tick, so 41 more are needed to pass 40.
    Tick(41);
    EXPECT_EQ(Current(), nullptr) << "the time runs again once it stops roaming";
}

// The start refreshes the variant's approach toward what its primary record knows, and keeps
// its action mode in interaction mode 1.
TEST_F(Task934BTest, TheStartRefreshesTheApproachAndSetsTheActionModeOutsideInteractionModeOne) {
    KnownEntry entry;
    PrimaryKnowledge knowledge;
    knowledge.primary = &entry;
    actor_.knowledge = &knowledge;
    Entity::SetMotionMode(&actor_, 3, -1.0f);
    actor_.interactionModeWord = Task934B::kKeepModeInteraction;
    Start();
    EXPECT_EQ(LocationRef::GetPosition(actor_.approach).x, 7.0f);
    EXPECT_EQ(Entity::GetMotionMode(&actor_), 3) << "interaction mode 1 keeps the mode";
    TaskControllerBase::Clear(actor_.taskController);

    // The approach set by the first start is still on the actor, so this also shows that a start
    // clears an old one.
    knowledge.primary = nullptr;
    actor_.interactionModeWord = -1;
    Start();
    EXPECT_FALSE(LocationRef::IsValid(actor_.approach)) << "nothing known, no approach";
    EXPECT_EQ(Entity::GetMotionMode(&actor_), Task934B::kActionMode);
    // The knowledge and its entry are locals, while the actor lives on into TearDown and must not
    // keep pointing at them.
    actor_.knowledge = nullptr;
}

// The drawing: the elapsed and total time, the visits and those done, the near and far circles
// around the character and the location's circle.
TEST_F(Task934BTest, TheDrawingShowsTheTimeTheVisitsAndTheThreeRadii) {
    params_.locationRadius = 3.0f;
    Task934B* task = Start();
    ASSERT_NE(task, nullptr);
    Tick(5);
    // Done is visits less visitsLeft, so 2 with 1 left reads "1 done".
    task->visitsLeft = 1;
    // Moves the character to x = 2, away from the location at x = 1, so each circle's centre shows
    // which of the two it follows.
    actor_.transform.position = Vec4{2.0f, 0.0f, 0.0f, 1.0f};
    // Text and spheres gather in a shared store, so it is emptied to make the counts below those
    // of this one call.
    DebugDraw::Clear();
    task->DrawDebug();
    ASSERT_EQ(DebugDraw::TextCount(), 2u);
    EXPECT_STREQ(DebugDraw::TextAt(0).text, "5.0 / 40.0 s");
    EXPECT_STREQ(DebugDraw::TextAt(1).text, "2 visits, 1 done");
    EXPECT_GT(DebugDraw::TextAt(1).position.y, DebugDraw::TextAt(0).position.y) << "one line over the other";
    EXPECT_GT(DebugDraw::TextAt(0).position.y, 0.0f) << "over the character";
    ASSERT_EQ(DebugDraw::SphereCount(), 3u);
    const DebugSphere near = DebugDraw::SphereAt(0);
    const DebugSphere far = DebugDraw::SphereAt(1);
    const DebugSphere location = DebugDraw::SphereAt(2);
    EXPECT_EQ(near.radius, 8.0f);
    EXPECT_EQ(near.colour, 0xff00ffffu);
    EXPECT_EQ(near.centre.x, 2.0f);
    EXPECT_EQ(far.radius, 15.0f);
    EXPECT_EQ(far.colour, 0xff00ff00u);
    EXPECT_EQ(location.radius, 3.0f);
    EXPECT_EQ(location.colour, 0xffff00ffu);
    EXPECT_EQ(location.centre.x, 1.0f);
    EXPECT_EQ(location.centre.z, 1.0f);
    DebugDraw::Clear();
}

}  // namespace
