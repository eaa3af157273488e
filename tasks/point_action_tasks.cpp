/*
 * Registers two task types that do their work through sub-tasks pushed on themselves. Task3F2D
 * turns first when it was given a point, then pushes one TaskFC99 at a target and passes that
 * sub-task's outcome on as its own. TaskA268 runs two states, each pushing its sub-task on entry
 * and ending it on exit; the spot state hands over to the engage state, whose end completes the
 * task. A change of state can come from a state's Tick or from TaskA268::Update, which looks at
 * the indexed record before the states run.
 */
#include "tasks/point_action_tasks.h"

#include <algorithm>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/actors/held_item.h"
#include "engine/navigation/locomotion.h"
#include "engine/render/debug_draw.h"
#include "engine/world/messages.h"
#include "engine/world/placement_table.h"
#include "knowledge/events/event_post.h"
#include "tasks/action_tasks.h"
#include "tasks/component_command_tasks.h"
#include "tasks/taskfbc9.h"

namespace {

TaskTypeDescriptor g_task3F2D{};
TaskTypeDescriptor g_taskA268{};
// The flag exists for its initialiser, which registers both types during static initialisation,
// before any code looks them up through StaticType at run time.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task3F2D, "Task3F2D", Task3F2D::kTypeId, Task3F2D::Create, sizeof(Task3F2D),
                               sizeof(Task3F2DParams), kTaskNodeTypeId);
    TaskTypeRegistry::Register(&g_taskA268, "TaskA268", TaskA268::kTypeId, TaskA268::Create, sizeof(TaskA268),
                               sizeof(TaskA268Params), StateTask::kTypeId);
    return true;
}();

Character* OwnerOf(const TaskNode* node) {
    return Character::Cast(TaskNode::ResolveOwner(node));
}

// Says nothing about whether the sub-task still runs; callers that care test HasEnded as well.
bool SubTaskIs(const TaskNode* node, const TaskTypeDescriptor* type) {
    return node->subTask != nullptr && TaskNode::IsOfType(node->subTask, type);
}

class EngageState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        TaskFBC9Params engage;
        TaskFBC9Params::Init(&engage);
        TaskNode::PushSubTask(Node(), TaskFBC9::kTypeId, &engage);
    }
    bool Tick() override {
        const TaskNode* sub = Node()->subTask;
        // A missing sub-task counts as ended, so a push that left nothing behind cannot hold the
        // task open.
        if (sub == nullptr || TaskNode::HasEnded(sub)) {
            if (Character* c = OwnerOf(Node())) Locomotion::Stop(c, TaskA268::StopBlend);
            TaskNode::Complete(Node());
        }
        return true;
    }
    // Needed when the spot state takes over in the middle of an engagement: the sub-task would
    // otherwise outlive its state.
    void Exit() override { TaskNode::EndSubTask(Node()); }
};

class SpotState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        TaskE9D1Params spot;
        TaskE9D1Params::Init(&spot);
        TaskNode::PushSubTask(Node(), TaskE9D1::kTypeId, &spot);
    }
    bool Tick() override {
        const TaskNode* sub = Node()->subTask;
        // The state waits only for a running TaskE9D1. A sub-task that is missing, ended or of
        // another type leads on to the engage state, whatever the outcome was.
        if (sub != nullptr && TaskNode::IsOfType(sub, TaskE9D1::StaticType()) && !TaskNode::HasEnded(sub))
            return false;
        // The cast holds because this state is reached only through TaskA268's own descriptor.
        // Nothing of the state is touched after the switch.
        static_cast<TaskA268*>(Node())->EnterEngageState();
        return true;
    }
    void Exit() override { TaskNode::EndSubTask(Node()); }
};

}  // namespace

// ---- Task3F2D ----

Task3F2D::Task3F2D(const Task3F2DParams* record) {
    TaskNode::Construct(this, kTypeId);
    Task3F2DParams::Init(&params);
    // The defaults are set first, so a null record leaves a task without surprises in its
    // parameters.
    if (record != nullptr) params = *record;
    InteractionRecord::Init(&pointRecord);
}

TaskNode* Task3F2D::Create(const void* params, void* memory) {
    return CreateTaskNode<Task3F2D, Task3F2DParams>(params, memory);
}

const TaskTypeDescriptor* Task3F2D::StaticType() {
    return TaskTypeRegistry::Built(&g_task3F2D);
}

void Task3F2D::OnStart() {
    TaskNode::OnStart();
    Character* c = OwnerOf(this);
    if (c == nullptr) return;
    Character::ResetControllerSlot(c, 2);
    // Without a given point there is no turn, and the first Update goes on to look for a free
    // interaction point.
    if (params.hasPoint != 0) {
        Task5E3EParams turn;
        Task5E3EParams::Init(&turn);
        turn.mode = Task5E3EParams::kTurnToPoint;
        turn.point = params.point;
        TaskNode::PushSubTask(this, Task5E3E::kTypeId, &turn);
    }
    marked = 0;
}

