/*
 * Sends a character round free interaction points, walking to each and, when the parameters ask
 * for it, acting there. Two states driven by the runner do the work: one finds a point and pushes
 * a walk, the other pushes an action or passes straight through, and each hands over to the other.
 * Both keep their shared progress on the task node, namely the start time, the duration and the
 * visits left. The tour completes when its time runs out during a walk or when no visits remain
 * after a stop, and it finishes with its own result when no point is free. While the character
 * roams, both limits are renewed at each update, so the tour goes on.
 */
#include "tasks/task934b.h"

#include <algorithm>
#include <cstdio>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/core/random.h"
#include "engine/interaction/interaction.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/locomotion.h"
#include "engine/render/debug_draw.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/point_action_tasks.h"

namespace {

// The debug text lines stand this far apart over the character; the location's circle colour.
constexpr Vec4 kDebugTextRise{0.0f, 0.25f, 0.0f, 0.0f};
constexpr uint32_t kLocationColour = 0xffff00ffu;

TaskTypeDescriptor g_task934B{};
// Registration runs as this constant is initialised; the descriptor stands above it so that it is
// already set up by then.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task934B, "Task934B", Task934B::kTypeId, Task934B::Create, sizeof(Task934B),
                               sizeof(Task934BParams), StateTask::kTypeId);
    return true;
}();

Task934B* NodeOf(const TaskState* state) {
    // The cast is unchecked: it holds because both states are local to this file and only this
    // task enters them.
    return static_cast<Task934B*>(state->Node());
}

bool IsRoaming(const Character* character) {
    return character != nullptr && character->IsRoaming();
}

// A state of the tour: its own flag says the walk or the action it started is under way.
class TourState : public TaskState {
public:
    // Leaving a state ends its walk or action, so the next state does not mistake an old sub-task
    // for its own.
    void Exit() override { TaskNode::EndSubTask(Node()); }

    uint8_t moved = 0;
};

class WalkState : public TourState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        moved = 0;
    }
    bool Tick() override {
        Task934B* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        const GameTime now = TaskNode::Now(node);
        // The time limit is tested only in this state, so an action that is under way when time
        // runs out is not cut short by it.
        if (TimeToSeconds(now - node->startTime) > node->duration) {
            TaskNode::Complete(node);
            return false;
        }
        if (character == nullptr) return true;
        if (moved == 0) return SeekPoint(node, character);
        const MoveToTask* walk = node->MoveSubTask();
        const bool roaming = IsRoaming(character);
        // A missing sub-task, or one of another type, counts as arrived. A roaming character also
        // counts as arrived once little path is left, but only after the state has run for a
        // while; this startTime is the state's own, not the node's.
        const bool done = walk == nullptr || TaskNode::HasEnded(walk) ||
                          (now - startTime > Task934B::kNearCheckSpan && roaming &&
                           Locomotion::GetRemainingPathLength(character) < Task934B::NearPathLength);
        if (done) {
            if (roaming)
                node->EnterWalkState();
            else
                node->EnterActState(0);
        } else if (roaming && walk->GetMoveMode() < 1) {
            // The walk was pushed before the character began to roam. Entering the state again
            // seeks a point afresh with a move mode of at least 1.
            node->EnterWalkState();
        }
        return true;
    }

private:
    // Returns false only when it has finished the node. While the search cannot answer yet, moved
    // stays 0 and the next tick asks again.
    bool SeekPoint(Task934B* node, Character* character) {
        InteractionRecord record;
        InteractionRecord::Init(&record);
        // False: the kind is not allowed or its list is being refreshed; wait for it.
        if (!Character::FindFreeInteractionPoint(character, node->params.pointKind, &record, true, nullptr,
                                                 false))
            return true;
        if (!InteractionRecord::IsValid(&record)) {
            TaskNode::Finish(node, Task934B::kNoFreePoint);
            return false;
        }
        MoveToTaskParams walk;
        MoveToTaskParams::Init(&walk, 0);
        InteractionRecord::GetLocation(&record, &walk.destination);
        walk.settings.moveMode = node->params.moveMode;
        walk.controllerRequest = ControllerRequest{0, Task934B::kTourController, {}};
        if (IsRoaming(character)) {
            // Raises mode 0 to 1 and keeps higher modes. Without this, Tick would find a mode
            // below 1 and restart the walk over and over.
            walk.settings.moveMode = std::max(node->params.moveMode, 1);
            walk.settings.groupStateHash = Task934B::kRoamingGroupState;
        }
        TaskNode::PushSubTask(node, MoveToTaskParams::kTypeId, &walk);
        // A visit is spent when its walk starts, not on arrival, so a walk that ends early has
        // still used one.
        --node->visitsLeft;
        Character::SetInteractionRecord(character, record, false);
        // Tells OnEnd that the character holds a record from this tour that must be cleared.
        node->pointTaken = 1;
        moved = 1;
        return true;
    }
};

class ActState : public TourState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        Task934B* node = NodeOf(this);
        const uint8_t act = argument != nullptr ? *static_cast<const uint8_t*>(argument) : 0;
        // An argument of 1 forces the action even when actOnArrival is 0. With neither set, moved
        // becomes 1, which here means that no action was pushed and Tick need not wait.
        if (act == 0 && node->params.actOnArrival == 0) {
            moved = 1;
            return;
        }
        moved = 0;
        Task3F2DParams action;
        Task3F2DParams::Init(&action);
        TaskNode::PushSubTask(node, Task3F2DParams::kTypeId, &action);
    }
    bool Tick() override {
        Task934B* node = NodeOf(this);
        const TaskNode* sub = node->subTask;
        if (sub != nullptr && !TaskNode::HasEnded(sub) && moved == 0) return true;
        // With 3 visits, the third walk leaves 0, so the tour completes after the third stop. An
        // opening action spends no visit.
        if (node->visitsLeft < 1) {
            TaskNode::Complete(node);
            return false;
        }
        node->EnterWalkState();
        return true;
    }
};

