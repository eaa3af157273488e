/*
 * Keeps a character within reach of a goal, which is a point or a segment and follows a target
 * entity when the record has one. Both states run the same Step on each tick, and its answer moves
 * the runner between hold and follow. Step works out the goal in the character's own frame, has
 * ReachTest judge the distance, and then steers a move sub-task, pushes a turn or only adjusts
 * locomotion. Messages can ask for the radius or the goal, or request a stop, which completes the
 * task at its next update.
 */
#include "tasks/taskecc2.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "engine/actors/entity_actions.h"
#include "engine/navigation/locomotion.h"
#include "engine/render/debug_draw.h"
#include "tasks/character_reads.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"

namespace {

TaskTypeDescriptor g_taskECC2{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_taskECC2, "TaskECC2", TaskECC2::kTypeId, TaskECC2::Create, sizeof(TaskECC2),
                               sizeof(TaskECC2Params), StateTask::kTypeId);
    return true;
}();

// Goals are held in the character's frame, so in the distance tests this point is the character
// itself.
constexpr Vec4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Vec4 kForward{0.0f, 0.0f, 1.0f, 0.0f};

TaskECC2* NodeOf(const TaskState* state) {
    return static_cast<TaskECC2*>(state->Node());
}

bool VectorsNearlyEqual(const Vec4& a, const Vec4& b, const Vec4& tolerance) {
    return std::fabs(a.x - b.x) <= tolerance.x && std::fabs(a.y - b.y) <= tolerance.y &&
           std::fabs(a.z - b.z) <= tolerance.z;
}

bool OffsetSet(const Vec4& offset) {
    return Dot3(offset, offset) > TaskECC2::OffsetMinLength;
}

bool IsAxisTarget(const WorldEntity* target) {
    return IsOfClass(target->typeRecord, TypeRegistry::Find(TaskECC2::kAxisTargetType));
}

// Of the target's three axes, the one most in line with the direction from the target to the
// character, turned toward the character.
Vec4 AxisTowardCharacter(const WorldEntity* target, const Character* character) {
    const Vec4 toward = EntityOf(character)->transform.position - target->transform.position;
    const Vec4 axes[3] = {Transform::Rotate(&target->transform, Vec4{1.0f, 0.0f, 0.0f, 0.0f}),
                          Transform::Rotate(&target->transform, Vec4{0.0f, 1.0f, 0.0f, 0.0f}),
                          Transform::Rotate(&target->transform, kForward)};
    Vec4 best = axes[0];
    float bestDot = Dot3(axes[0], toward);
    for (const Vec4& axis : axes) {
        const float dot = Dot3(axis, toward);
        // Sizes are compared without sign, so an axis pointing away can win and is flipped at the
        // end. On a tie the earlier axis stays. For an unrotated target and toward (1, 0, -3) the
        // dots are 1, 0 and -3, so z wins and (0, 0, -1) is returned.
        if (std::fabs(dot) <= std::fabs(bestDot)) continue;
        best = axis;
        bestDot = dot;
    }
    return bestDot < 0.0f ? best * -1.0f : best;
}

// A point of the character's frame in the world.
Vec4 InWorld(const Character* character, const Vec4& local) {
    const Transform& frame = EntityOf(character)->transform;
    Vec4 world = Transform::Rotate(&frame, local) + frame.position;
    world.w = 1.0f;
    return world;
}

// The direction that stretches the goal into a segment, in the character's frame as the
// record's offset is.
Vec4 SegmentDirection(const TaskECC2Params& record, const WorldEntity* target, const Character* character) {
    // The order sets the priority: the flag that rules out a segment, then the record's own
    // offset, then a direction taken from the target. A zero result makes both goal points
    // coincide. The length does not matter, because ComputeGoal rescales the flat part.
    if ((record.flags & TaskECC2Params::kNoOffset) != 0) return Vec4{};
    if (OffsetSet(record.offset)) return record.offset;
    const Vec4 world = IsAxisTarget(target) ? AxisTowardCharacter(target, character) * TaskECC2::OffsetScale
                                            : Transform::Rotate(&target->transform, kForward);
    return Transform::InverseRotate(&EntityOf(character)->transform, world);
}

