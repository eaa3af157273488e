/*
 * Alternates between two states, one walking to the destination and one following an object. While
 * walking, a tick looks for an interaction point through the character's active request; a hit is
 * kept in interactionObject and the walk gives way to a follow sub-task. When that ends, for
 * whatever reason, the walk starts afresh from the same parameters. Both states keep their work in
 * the node's one sub-task, so each ends it on exit. Only the walking state completes or finishes
 * the node.
 */
#include "tasks/task8176.h"

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "engine/interaction/interaction.h"
#include "engine/motion/motion_mode.h"
#include "engine/world/entity_targets.h"
#include "navigation/request_value.h"
#include "tasks/action_tasks.h"
#include "tasks/character_reads.h"
#include "tasks/task4dbd.h"

namespace {

TaskTypeDescriptor g_task8176{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task8176, "Task8176", Task8176::kTypeId, Task8176::Create, sizeof(Task8176),
                               sizeof(Task8176Params), StateTask::kTypeId);
    return true;
}();

Task8176* NodeOf(const TaskState* state) {
    return static_cast<Task8176*>(state->Node());
}

// The id of the object owning an interaction point beside the object the character's active
// request names, or -1. Nothing is looked for while the character's object use is missing
// or keeps it busy.
int32_t FindInteractionObject(const Character* character) {
    const CharacterComponentTable* table = ComponentTableOf(character);
    const ActivityComponent* use = CharacterComponentTable::GetActivityComponent(table);
    if (use == nullptr || use->IsActive()) return -1;
    int32_t requested = -1;
    CopyBlockAndGetValue(ActiveRequestOf(character), &requested);
    const EngineObject* object =
        requested != -1 ? ObjectId::Resolve(static_cast<uint32_t>(requested)) : nullptr;
    if (object == nullptr) return -1;
    InteractionRecord point;
    InteractionRecord::InitForObject(&point, object, Task8176::kPointKind, Task8176::kPointReach);
    if (!InteractionRecord::IsValid(&point)) return -1;
    return static_cast<int32_t>(point.objectId);
}

class WalkState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        Task8176* node = NodeOf(this);
        TaskNode::PushSubTask(node, MoveToTask::kTypeId, &node->params.move);
    }
    bool Tick() override {
        Task8176* node = NodeOf(this);
        const TaskNode* walk = node->subTask;
        // The finished status is tested by itself so that a completed walk passes on to the next
        // test; a missing sub-task or one of another type counts as a failed walk.
        if (walk == nullptr || !TaskNode::IsOfType(walk, MoveToTask::StaticType()) ||
            TaskNode::GetStatus(walk) == kTaskFinished) {
            TaskNode::Finish(node, Task8176::kWalkFailed);
            return false;
        }
        if (TaskNode::GetStatus(walk) == kTaskCompleted) {
            TaskNode::Complete(node);
            return false;
        }
        const Character* character = node->OwnerCharacter();
        // Without a character the walk is left as it is and the search is tried again on the next
        // tick.
        if (character == nullptr) return true;
        const int32_t object = FindInteractionObject(character);
        if (object == -1) return true;
        // Stored before the switch, since the interact state's entry reads it to fill the follow
        // parameters.
        node->interactionObject = object;
        node->EnterInteractState();
        return true;
    }
    void Exit() override { TaskNode::EndSubTask(NodeOf(this)); }
};

class InteractState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        Task8176* node = NodeOf(this);
        // Without an object no follow task is pushed, and the next tick, finding none, goes back
        // to walking.
        if (node->interactionObject == -1) return;
        Task4DBDParams follow;
        Task4DBDParams::Init(&follow);
        follow.objectId = static_cast<uint32_t>(node->interactionObject);
        follow.settings.moveMode = 0;
        // The follow task is given the same destination the walk has.
        follow.targetLocation = node->params.move.destination;
        TaskNode::PushSubTask(node, Task4DBD::kTypeId, &follow);
        if (Character* character = node->OwnerCharacter()) {
            const ControllerRequest request{0, Task8176::kInteractController, {}};
            ActivateControllerSlot(character, Task8176::kControllerSlot, request, MoveToTask::StopBlend);
        }
    }
    bool Tick() override {
        Task8176* node = NodeOf(this);
        const TaskNode* follow = node->subTask;
        const bool following = follow != nullptr && TaskNode::IsOfType(follow, Task4DBD::StaticType());
        // There are three outcomes. A follow still running stays in this state; a completed one
        // has its object noted as used before the walk resumes; one that ended otherwise, or is
        // missing, resumes the walk without the note.
        if (following && !TaskNode::HasEnded(follow)) return true;
        if (following && TaskNode::GetStatus(follow) == kTaskCompleted)
            UsedObjects::Note(static_cast<uint32_t>(node->interactionObject));
        node->EnterWalkState();
        return true;
    }
    void Exit() override { TaskNode::EndSubTask(NodeOf(this)); }
};

constexpr StateDescriptor kWalkState = MakeStateDescriptor<WalkState>("Task8176::WalkState");
constexpr StateDescriptor kInteractState = MakeStateDescriptor<InteractState>("Task8176::InteractState");

}  // namespace

Task8176Params* Task8176Params::Init(Task8176Params* params) {
    *params = Task8176Params{};
    MoveToTaskParams::Init(&params->move);
    return params;
}

Task8176::Task8176(const Task8176Params* record) : StateTask(kTypeId) {
    Task8176Params::Init(&params);
    if (record != nullptr) params = *record;
}

TaskNode* Task8176::Create(const void* params, void* memory) {
    return CreateTaskNode<Task8176, Task8176Params>(params, memory);
}

const TaskTypeDescriptor* Task8176::StaticType() {
    return TaskTypeRegistry::Built(&g_task8176);
}

Character* Task8176::OwnerCharacter() const {
    return CastAnyToCharacter(TaskNode::ResolveOwner(this));
}

size_t Task8176::GetStateBlockSize() const {
    // Neither state adds fields to the base, so the base size is enough; a state with fields of
    // its own needs a larger block.
    return sizeof(TaskState);
}

void Task8176::OnStart() {
    StateTask::OnStart();
    if (Character* character = OwnerCharacter()) {
        StartRequestOf(character, 1, 1);
        Entity::SetMotionMode(EntityOf(character), kMotionMode, -1.0f);
    }
    // The character is prepared first, so the request and the motion mode are in place before the
    // walk state is entered.
    EnterWalkState();
    StateRunner::Sync(&runner);
}

void Task8176::OnEnd() {
    StateTask::OnEnd();
    // The runner stops before the character's active request is released, because the walking
    // state looks up its object through that request.
    StopRunner();
    if (Character* character = OwnerCharacter()) ReleaseActiveRequestOf(character);
}

void Task8176::EnterWalkState() {
    StateRunner::SwitchTo(&runner, &kWalkState);
}

void Task8176::EnterInteractState() {
    StateRunner::SwitchTo(&runner, &kInteractState);
}