constexpr StateDescriptor kWalkState = MakeStateDescriptor<WalkState>("Task934B::WalkState");
constexpr StateDescriptor kActState = MakeStateDescriptor<ActState>("Task934B::ActState");

}  // namespace

Task934BParams* Task934BParams::Init(Task934BParams* params, const LocationRef& location) {
    *params = Task934BParams{};
    params->location = location;
    return params;
}

Task934B::Task934B(const Task934BParams* record) : StateTask(kTypeId) {
    Task934BParams::Init(&params, LocationRef{});
    if (record != nullptr) params = *record;
}

TaskNode* Task934B::Create(const void* params, void* memory) {
    return CreateTaskNode<Task934B, Task934BParams>(params, memory);
}

const TaskTypeDescriptor* Task934B::StaticType() {
    return TaskTypeRegistry::Built(&g_task934B);
}

Character* Task934B::OwnerCharacter() const {
    return Character::CastAny(TaskNode::ResolveOwner(this));
}

MoveToTask* Task934B::MoveSubTask() const {
    TaskNode* sub = subTask;
    return sub != nullptr && TaskNode::IsOfType(sub, MoveToTask::StaticType()) ? static_cast<MoveToTask*>(sub)
                                                                               : nullptr;
}

size_t Task934B::GetStateBlockSize() const {
    return std::max(sizeof(WalkState), sizeof(ActState));
}

void Task934B::StartRunner() {
    // Makes room for the one-byte argument that EnterActState passes.
    StartRunnerWith(sizeof(uint8_t));
}

void Task934B::EnterWalkState() {
    StateRunner::SwitchTo(&runner, &kWalkState);
}

void Task934B::EnterActState(uint8_t act) {
    StateRunner::SwitchTo(&runner, &kActState, &act, sizeof(act));
}

void Task934B::OnStart() {
    StateTask::OnStart();
    Character* character = OwnerCharacter();
    if (character == nullptr) return;
    if (CharacterVariantE* variant = CharacterVariantE::CastAny(character))
        CharacterVariantE::RefreshApproach(variant);
    if (character->interactionModeWord != kKeepModeInteraction)
        Entity::SetMotionMode(character, kActionMode, -1.0f);
    ActivateControllerSlot(character, 2, ControllerRequest{0, kTourController, {}}, StopBlend);
    startTime = TaskNode::Now(this);
    // Picks a point between the two limits: 10 and 30 with a roll of 0.25 give 15.
    duration = RandomFloat01() * (params.maxDuration - params.minDuration) + params.minDuration;
    pointTaken = 0;
    // A record with fewer visits allowed than required tours the required number.
    const uint32_t span = params.maxVisits >= params.minVisits ? params.maxVisits - params.minVisits + 1 : 1;
    // Both ends are included: limits 2 and 4 give a span of 3 and so 2, 3 or 4 visits.
    visits = visitsLeft = static_cast<int32_t>(params.minVisits + RandomUInt() % span);
    currentLocation = params.location;
    if (params.startActing == 0 || character->IsRoaming())
        EnterWalkState();
    else
        EnterActState(1);
    // A minimum of 0 completes the task at once, even if the roll above gave some visits.
    if (params.minVisits == 0) {
        TaskNode::Complete(this);
        return;
    }
    StateRunner::Sync(&runner);
}

void Task934B::OnEnd() {
    if (Character* character = OwnerCharacter()) {
        Character::ResetControllerSlot(character, 2);
        TaskNode::EndSubTask(this);
        // Only a record set by this tour is replaced with an empty one; one the character held
        // beforehand stays if no walk was started.
        if (pointTaken != 0) {
            InteractionRecord empty;
            InteractionRecord::Init(&empty);
            Character::SetInteractionRecord(character, empty, false);
            pointTaken = 0;
        }
    }
    TaskNode::OnEnd();
    StopRunner();
}

void Task934B::Update() {
    // This comes before the states run, so they see a fresh clock and a full count. Once roaming
    // stops, the tour has its whole duration ahead.
    if (IsRoaming(OwnerCharacter())) {
        startTime = TaskNode::Now(this);
        visitsLeft = visits;
    }
    if (TaskNode::HasEnded(this)) return;
    StateTask::Update();
}

void Task934B::DrawDebug() const {
    const Character* character = OwnerCharacter();
    if (character == nullptr) return;
    const Vec4 at = character->transform.position;
    char line[DebugDrawnText::kCapacity];
    std::snprintf(line, sizeof(line), "%.1f / %.1f s", TimeToSeconds(TaskNode::Now(this) - startTime),
                  static_cast<double>(duration));
    DebugDraw::Text(at + kDebugTextRise, line, kDebugColourWhite);
    // The done figure includes the walk under way: 4 visits with 3 left shows 1 done before the
    // first arrival.
    std::snprintf(line, sizeof(line), "%d visits, %d done", visits, visits - visitsLeft);
    DebugDraw::Text(at + kDebugTextRise + kDebugTextRise, line, kDebugColourWhite);
    DebugDraw::Sphere(at, params.nearRadius, kDebugColourYellow);
    DebugDraw::Sphere(at, params.farRadius, kDebugColourGreen);
    if (LocationRef::IsValid(params.location))
        DebugDraw::Sphere(LocationRef::GetPosition(params.location), params.locationRadius, kLocationColour);
}