class HoldState : public TaskState {
public:
    bool Tick() override {
        TaskECC2* node = NodeOf(this);
        if (TaskECC2::Step(node)) node->EnterFollowState();
        return true;
    }
};

class FollowState : public TaskState {
public:
    bool Tick() override {
        TaskECC2* node = NodeOf(this);
        if (TaskECC2::Step(node)) return true;
        // Read after Step, which may have pushed a turn. Once the goal is in reach Step returns
        // false, but the state stays until the move has ended or is no longer the sub-task, so the
        // walk is not cut off on crossing the limit.
        const TaskNode* move = node->subTask;
        const bool moving = move != nullptr && TaskNode::IsOfType(move, MoveToTask::StaticType()) &&
                            !TaskNode::HasEnded(move);
        if (!moving) node->EnterHoldState();
        return true;
    }
    void Exit() override {
        if (Character* character = NodeOf(this)->OwnerCharacter())
            Locomotion::Stop(EntityOf(character), TaskECC2::StopBlend);
    }
};

constexpr StateDescriptor kHoldState = MakeStateDescriptor<HoldState>("TaskECC2::HoldState");
constexpr StateDescriptor kFollowState = MakeStateDescriptor<FollowState>("TaskECC2::FollowState");

}  // namespace

TaskECC2Params* TaskECC2Params::Init(TaskECC2Params* params) {
    *params = TaskECC2Params{};
    return params;
}

TaskECC2::TaskECC2(const TaskECC2Params* record) : StateTask(kTypeId) {
    TaskECC2Params::Init(&params);
    if (record != nullptr) params = *record;
    // Bits outside kNodeFlags are dropped, so setting them in a record has no effect on the node.
    params.flags &= TaskECC2Params::kNodeFlags;
}

TaskNode* TaskECC2::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskECC2, TaskECC2Params>(params, memory);
}

const TaskTypeDescriptor* TaskECC2::StaticType() {
    return TaskTypeRegistry::Built(&g_taskECC2);
}

Character* TaskECC2::OwnerCharacter() const {
    return CastAnyToCharacter(TaskNode::ResolveOwner(this));
}

size_t TaskECC2::GetStateBlockSize() const {
    // Enough only while HoldState and FollowState add no fields of their own.
    return sizeof(TaskState);
}

// The look mode and the other flag bits, such as kNoOffset and kMoveModeOff, survive a reset.
void TaskECC2::ResetGoal(TaskECC2Params* record) {
    record->target = EntityHandle{};
    record->goalPoint = Vec4{};
    record->offset = Vec4{};
    record->flags &= static_cast<uint8_t>(~TaskECC2Params::kMoveModeOn);
    record->radius = TaskECC2Params::kDefaultRadius;
    record->margin = TaskECC2Params::kDefaultMargin;
}

Vec4 TaskECC2::NearestOnSegment(const Vec4& point, const Vec4& p, const Vec4& q) {
    const Vec4 pq = q - p;
    const float lengthSq = Dot3(pq, pq);
    // A segment this short counts as the point p, which keeps a tiny length out of the division.
    if (lengthSq < kPointSegment) return p;
    // Clamping keeps the result between the two ends. For p (0, 0, 2), q (4, 0, 2) and point (3,
    // 0, 0), t is 12 / 16 = 0.75 and the nearest point is (3, 0, 2), at distance 2.
    const float t = std::clamp(Dot3(point - p, pq) / lengthSq, 0.0f, 1.0f);
    return p + pq * t;
}

float TaskECC2::DistanceToSegment(const Vec4& point, const Vec4& p, const Vec4& q) {
    return Distance3(point, NearestOnSegment(point, p, q));
}