void Task3F2D::Update() {
    Character* c = OwnerOf(this);
    if (c == nullptr) return;
    // Any end of the turn lets the task go on; its status is not examined.
    if (SubTaskIs(this, Task5E3E::StaticType()) && !TaskNode::HasEnded(subTask)) return;
    // Runs once per start, after the turn. The mark is set even for a character that is no
    // CharacterVariantE, so the cast is not repeated.
    if (marked == 0) {
        if (CharacterVariantE* variant = CharacterVariantE::CastAny(c)) {
            variant->activityFlags |= kActingBit;
            variant->activityFlags &= static_cast<uint8_t>(~kFreeBit);
        }
        marked = 1;
    }
    const bool distinguished = Character::HasDistinguishedLookupEntry(c);
    // Once the action is pushed the task only follows it. This test stands before the pace test
    // and the point search, so a running action is neither delayed nor pushed twice.
    if (SubTaskIs(this, TaskFC99::StaticType())) {
        const uint32_t status = TaskNode::GetStatus(subTask);
        if (status == kTaskCompleted) return TaskNode::Complete(this);
        if (status == kTaskFinished) return TaskNode::Finish(this, kActionFailed);
        return;
    }
    EventPost* post = Character::GetRegistryEntry(c);
    // A distinguished character, or one without a post, does not wait for the pace.
    if (!distinguished && post != nullptr && !EventPost::HasElapsedSinceMark(post, kPace)) return;
    Vec4 target{};
    if (params.hasPoint != 0) {
        // The given point is relative to the character, so the world target depends on its
        // transform at the moment the action is pushed.
        target = Transform::TransformPoint(&c->transform, params.point);
    } else {
        // A false result means try again next frame; a true result with an invalid record ends the
        // task with kNoFreePoint.
        if (!Character::FindFreeInteractionPoint(c, kPointKind, &pointRecord, false, nullptr, false)) return;
        if (!InteractionRecord::IsValid(&pointRecord)) return TaskNode::Finish(this, kNoFreePoint);
        InteractionRecord::GetPosition(&pointRecord, &target);
    }
    TaskFC99Params act;
    TaskFC99Params::Init(&act);
    act.target = target;
    act.actionKind = kActionKind;
    TaskNode::PushSubTask(this, TaskFC99::kTypeId, &act);
    // The stamp is set only after a push, so frames spent waiting or searching do not use up the
    // pace.
    if (!distinguished && post != nullptr) EventPost::MarkNow(post);
}

// ---- TaskA268 ----

const StateDescriptor TaskA268::kEngageState = MakeStateDescriptor<EngageState>("TaskA268::EngageState");
// The spot state carries the fixed name hash the stand-mode rule tests.
const StateDescriptor TaskA268::kSpotState{&CreateStateInPlace<SpotState>, "TaskA268::SpotState",
                                           TaskA268::kSpotStateHash, sizeof(SpotState)};

TaskA268Params* TaskA268Params::Init(TaskA268Params* params, uint64_t type) {
    *params = TaskA268Params{};
    // Type 0 keeps the default kTypeId.
    if (type != 0) params->type = type;
    return params;
}

TaskA268::TaskA268(const TaskA268Params* record) : StateTask(kTypeId) {
    if (record != nullptr) params = *record;
}

TaskNode* TaskA268::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskA268, TaskA268Params>(params, memory);
}

const TaskTypeDescriptor* TaskA268::StaticType() {
    return TaskTypeRegistry::Built(&g_taskA268);
}

Character* TaskA268::OwnerCharacter() const {
    return OwnerOf(this);
}

// The block must hold the larger state; a new state has to be added here too.
size_t TaskA268::GetStateBlockSize() const {
    return std::max(sizeof(EngageState), sizeof(SpotState));
}

void TaskA268::OnStart() {
    TaskNode::OnStart();
    Character* c = OwnerCharacter();
    if (c == nullptr) return;
    if (c->interactionModeWord != 1 && c->modeCode != 2) Character::SetModeCode(c, 2, -1);
    ControllerRequest look;
    look.type = kPlainLook;
    slotActive = ActivateControllerSlot(c, 2, look, StopBlend) ? 1 : 0;
    // Started last, so the mode and the controller slot are set before the first state is entered.
    // Without an owner the runner is not started at all.
    StartRunner();
}

void TaskA268::OnEnd() {
    StopRunner();
    if (Character* c = OwnerCharacter()) {
        if (c->GetHeldItem() != nullptr) Locomotion::Stop(c, StopBlend);
        Character::ResetControllerSlot(c, 2);
        c->body.linkedEntity = EntityHandle{};
    }
    TaskNode::OnEnd();
}

void TaskA268::OnMessage(NamedMessage* message) {
    if (message != nullptr && message->id == kEventMessage) params.flags |= TaskA268Params::kEventPending;
}

void TaskA268::Update() {
    if (TaskNode::GetStatus(this) == kTaskFinished) return;
    params.flags &= static_cast<uint8_t>(~TaskA268Params::kEventPending);
    const Character* c = OwnerCharacter();
    const PlacementRecord* indexed = c != nullptr ? Character::GetIndexedRecord(c) : nullptr;
    const RunnerState* current = runner.GetCurrent();
    // The state is recognised by its fixed name hash. Without this test a record that stays in
    // mode 4 would re-enter the spot state every frame and restart its sub-task.
    const bool inSpot = current != nullptr && current->descriptor->nameHash == kSpotStateHash;
    // Switching before the base Update lets the new state run in the same frame. If the mode is
    // still 4 after the spot state has handed over, the next Update enters it again.
    if (indexed != nullptr && indexed->mode == 4 && !inSpot) EnterSpotState();
    StateTask::Update();
}

void TaskA268::EnterEngageState() {
    StateRunner::SwitchTo(&runner, &kEngageState);
}

void TaskA268::EnterSpotState() {
    StateRunner::SwitchTo(&runner, &kSpotState);
}

void Task3F2D::DrawDebug() const {
    const Character* c = Character::Cast(TaskNode::ResolveOwner(this));
    if (c == nullptr) return;
    Vec4 target{};
    if (params.hasPoint != 0)
        target = Transform::TransformPoint(&c->transform, params.point);
    else if (!InteractionRecord::IsValid(&pointRecord) ||
             !InteractionRecord::GetPosition(&pointRecord, &target))
        return;
    DebugDraw::Line(c->transform.position, target, kDebugColourGreen);
    DebugDraw::Sphere(target, kDebugMarkerRadius, kDebugColourGreen);
}
