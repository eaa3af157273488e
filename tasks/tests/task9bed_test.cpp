/*
 * Drives a Task9BED node through its linger, probe, approach and wander states and checks what
 * each one does to the character. The tests put planes and surface markers into global registries,
 * start the node through a character's task controller, then move a hand-held clock and update the
 * node step by step. Sub-tasks are ended by hand, so no walk or action has to play out. A state
 * change is first requested and then applied by the state runner, which is why several checks
 * follow a StateRunner::Sync. The last test draws a node that was never started.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "engine/core/random.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/surface_markers.h"
#include "engine/tasks/task_controller_base.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/action_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task9bed.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"

namespace {

// One unit is 2^32 in GameTime, so spans are written as a count times kUnit: 1500 * kUnit is 1500
// units.
constexpr GameTime kUnit = GameTime{1} << 32;
// The wall the probes see: only the lower cast's filter takes it.
constexpr uint32_t kWallFilter = 0x8;

class SeenRecord : public KnowledgeEntryBase {
public:
    // Init comes before the position because it sets up the whole record in the caller's storage.
    // The z of 4 is the value the look-point check expects.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = Vec4{3.0f, 1.0f, 4.0f, 1.0f};
        return out;
    }
};

class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    // The record is borrowed from the test, and a null record means there is no primary entry.
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

// A runner whose own class mask the test sets.
class Runner : public CharacterVariantA {
public:
    // Reads the field on each call, so a test can change the mask between two starts of the same
    // runner.
    uint32_t GetClassMask() const override { return mask; }
    uint32_t mask = 0;
};

class SurfaceSpotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed keeps random choices the same from run to run.
        SeedRandom(5);
        // The scene and the markers are static and outlive a test, so leftovers from an earlier
        // one would be hit by the probes here.
        SpatialScene::Clear();
        SurfaceMarkers::Clear();
        // Far enough from zero that looking back 1501 units still gives a positive time.
        clock.now = 100000 * kUnit;
        for (Character* c : {static_cast<Character*>(&plain), static_cast<Character*>(&runner)}) {
            c->clock = &clock;
            c->componentTable = CharacterComponentTable::Create();
        }
        // 100 units is well inside the 1500 after which a runner lingers instead of probing.
        runner.lastActTime = clock.now - 100 * kUnit;  // acted a short while ago: it probes
        Task9BEDParams::Init(&params);
        // The goal at z = 10 lies behind the wall the tests put at z = 5, so a probe along +z
        // meets the wall before the goal.
        params.location = LocationRef::At(Vec4{0.0f, 0.0f, 10.0f, 1.0f});
    }
    // The controllers are cleared while the clock and the characters still exist, because ending a
    // node can write a cool-down computed from the clock.
    void TearDown() override {
        TaskControllerBase::Clear(plain.taskController);
        TaskControllerBase::Clear(runner.taskController);
        SpatialScene::Clear();
        SurfaceMarkers::Clear();
    }
    // Pushes the task with the fixture's params and returns the node that became current. The
    // check is an EXPECT because ASSERT cannot be used in a function that returns a value; callers
    // therefore test the result for null.
    Task9BED* Start(Character* c) {
        EXPECT_TRUE(
            TaskControllerBase::Push(c->taskController, 2, Task9BED::kTypeId, &params, sizeof(params)));
        return static_cast<Task9BED*>(TaskControllerBase::GetCurrentState(c->taskController));
    }
    // The clock moves before the update, so the node sees the new time: a step of 1500 units is
    // judged as 1500 units elapsed.
    void Step(TaskNode* task, GameTime advance = kUnit) {
        clock.now += advance;
        task->Update();
    }
    // A plane holds the points whose dot product with the normal equals the distance. Normal (0,
    // 0, -1) with distance -5 gives -z = -5, a wall at z = 5 that faces back along the probe.
    void AddWall(const Vec4& normal, float distance) {
        SpatialScene::AddPlane(normal, distance, SceneShapeInfo{nullptr, 0, kWallFilter});
    }
    // A marker in front of the wall, facing along the probe unless turned.
    void AddMarker(uint32_t flags, const Vec4& facing = Vec4{0.0f, 0.0f, 1.0f, 0.0f}) {
        // The marker sits 0.2 in front of the wall at z = 5. Its class mask of 0x1 is what the
        // runner's own mask is weighed against.
        SurfaceMarker marker;
        marker.position = Vec4{0.0f, 0.0f, 4.8f, 1.0f};
        marker.flags = flags;
        marker.classMask = 0x1;
        marker.pointB = facing;
        ASSERT_TRUE(SurfaceMarkers::Add(marker));
    }
    // Two updates: the probe is begun, then read; the state it chose is then applied.
    void Probe(Task9BED* task) {
        // An ASSERT in a helper leaves only the helper, so callers still check the state they
        // expect afterwards.
        ASSERT_TRUE(task->IsInState(&Task9BED::kProbeState));
        Step(task);
        Step(task);
        StateRunner::Sync(&task->runner);
    }

    // Declared before the characters that point to it, so it is destroyed after them.
    EntityClock clock{};
    Character plain;
    Runner runner;
    Task9BEDParams params;
};

TEST_F(SurfaceSpotTest, AnyCharacterButTheRunnerLingersLooksAtItsRecordAndCompletesAfterItsTime) {
    SeenRecord record;
    PrimaryKnowledge knowledge;
    // The knowledge must be in place before the task's first update, which takes the look point
    // from the record.
    knowledge.record = &record;
    knowledge.Flags |= ActorKnowledge::kFlagA;
    plain.knowledge = &knowledge;
    Task9BED* task = Start(&plain);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->IsInState(&Task9BED::kLingerState));
    // The limit is exclusive: at 1500 units the task still runs, and the further single unit
    // below, 1501 in all, completes it.
    Step(task, 1500 * kUnit);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning) << "1500 units is not past the limit";
    EXPECT_EQ(plain.combat.hasLookPoint, 1);
    EXPECT_EQ(plain.combat.lookPoint.z, 4.0f);
    Step(task);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskCompleted);
    // The knowledge is a local that dies before TearDown runs, so the character must not keep
    // pointing to it.
    plain.knowledge = nullptr;

    // The same limit seen from the other side: a last act 1501 units back is too old to probe,
    // while the 100 units of SetUp are not.
    runner.lastActTime = clock.now - 1501 * kUnit;
    EXPECT_TRUE(Start(&runner)->IsInState(&Task9BED::kLingerState)) << "a runner that acted long ago lingers";
}

TEST_F(SurfaceSpotTest, AWallWithAFacingMarkerIsApproachedAndActedAt) {
    AddWall(Vec4{0.0f, 0.0f, -1.0f, 0.0f}, -5.0f);
    AddMarker(0);
    Task9BED* task = Start(&runner);
    ASSERT_NE(task, nullptr);
    Probe(task);
    ASSERT_TRUE(task->IsInState(&Task9BED::kApproachState));
    // The hit lies on the wall at z = 5; the tolerance leaves room for the cast's own precision or
    // width.
    EXPECT_NEAR(task->spot.z, 5.0f, 0.15f);
    EXPECT_EQ(task->surfaceNormal.z, -1.0f);
    EXPECT_EQ(runner.linkedTargetUpdates, 1u) << "the probe hands the place to the runner";
    Step(task);
    ASSERT_NE(task->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task->subTask, MoveToTask::StaticType()));
    const Vec4 stand =
        LocationRef::GetPosition(static_cast<const MoveToTask*>(task->subTask)->params.destination);
    EXPECT_LT(stand.z, task->spot.z) << "the character stands in front of the surface";
    // Ending the walk by hand stands in for arriving. Two updates follow before the acting
    // sub-task is looked for, since the approach has to see the end and the next step has to start
    // its own sub-task.
    TaskNode::Complete(task->subTask);
    Step(task);
    Step(task);
    ASSERT_NE(task->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task->subTask, TaskFC99::StaticType()));
    const auto* act = static_cast<const TaskFC99*>(task->subTask);
    EXPECT_EQ(act->params.target.z, stand.z) << "it acts where it stands";
    EXPECT_EQ(act->params.actionKind, 64);
    TaskNode::Complete(task->subTask);
    Step(task);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskCompleted);
    // The time of the act is stored when the task completes, and it decides whether the next start
    // probes or lingers.
    EXPECT_EQ(runner.lastActTime, clock.now);
    // The cool-down is checked only after this clear, because it is written when the node ends,
    // not when its status turns to completed.
    TaskControllerBase::Clear(runner.taskController);
    EXPECT_EQ(runner.nextRunTime, clock.now + Task9BED::kCooldown) << "the end writes the cool-down";
}

// What the probe rejects sends the character wandering.
TEST_F(SurfaceSpotTest, FloorLikeSurfacesHighSurfacesAndUnusableMarkersAreRejected) {
    // Each case breaks one condition of the accepted setup, a wall at z = 5 with an unflagged
    // marker facing along +z. "Nothing hit" moves the wall to z = 50, past the goal. "Floor-like"
    // tilts the normal up to y = 0.8; its plane passes through (0, 0.5, 5), since 0.8 * 0.5 - 0.6
    // * 5 = -2.6. The filter 0xffffffff lets the upper cast hit as well, which makes the surface
    // too high.
    const struct Case {
        const char* name;
        Vec4 normal;
        float distance;
        uint32_t filter;
        uint32_t markerFlags;
        Vec4 markerFacing;
        uint32_t runnerMask = 0;
    } cases[] = {
        {"nothing hit", Vec4{0.0f, 0.0f, -1.0f, 0.0f}, -50.0f, kWallFilter, 0, Vec4{0.0f, 0.0f, 1.0f, 0.0f}},
        {"floor-like", Vec4{0.0f, 0.8f, -0.6f, 0.0f}, -2.6f, kWallFilter, 0, Vec4{0.0f, 0.0f, 1.0f, 0.0f}},
        {"the upper cast hits too", Vec4{0.0f, 0.0f, -1.0f, 0.0f}, -5.0f, 0xffffffff, 0,
         Vec4{0.0f, 0.0f, 1.0f, 0.0f}},
        {"marker flag bit 0", Vec4{0.0f, 0.0f, -1.0f, 0.0f}, -5.0f, kWallFilter, 0x1,
         Vec4{0.0f, 0.0f, 1.0f, 0.0f}},
        {"marker flag bit 3", Vec4{0.0f, 0.0f, -1.0f, 0.0f}, -5.0f, kWallFilter, 0x8,
         Vec4{0.0f, 0.0f, 1.0f, 0.0f}},
        {"marker turned away", Vec4{0.0f, 0.0f, -1.0f, 0.0f}, -5.0f, kWallFilter, 0,
         Vec4{1.0f, 0.0f, 0.0f, 0.0f}},
        {"marker facing back, one-sided", Vec4{0.0f, 0.0f, -1.0f, 0.0f}, -5.0f, kWallFilter, 0,
         Vec4{0.0f, 0.0f, -1.0f, 0.0f}},
        {"the marker names only classes the runner does not take", Vec4{0.0f, 0.0f, -1.0f, 0.0f}, -5.0f,
         kWallFilter, 0, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0x1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Planes and markers add up, so without clearing, the wall of one case would still be
        // there for the next.
        SpatialScene::Clear();
        SurfaceMarkers::Clear();
        SpatialScene::AddPlane(k.normal, k.distance, SceneShapeInfo{nullptr, 0, k.filter});
        AddMarker(k.markerFlags, k.markerFacing);
        // The mask names classes to leave out: a marker of 0x1 is refused under mask 0x1 but
        // accepted under 0 and, further down, under 0x2.
        runner.mask = k.runnerMask;
        Task9BED* task = Start(&runner);
        ASSERT_NE(task, nullptr);
        Probe(task);
        EXPECT_TRUE(task->IsInState(&Task9BED::kWanderState));
        // Ends the node so that the next case starts a new one in its probe state.
        TaskControllerBase::Clear(runner.taskController);
    }
    // A two-sided marker facing back is used all the same.
    SpatialScene::Clear();
    SurfaceMarkers::Clear();
    AddWall(Vec4{0.0f, 0.0f, -1.0f, 0.0f}, -5.0f);
    SurfaceMarker twoSided;
    twoSided.position = Vec4{0.0f, 0.0f, 4.8f, 1.0f};
    twoSided.classMask = 0x1;
    twoSided.pointB = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
    twoSided.twoSided = 1;
    ASSERT_TRUE(SurfaceMarkers::Add(twoSided));
    // The last case left the mask at 0x1, which would refuse this marker for its class and hide
    // the two-sided rule.
    runner.mask = 0;
    Task9BED* both = Start(&runner);
    ASSERT_NE(both, nullptr);
    Probe(both);
    EXPECT_TRUE(both->IsInState(&Task9BED::kApproachState));
    TaskControllerBase::Clear(runner.taskController);

    // The same marker serves a runner whose mask leaves one of its classes out.
    SpatialScene::Clear();
    SurfaceMarkers::Clear();
    AddWall(Vec4{0.0f, 0.0f, -1.0f, 0.0f}, -5.0f);
    AddMarker(0);
    runner.mask = 0x2;
    Task9BED* task = Start(&runner);
    ASSERT_NE(task, nullptr);
    Probe(task);
    EXPECT_TRUE(task->IsInState(&Task9BED::kApproachState));
}

TEST_F(SurfaceSpotTest, AProbeThatNeverFinishesGivesUpAfterItsTime) {
    Task9BED* task = Start(&runner);
    ASSERT_NE(task, nullptr);
    // Nothing is in the scene and the first update comes with 90 units already gone. That is not
    // yet past the limit, so the probe goes on; one more unit, 91, ends it.
    Step(task, 90 * kUnit);
    StateRunner::Sync(&task->runner);
    EXPECT_TRUE(task->IsInState(&Task9BED::kProbeState)) << "at its time it still probes";
    Step(task, kUnit);
    StateRunner::Sync(&task->runner);
    EXPECT_TRUE(task->IsInState(&Task9BED::kWanderState)) << "the begin that found no result gave up";
}

// A first leg ended with status 2 completes at once; one that completed sends the character
// home, and the home leg's end, either way, completes the node.
TEST_F(SurfaceSpotTest, TheWanderLegsFollowTheirStatus) {
    for (const bool firstFails : {true, false}) {
        for (const bool homeFails : {true, false}) {
            SCOPED_TRACE(std::string(firstFails ? "first fails" : "first completes") +
                         (homeFails ? ", home fails" : ", home completes"));
            Task9BED* task = Start(&runner);
            ASSERT_NE(task, nullptr);
            // Enters the state directly, so the legs are tested without a probe that has to fail
            // first.
            task->EnterWanderState();
            StateRunner::Sync(&task->runner);
            Step(task);
            ASSERT_NE(task->subTask, nullptr);
            // Kept only to compare addresses; it is not dereferenced once the leg has ended.
            const TaskNode* first = task->subTask;
            Step(task);
            EXPECT_EQ(task->subTask, first) << "a running leg is waited for";
            if (firstFails)
                TaskNode::Finish(task->subTask, 0x1);
            else
                TaskNode::Complete(task->subTask);
            Step(task);
            if (firstFails) {
                EXPECT_EQ(TaskNode::GetStatus(task), kTaskCompleted);
            } else {
                EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning);
                ASSERT_NE(task->subTask, nullptr);
                EXPECT_NE(task->subTask, first) << "the home leg";
                // The outcome of the home leg is set only here, since a failed first leg has
                // already completed the task.
                if (homeFails)
                    TaskNode::Finish(task->subTask, 0x1);
                else
                    TaskNode::Complete(task->subTask);
                Step(task);
                EXPECT_EQ(TaskNode::GetStatus(task), kTaskCompleted);
            }
            TaskControllerBase::Clear(runner.taskController);
        }
    }
}

TEST_F(SurfaceSpotTest, WithoutAnOwnerTheTaskWaits) {
    Task9BED orphan(&params);
    // No controller starts this node, so the running status is set by hand before the update.
    orphan.status = kTaskRunning;
    orphan.Update();
    EXPECT_EQ(TaskNode::GetStatus(&orphan), kTaskRunning);
}

// A timed status lets the character wander only where it covers the point: one whose linked
// entity is gone covers nothing, so the wanderer finds no destination and lingers.
TEST_F(SurfaceSpotTest, ATimedStatusLimitsWhereTheCharacterWanders) {
    Character linked;
    TimedStatus status;
    TimedStatus::Init(&status);
    runner.timedStatus = &status;
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "linked entity live" : "linked entity gone");
        // An empty handle takes the place of an entity that is gone; the status itself stays
        // attached to the runner in both passes.
        status.linked = live ? linked.GetHandle() : EntityHandle{};
        Task9BED* task = Start(&runner);
        ASSERT_NE(task, nullptr);
        task->EnterWanderState();
        StateRunner::Sync(&task->runner);
        Step(task);
        // Without a destination the update asks for the linger state, and this sync makes it
        // current before the check.
        StateRunner::Sync(&task->runner);
        if (live) {
            EXPECT_TRUE(task->IsInState(&Task9BED::kWanderState));
            EXPECT_NE(task->subTask, nullptr) << "a leg to a covered point";
        } else {
            EXPECT_TRUE(task->IsInState(&Task9BED::kLingerState));
            EXPECT_EQ(task->subTask, nullptr);
        }
        TaskControllerBase::Clear(runner.taskController);
    }
    // The status is a local, so the runner must let go of it before the test returns.
    runner.timedStatus = nullptr;
}

// The drawing shows the chosen spot and its surface normal, and nothing before a spot is chosen.
TEST(Task9BEDDrawTest, TheSpotIsDrawnWithItsNormalOnlyOnceChosen) {
    Task9BEDParams params;
    Task9BEDParams::Init(&params);
    Task9BED node(&params);
    // The drawing lists are global, so they are emptied before counting and again at the end.
    DebugDraw::Clear();
    node.DebugDraw();
    EXPECT_EQ(DebugDraw::SphereCount() + DebugDraw::LineCount(), 0u);
    // The fields a probe would fill are set by hand. The line should start at the spot and run one
    // unit along the normal, so its end is at z = 2 - 1 = 1.
    node.spot = Vec4{1.0f, 0.0f, 2.0f, 1.0f};
    node.surfaceNormal = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
    node.spotLocation = LocationRef::At(node.spot);
    node.DebugDraw();
    ASSERT_EQ(DebugDraw::SphereCount(), 1u);
    ASSERT_EQ(DebugDraw::LineCount(), 1u);
    EXPECT_EQ(DebugDraw::SphereAt(0).centre.z, 2.0f);
    EXPECT_EQ(DebugDraw::LineAt(0).to.z, 1.0f) << "along the normal";
    EXPECT_NE(DebugDraw::SphereAt(0).colour, DebugDraw::LineAt(0).colour);
    DebugDraw::Clear();
}

}  // namespace