void TaskECC2::ComputeGoal(const Character* character, const TaskECC2Params& record, Vec4* goal0,
                           Vec4* goal1) {
    if (const WorldEntity* target = record.target.Resolve()) {
        Vec4 d = target->transform.position - EntityOf(character)->transform.position;
        d.w = 0.0f;
        *goal0 = Transform::InverseRotate(&EntityOf(character)->transform, d);
        goal0->w = 1.0f;
        Vec4 h = SegmentDirection(record, target, character);
        // The segment is level in the character's frame and OffsetScale long. A direction of (3,
        // 7, 4) loses its 7, has a flat length of 5 and is scaled by OffsetScale / 5. One with
        // hardly any flat part leaves goal1 on goal0.
        h.y = 0.0f;
        h.w = 0.0f;
        const float flatSq = h.x * h.x + h.z * h.z;
        *goal1 = flatSq < kFlatMinLength ? *goal0 : *goal0 + h * (OffsetScale / std::sqrt(flatSq));
        return;
    }
    *goal0 = record.goalPoint;
    const bool stretched = OffsetSet(record.offset) && (record.flags & TaskECC2Params::kNoOffset) == 0;
    *goal1 = stretched ? record.goalPoint + record.offset : kOrigin;
    goal1->y = goal0->y;
}

bool TaskECC2::ReachTest(const Character* character, const TaskECC2Params& record, uint8_t* needsMove,
                         bool draw) {
    // needsMove is not written here, nor when the character is well inside the radius, so the
    // caller must clear it first.
    if (Entity::IsExcluded(EntityOf(character))) return false;
    Vec4 goal0;
    Vec4 goal1;
    ComputeGoal(character, record, &goal0, &goal1);
    const float distance = VectorsNearlyEqual(goal0, goal1, kGoalTolerance)
                               ? Distance3(kOrigin, goal0)
                               : DistanceToSegment(kOrigin, goal0, goal1);
    // The margin makes a band around the radius. With radius 2 and margin 0.5, a distance of 1.2
    // reports nothing, 1.8 sets needsMove alone, and 2.6 sets it and also returns true.
    if (distance > record.radius - record.margin) {
        *needsMove = 1;
    } else if (draw) {
        const Vec4 world0 = InWorld(character, goal0);
        DebugDraw::Sphere(world0, record.radius, kDebugColourGreen);
        if (!VectorsNearlyEqual(goal0, goal1, kGoalTolerance))
            DebugDraw::Line(world0, InWorld(character, goal1), kDebugColourGreen);
    }
    // Only well outside the radius does the character walk back; just outside it, it turns.
    return distance > record.radius + record.margin;
}

