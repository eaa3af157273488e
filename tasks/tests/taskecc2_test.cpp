#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/navigation/locomotion.h"
#include "engine/render/debug_draw.h"
#include "engine/tasks/task_controller_base.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/taskecc2.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;

// A character whose fallback tracked entity the test names.
class Keeper : public Character {
public:
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    WorldEntity* tracked = nullptr;
};

Vec4 BlockPoint(const TypedValue& value) {
    Vec4 point{};
    if (const void* block = value.GetOwnedBlock()) std::memcpy(&point, block, sizeof(point));
    return point;
}

void ExpectNear(const Vec4& a, const Vec4& b, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// A character at (10, 0, 10) turned a quarter about +y (its forward points along world +x),
// and a target entity facing world +z.
class TaskECC2Test : public ::testing::Test {
public:
    void SetUp() override {
        clock_.now = 1000 * kUnit;
        character_.clock = &clock_;
        character_.transform.position = Vec4{10.0f, 0.0f, 10.0f, 1.0f};
        character_.transform.rotation = Quat{0.0f, 0.70710678f, 0.0f, 0.70710678f};
        target_.transform.position = Vec4{14.0f, 0.0f, 10.0f, 1.0f};
        TaskECC2Params::Init(&params_);
    }
    void TearDown() override { TaskControllerBase::Clear(character_.taskController); }
    TaskECC2* Start() {
        EXPECT_TRUE(TaskControllerBase::Push(character_.taskController, 1, TaskECC2::kTypeId, &params_,
                                             sizeof(params_)));
        TaskNode* node = TaskControllerBase::GetCurrentState(character_.taskController);
        return node != nullptr && TaskNode::IsOfType(node, TaskECC2::StaticType())
                   ? static_cast<TaskECC2*>(node)
                   : nullptr;
    }
    void Tick() {
        clock_.now += kUnit;
        TaskControllerBase::Update(character_.taskController);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Keeper character_;
    Character target_;
    Character tracked_;
    TaskECC2Params params_;
};

TEST_F(TaskECC2Test, TheRecordKeepsItsScriptLayout) {
    EXPECT_EQ(offsetof(TaskECC2Params, target), 8u);
    EXPECT_LT(offsetof(TaskECC2Params, target), offsetof(TaskECC2Params, goalPoint));
    EXPECT_LT(offsetof(TaskECC2Params, goalPoint), offsetof(TaskECC2Params, offset));
    EXPECT_LT(offsetof(TaskECC2Params, offset), offsetof(TaskECC2Params, radius));
    EXPECT_EQ(offsetof(TaskECC2Params, margin), offsetof(TaskECC2Params, radius) + 4);
    EXPECT_EQ(offsetof(TaskECC2Params, flags), offsetof(TaskECC2Params, margin) + 4);
    EXPECT_GT(offsetof(TaskECC2Params, lookMode), offsetof(TaskECC2Params, flags));
    TaskECC2Params record;
    record.goalPoint = Vec4{1, 2, 3, 1};
    record.flags = 0x07;
    record.radius = 2.0f;
    record.margin = 0.2f;
    TaskECC2::ResetGoal(&record);
    EXPECT_EQ(record.goalPoint, Vec4{});
    EXPECT_EQ(record.flags, 0x05) << "only the move-mode-on bit is reset";
    EXPECT_EQ(record.radius, 6.0f);
    EXPECT_EQ(record.margin, 1.0f);
}

// The goal, in the character's frame: the target's position with a segment along the offset,
// the target's forward axis or nothing; without a target the goal point and the offset or the
// character's own place, at the goal's height.
TEST_F(TaskECC2Test, TheGoalFollowsTheTargetAndFallsBackToTheGoalPoint) {
    const struct {
        const char* what;
        bool target;
        Vec4 offset;
        uint8_t flags;
        Vec4 goal0;
        Vec4 goal1;
    } cases[] = {
        // Target 4 m along world +x: straight ahead in the character's frame (+z). Its forward
        // (world +z) is the character's -x.
        {"the target's forward axis", true, Vec4{}, 0, Vec4{0, 0, 4, 1}, Vec4{-2, 0, 4, 1}},
        {"the offset, flattened", true, Vec4{3, 5, 0, 0}, 0, Vec4{0, 0, 4, 1}, Vec4{2, 0, 4, 1}},
        {"an offset straight ahead", true, Vec4{0, 0, 3, 0}, 0, Vec4{0, 0, 4, 1}, Vec4{0, 0, 6, 1}},
        {"an offset straight up", true, Vec4{0, 3, 0, 0}, 0, Vec4{0, 0, 4, 1}, Vec4{0, 0, 4, 1}},
        {"no offset", true, Vec4{3, 5, 0, 0}, TaskECC2Params::kNoOffset, Vec4{0, 0, 4, 1}, Vec4{0, 0, 4, 1}},
        {"no target, the offset", false, Vec4{1, 3, 0, 0}, 0, Vec4{2, 1, 2, 1}, Vec4{3, 1, 2, 1}},
        {"no target, no offset", false, Vec4{1, 3, 0, 0}, TaskECC2Params::kNoOffset, Vec4{2, 1, 2, 1},
         Vec4{0, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        params_.target = c.target ? target_.GetHandle() : EntityHandle{};
        params_.goalPoint = Vec4{2, 1, 2, 1};
        params_.offset = c.offset;
        params_.flags = c.flags;
        Vec4 goal0;
        Vec4 goal1;
        TaskECC2::ComputeGoal(&character_, params_, &goal0, &goal1);
        SCOPED_TRACE(c.what);
        ExpectNear(goal0, c.goal0, "goal0");
        ExpectNear(goal1, c.goal1, "goal1");
    }
}

// A target of the axis type stretches the goal along whichever of its own axes lies most in
// line with the way back to the character, turned toward the character; a target of another
// type uses its forward axis. The target stands 30 degrees turned about +y at (14, 0, 12), so
// its +z axis, not its +x, lies nearest the way back.
TEST_F(TaskECC2Test, AnAxisTargetStretchesTheGoalAlongItsAxisNearestTheCharacter) {
    static ClassDescriptor axisClass{};
    static const bool registered = [] {
        TypeRegistry::Register(&axisClass, nullptr, TaskECC2::kAxisTargetType, nullptr, 0, 0);
        TypeRegistry::Build();
        return true;
    }();
    ASSERT_TRUE(registered);
    WorldEntity axisTarget;
    axisTarget.transform.position = Vec4{14.0f, 0.0f, 12.0f, 1.0f};
    axisTarget.transform.rotation = Quat{0.0f, 0.25881905f, 0.0f, 0.96592583f};
    params_.target = axisTarget.GetHandle();
    const struct {
        const char* what;
        bool axisType;
        Vec4 goal1;
    } cases[] = {
        // -(0.5, 0, 0.866) in the world, (0.866, 0, -0.5) in the character's frame, 2 m long.
        {"the axis type", true, Vec4{-0.26795f, 0.0f, 3.0f, 1.0f}},
        {"another type", false, Vec4{-3.73205f, 0.0f, 5.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        axisTarget.typeRecord = c.axisType ? TypeRegistry::RecordOf(&axisClass) : target_.typeRecord;
        Vec4 goal0;
        Vec4 goal1;
        TaskECC2::ComputeGoal(&character_, params_, &goal0, &goal1);
        SCOPED_TRACE(c.what);
        ExpectNear(goal0, Vec4{-2.0f, 0.0f, 4.0f, 1.0f}, "goal0");
        ExpectNear(goal1, c.goal1, "goal1");
    }
}

TEST_F(TaskECC2Test, TheRepliesGiveTheWidenedRadiusAndTheGoalInTheWorld) {
    params_.radius = 3.0f;
    params_.target = target_.GetHandle();
    TaskECC2* task = Start();
    ASSERT_NE(task, nullptr);
    TypedValue reply;
    TaskNode::SendMessage(task, &reply, TaskECC2::kRadiusQuery);
    EXPECT_EQ(reply.tag, ValueTag::Float);
    EXPECT_FLOAT_EQ(EventArg::GetFloat(reply, 0.0f), 3.0f + TaskECC2::ReplyRadiusExtra);
    TaskNode::SendMessage(task, &reply, TaskECC2::kGoalQuery);
    EXPECT_EQ(reply.tag, ValueTag::OwnedBlock);
    ExpectNear(BlockPoint(reply), target_.transform.position, "the target's place");
    TypedValue untouched;
    TaskNode::SendMessage(task, &untouched, 0x1234);
    EXPECT_EQ(untouched.GetOwnedBlock(), nullptr) << "another message gets no reply";

    // A target gone: the goal point, taken in the character's frame, goes through the same turn.
    task->params.target = EntityHandle{};
    task->params.goalPoint = Vec4{0, 0, 2, 1};
    TaskNode::SendMessage(task, &reply, TaskECC2::kGoalQuery);
    ExpectNear(BlockPoint(reply), Vec4{12, 0, 10, 1}, "two metres ahead of the character");
}

// Just outside the radius the character turns toward its tracked entity unless the look mode
// says not to; inside it gets its move-mode flag. The stop message completes the task at the
// next update, and the end sets hint bit 0x80.
TEST_F(TaskECC2Test, OutsideTheRadiusItTurnsTowardTheTrackedEntityAndTheStopCompletesIt) {
    character_.tracked = &tracked_;
    params_.target = target_.GetHandle();
    params_.radius = 3.5f;  // the target stands 4 m away: past radius - margin, within radius + margin
    TaskECC2* task = Start();
    ASSERT_NE(task, nullptr);
    Tick();
    ASSERT_NE(task->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task->subTask, Task5E3E::StaticType()));
    const auto* turn = static_cast<const Task5E3E*>(task->subTask);
    EXPECT_EQ(turn->params.mode, Task5E3EParams::kTurnToEntity);
    EXPECT_EQ(turn->params.target, tracked_.GetHandle());
    character_.locomotionHints = 0;
    TaskControllerBase::Clear(character_.taskController);
    EXPECT_NE(character_.locomotionHints & TaskECC2::kHintBit, 0) << "the end sets the hint";

    params_.lookMode = 1;
    task = Start();
    Tick();
    EXPECT_EQ(task->subTask, nullptr) << "look mode 1 turns nothing";
    TaskControllerBase::Clear(character_.taskController);

    params_.lookMode = 0;
    params_.radius = 6.0f;
    params_.flags = TaskECC2Params::kMoveModeOn;
    task = Start();
    DebugDraw::Clear();
    Tick();
    EXPECT_EQ(task->subTask, nullptr) << "inside the radius";
    EXPECT_EQ(DebugDraw::SphereCount(), 0u) << "the tick's reach test draws nothing";
    EXPECT_FALSE(Locomotion::GetMoveModeFlag(&character_)) << "not moving already counts as the move mode";
    TypedValue reply;
    TaskNode::SendMessage(task, &reply, TaskECC2::kStopMessage);
    EXPECT_NE(TaskControllerBase::GetCurrentState(character_.taskController), nullptr);
    Tick();
    EXPECT_EQ(TaskControllerBase::GetCurrentState(character_.taskController), nullptr);
    EXPECT_EQ(TaskECC2::StaticType()->lastStatus.load(), kTaskCompleted);
}

// Farther than radius + margin the character walks to the goal and follows it; a running walk
// takes the moved goal; once the walk is over near the goal the hold state stops the character.
TEST_F(TaskECC2Test, WellOutsideTheRadiusItWalksToTheGoalAndHoldsOnceTheWalkIsOver) {
    params_.target = target_.GetHandle();
    params_.flags = TaskECC2Params::kNoOffset | TaskECC2Params::kMoveModeOn;
    params_.radius = 2.0f;  // the target stands 4 m away, past 2 + 1
    TaskECC2* task = Start();
    ASSERT_NE(task, nullptr);
    Tick();
    ASSERT_NE(task->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task->subTask, MoveToTask::StaticType()));
    const auto* walk = static_cast<const MoveToTask*>(task->subTask);
    ExpectNear(LocationRef::GetPosition(walk->params.destination), target_.transform.position,
               "to the target");
    EXPECT_EQ(walk->params.limitA, TaskECC2::StopBlend) << "the move mode sets the limits";
    Tick();
    EXPECT_STREQ(task->statusText, "TaskECC2::FollowState");

    target_.transform.position = Vec4{18.0f, 0.0f, 10.0f, 1.0f};
    Tick();
    ASSERT_EQ(task->subTask, walk) << "the same walk";
    ExpectNear(LocationRef::GetPosition(walk->params.destination), target_.transform.position, "redirected");

    TaskNode::Complete(task->subTask);
    character_.transform.position = Vec4{17.5f, 0.0f, 10.0f, 1.0f};
    Locomotion::SetMoveState(&character_, Locomotion::kMoving);
    Tick();
    Tick();
    EXPECT_STREQ(task->statusText, "TaskECC2::HoldState");
    EXPECT_NE(Locomotion::GetMoveState(&character_), Locomotion::kMoving) << "leaving the follow stops";

    // Ending the task while it follows stops the character too.
    target_.transform.position = Vec4{27.5f, 0.0f, 10.0f, 1.0f};
    Tick();
    Tick();
    ASSERT_STREQ(task->statusText, "TaskECC2::FollowState");
    Locomotion::SetMoveState(&character_, Locomotion::kMoving);
    TaskControllerBase::Clear(character_.taskController);
    EXPECT_NE(Locomotion::GetMoveState(&character_), Locomotion::kMoving) << "the end leaves the follow";
}

// Which move mode a moving character inside the radius is given: off wins over on; otherwise
// on, or recently near the goal (beyond its start along the segment) while away from the goal
// point.
// A blocked character faces the goal through its focus point, in world space; an unblocked one
// gets hint bit 0x80 instead.
TEST_F(TaskECC2Test, ABlockedCharacterFocusesOnTheGoalAnUnblockedOneTakesTheHint) {
    params_.target = target_.GetHandle();
    params_.radius = 6.0f;
    Locomotion::SetBlocked(&character_, true);
    TaskECC2* task = Start();
    ASSERT_NE(task, nullptr);
    character_.locomotionHints = 0;
    Tick();
    ExpectNear(character_.focusPoint, target_.transform.position, "the focus");
    EXPECT_EQ(character_.locomotionHints & TaskECC2::kHintBit, 0);
    Locomotion::SetBlocked(&character_, false);
    character_.focusPoint = Vec4{};
    Tick();
    EXPECT_NE(character_.locomotionHints & TaskECC2::kHintBit, 0);
    EXPECT_EQ(character_.focusPoint.x, 0.0f) << "no focus while unblocked";
}

TEST_F(TaskECC2Test, MoveModeOffWinsAndRecentNearnessTurnsTheMoveModeOn) {
    Locomotion::SetMoveState(&character_, Locomotion::kMoving);  // a move in mode 1
    const struct {
        const char* what;
        uint8_t flags;
        Vec4 goalPoint;
        bool expected;
    } cases[] = {
        {"both bits", TaskECC2Params::kMoveModeOff | TaskECC2Params::kMoveModeOn, Vec4{0, 0, 3, 1}, false},
        {"on", TaskECC2Params::kMoveModeOn, Vec4{0, 0, 3, 1}, true},
        // The segment from the goal point (1 m ahead) runs back past the character.
        {"recently near", 0, Vec4{0, 0, 1, 1}, true},
        {"near but at the goal point", 0, Vec4{0, 0, 0.2f, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Locomotion::SetMoveModeFlag(&character_, false);
        params_.flags = c.flags;
        params_.goalPoint = c.goalPoint;
        params_.offset = Vec4{0, 0, -4, 0};
        TaskECC2* task = Start();
        ASSERT_NE(task, nullptr);
        Tick();
        EXPECT_EQ(Locomotion::GetMoveModeFlag(&character_), c.expected);
        TaskControllerBase::Clear(character_.taskController);
    }
    Locomotion::Forget(&character_);
}

TEST(TaskECC2SegmentTest, TheDistanceToASegmentClampsToItsEnds) {
    const Vec4 p{0, 0, 0, 1};
    const Vec4 q{4, 0, 0, 1};
    EXPECT_FLOAT_EQ(TaskECC2::DistanceToSegment(Vec4{2, 0, 3, 1}, p, q), 3.0f);
    EXPECT_FLOAT_EQ(TaskECC2::DistanceToSegment(Vec4{-3, 0, 4, 1}, p, q), 5.0f);
    EXPECT_FLOAT_EQ(TaskECC2::DistanceToSegment(Vec4{7, 4, 0, 1}, p, q), 5.0f);
    EXPECT_FLOAT_EQ(TaskECC2::DistanceToSegment(Vec4{3, 4, 0, 1}, p, p), 5.0f) << "a point";
    EXPECT_FLOAT_EQ(TaskECC2::DistanceToSegment(Vec4{2, 0, 3, 1}, Vec4{1, 0, 0, 1}, Vec4{5, 0, 0, 1}), 3.0f)
        << "a segment away from the origin";
}

// Asked to draw, a character within the radius sees the goal drawn in the world: a circle of
// the radius at goal0 and the goal segment; outside the radius, or not asked, nothing.
TEST_F(TaskECC2Test, TheReachTestDrawsTheGoalOnlyWhenAskedAndWithinTheRadius) {
    params_.target = target_.GetHandle();  // 4 m ahead, its forward axis the segment
    const struct {
        const char* what;
        float radius;
        bool draw;
        size_t spheres;
        size_t lines;
    } cases[] = {
        {"within, drawn", 6.0f, true, 1, 1},
        {"within, not asked", 6.0f, false, 0, 0},
        {"outside", 2.0f, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        params_.radius = c.radius;
        DebugDraw::Clear();
        uint8_t needsMove = 0;
        TaskECC2::ReachTest(&character_, params_, &needsMove, c.draw);
        ASSERT_EQ(DebugDraw::SphereCount(), c.spheres);
        ASSERT_EQ(DebugDraw::LineCount(), c.lines);
        if (c.spheres == 0) continue;
        EXPECT_EQ(DebugDraw::SphereAt(0).radius, c.radius);
        ExpectNear(DebugDraw::SphereAt(0).centre, target_.transform.position, "goal0 in the world");
        ExpectNear(DebugDraw::LineAt(0).to, Vec4{14.0f, 0.0f, 12.0f, 1.0f},
                   "goal1 along the target's forward");
    }
    DebugDraw::Clear();
}

}  // namespace