// The reach test reports through needsMove alone, so no move is started from here: what the
// move would carry is not settled. A character outside the radius turns toward its tracked
// entity instead.
bool TaskECC2::Step(TaskECC2* node) {
    // The result tells the states whether a walk is wanted: it is true only when this call pushed
    // or redirected a move sub-task.
    Character* character = node->OwnerCharacter();
    if (character == nullptr) return false;
    Vec4 goal0;
    Vec4 goal1;
    ComputeGoal(character, node->params, &goal0, &goal1);
    const GameTime now = TaskNode::Now(node);
    // Positive when the character lies on goal1's side of goal0. With goal0 at (0, 0, -1) and
    // goal1 at (0, 0, 1) it is 1 * 2 = 2.
    const float along = Dot3(kOrigin - goal0, goal1 - goal0);
    const bool atGoal = VectorsNearlyEqual(kOrigin, goal0, NearTolerance);
    const bool unblocked = Locomotion::IsUnblocked(EntityOf(character));
    if (unblocked && along > AlongThreshold.x && atGoal) node->lastNearTime = now;
    if (unblocked) {
        uint8_t* hints = LocomotionHintsOf(character);
        *hints = static_cast<uint8_t>(*hints | kHintBit);
    } else {
        const Vec4 focus = InWorld(character, goal0);
        WorldEntity::SetFocusPoint(EntityOf(character), focus);
    }
    bool moveMode = false;
    if ((node->params.flags & TaskECC2Params::kMoveModeOff) == 0) {
        // kMoveModeOff, tested above, wins over both conditions. Without kMoveModeOn, the mode
        // needs a recent moment at the goal and a goalPoint that is not practically the origin.
        moveMode = (node->params.flags & TaskECC2Params::kMoveModeOn) != 0 ||
                   (now - node->lastNearTime < kRecentNearWindow &&
                    !VectorsNearlyEqual(node->params.goalPoint, kOrigin, AlongThreshold));
    }
    MoveToTaskParams move;
    MoveToTaskParams::Init(&move, MoveToTaskParams::kTypeId);
    uint8_t needsMove = 0;
    if (ReachTest(character, node->params, &needsMove, false)) {
        // The walk heads for the goal segment's point nearest the character.
        const Vec4 goal = InWorld(character, NearestOnSegment(kOrigin, goal0, goal1));
        move.destination = ResolveLocationOf(character, goal);
        if (moveMode) {
            move.settings.moveMode = 1;
            move.limitA = StopBlend;
            move.limitB = StopBlend;
        }
        // A running move is redirected, not replaced, so a goal that shifts from tick to tick does
        // not restart it.
        TaskNode* sub = node->subTask;
        if (sub != nullptr && TaskNode::IsOfType(sub, MoveToTask::StaticType()) && !TaskNode::HasEnded(sub))
            static_cast<MoveToTask*>(sub)->SetDestination(move.destination, move.settings.moveMode);
        else
            TaskNode::PushSubTask(node, MoveToTaskParams::kTypeId, &move);
        return true;
    }
    // Reached with needsMove set only in the band between the two limits, where the character
    // turns instead of walking. A lookMode of 1 suppresses the turn, and without a tracked entity
    // the turn gets an empty handle.
    if (needsMove != 0) {
        if (node->params.lookMode == 1) return false;
        Task5E3EParams turn;
        Task5E3EParams::Init(&turn);
        turn.mode = Task5E3EParams::kTurnToEntity;
        const WorldEntity* tracked = FallbackTrackedEntityOf(character);
        turn.target = tracked != nullptr ? tracked->GetHandle() : EntityHandle{};
        TaskNode::PushSubTask(node, Task5E3EParams::kTypeId, &turn);
        return false;
    }
    WorldEntity* entity = EntityOf(character);
    if (unblocked && (Locomotion::GetCurrentMoveMode(entity) == 0) != moveMode)
        Locomotion::SetMoveModeFlag(entity, moveMode);
    return false;
}

void TaskECC2::OnStart() {
    StateTask::OnStart();
    stopRequested = 0;
    EnterHoldState();
    StateRunner::Sync(&runner);
}

void TaskECC2::Update() {
    if (TaskNode::HasEnded(this)) return;
    // The stop takes effect here and not in OnMessage, and ahead of the base update, so the states
    // do not tick again in the update that completes the task.
    if (stopRequested != 0) {
        TaskNode::Complete(this);
        return;
    }
    StateTask::Update();
}

void TaskECC2::OnMessage(NamedMessage* message) {
    if (message->id == kStopMessage) {
        stopRequested = 1;
        return;
    }
    // Answered from params alone, so it works without an owner. The goal query below leaves the
    // result untouched when there is none.
    if (message->id == kRadiusQuery) {
        message->result = TypedValue::MakeFloat(params.radius + ReplyRadiusExtra);
        return;
    }
    if (message->id != kGoalQuery) return;
    const Character* character = OwnerCharacter();
    if (character == nullptr) return;
    Vec4 goal0;
    Vec4 goal1;
    // Worked out afresh for each query, so the answer follows a moving target. Only the goal0 end
    // is reported.
    ComputeGoal(character, params, &goal0, &goal1);
    Vec4 world = InWorld(character, goal0);
    message->result = TypedValue::MakeOwnedBlock(&world);
}

void TaskECC2::OnEnd() {
    StateTask::OnEnd();
    StopRunner();
    if (Character* character = OwnerCharacter()) {
        // Step sets this bit only while locomotion is unblocked; here it is set either way.
        uint8_t* hints = LocomotionHintsOf(character);
        *hints = static_cast<uint8_t>(*hints | kHintBit);
    }
}

void TaskECC2::EnterHoldState() {
    StateRunner::SwitchTo(&runner, &kHoldState);
}

void TaskECC2::EnterFollowState() {
    StateRunner::SwitchTo(&runner, &kFollowState);
}
