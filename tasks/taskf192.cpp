/*
 * Walks a character to an object, runs a use on it, backs the character out and completes once the
 * use is idle. OnStart resolves the object and picks the first state; from there the states drive
 * one another through the node's Enter methods: approach, use, leave, done. They share no data
 * directly, only the node's fields: OnMessage raises request flags there, and the state ticks read
 * them. The object is held by id and the linked entity by handle, so both are resolved again at
 * each use and may vanish between ticks.
 */
#include "tasks/taskf192.h"

#include <cstring>

#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "engine/actors/aim_service.h"
#include "engine/actors/sight_world.h"
#include "engine/core/services.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/world.h"
#include "tasks/action_tasks.h"
#include "tasks/character_reads.h"

namespace {

TaskTypeDescriptor g_taskF192{};
// The constant exists for its initialiser, which registers the type while the program's statics
// are set up. The descriptor is declared above it because statics of one source file are
// initialised in order of declaration.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_taskF192, "TaskF192", TaskF192::kTypeId, TaskF192::Create, sizeof(TaskF192),
                               sizeof(TaskF192Params), StateTask::kTypeId);
    return true;
}();

// The approach ends by clearing this bit of the behaviour-state flags.
constexpr uint32_t kApproachStateBit = 0x02;

// The cast is unchecked, so the states below may be entered only through a TaskF192's runner.
TaskF192* NodeOf(const TaskState* state) {
    return static_cast<TaskF192*>(state->Node());
}

// Zero stands for no linked entity: a null object and a configuration without the key both give
// it, and OnStart then skips the entity lookup.
uint64_t LinkedEntityIdOf(const EngineObject* object) {
    return object != nullptr
               ? ObjectConfiguration::Get(object->configuration, TaskF192Params::kLinkedEntityKey, 0)
               : 0;
}

ObjectUse* ObjectUseOf(const Character* character) {
    return character != nullptr ? CharacterComponentTable::GetObjectUse(ComponentTableOf(character))
                                : nullptr;
}

// The engine's aim query: a use without a time limit lasts until the aim finds something.
bool AimFindsSomething(const Character* character) {
    // A missing or inactive service counts as finding nothing, so a use without a time limit goes
    // on. The aimed point itself is not needed, only whether there is one.
    const auto* service = static_cast<const AimService*>(ServiceLocator::Get(kAimServiceId, 1));
    Vec4 aimed{};
    return service != nullptr && service->IsActive() && service->GetPointFor(EntityOf(character), &aimed);
}

class ApproachState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        TaskF192* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        const EngineObject* object = node->GetObject();
        if (character == nullptr || object == nullptr) return;
        MoveSettings settings;
        settings.moveMode = node->params.moveMode;
        settings.groupStateHash = node->params.groupStateHash;
        settings.floatSettingD = TaskF192::kApproachFloatD;
        Locomotion::MoveToObject(EntityOf(character), object, settings);
    }
    // As in the other states, false is returned only right after the task was finished or
    // completed; a switch to another state still returns true.
    bool Tick() override {
        TaskF192* node = NodeOf(this);
        if (node->stopRequested != 0) return true;
        Character* character = node->OwnerCharacter();
        if (character == nullptr) return true;
        const int32_t state = Locomotion::GetMoveState(EntityOf(character));
        // Only the stopped and failed move states lead anywhere; during any other the approach
        // keeps waiting. On arrival just the approach bit is cleared, so flags of 0x07 become 0x05
        // and the other bits survive.
        if (state == Locomotion::kStopped) {
            if (BehaviourStateRecord* record = BehaviourStateOf(character))
                record->flags &= ~kApproachStateBit;
            node->EnterUseState();
        } else if (state == Locomotion::kFailed) {
            TaskNode::Finish(node, TaskF192::kApproachFailed);
            return false;
        }
        return true;
    }
};

class UseState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        TaskF192* node = NodeOf(this);
        // Resolved by id rather than through GetObject, which would hide an object of another kind
        // behind null. On entry a lost object and one of the wrong kind both end with kNotUsable,
        // while a loss noticed later in Tick ends with kObjectMissing.
        const EngineObject* object = ObjectId::Resolve(node->params.object);
        if (ObjectUse* use = ObjectUseOf(node->OwnerCharacter()); use != nullptr && object != nullptr)
            ObjectUse::Start(use, object->id);
        if (object == nullptr || object->kind != TaskF192Params::kUsableKind)
            TaskNode::Finish(node, TaskF192::kNotUsable);
    }
    bool Tick() override {
        TaskF192* node = NodeOf(this);
        const EngineObject* object = node->GetObject();
        if (object == nullptr) {
            TaskNode::Finish(node, TaskF192::kObjectMissing);
            return false;
        }
        // Either bit is enough: useFlags of 0x08 ends the task here, 0x02 does not. This finishes
        // the task directly, without passing through the leave state.
        if ((object->useFlags & TaskF192::kEndingFlags) != 0) {
            TaskNode::Finish(node, TaskF192::kObjectFlagged);
            return false;
        }
        if (node->stopRequested == 0 && KeepsUsing(node)) {
            if (ObjectUse* use = ObjectUseOf(node->OwnerCharacter())) ObjectUse::Tick(use);
            return true;
        }
        node->EnterLeaveState();
        return true;
    }

private:
    bool KeepsUsing(const TaskF192* node) const {
        if (node->remainingUse == UseUntilReleased) return !AimFindsSomething(node->OwnerCharacter());
        // remainingUse is not counted down; it is a fixed limit for the time since startTime. With
        // a limit of 300, an elapsed 299 keeps the use going and 300 ends it.
        return node->releaseRequested == 0 && TaskNode::Now(node) - startTime < node->remainingUse;
    }
};

class LeaveState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        TaskF192* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        // The use ends as the character steps away from the object.
        if (ObjectUse* use = ObjectUseOf(character)) ObjectUse::End(use);
        // The handle is resolved only now, so a linked entity that disappeared during the use is
        // simply not told.
        if (const WorldEntity* linked = node->linkedEntity.Resolve()) Entity::NotifyUseEnded(linked);
        if (character != nullptr) Locomotion::Stop(EntityOf(character), TaskF192::StopBlend);
    }
    bool Tick() override {
        TaskF192* node = NodeOf(this);
        const Character* character = node->OwnerCharacter();
        if (character != nullptr && !Entity::IsBusy(EntityOf(character), 0)) node->EnterDoneState();
        return true;
    }
};

class DoneState : public TaskState {
public:
    void OnEntry(const void*) override {}
    bool Tick() override {
        TaskF192* node = NodeOf(this);
        const ObjectUse* use = ObjectUseOf(node->OwnerCharacter());
        // Completion waits for the object use to become idle after the leave state ended it. A
        // character without an object use has nothing to wait for and completes on the first tick.
        if (use != nullptr && !ObjectUse::IsIdle(use)) return true;
        TaskNode::Complete(node);
        return false;
    }
};

constexpr StateDescriptor kApproachState = MakeStateDescriptor<ApproachState>("TaskF192::ApproachState");
constexpr StateDescriptor kUseState = MakeStateDescriptor<UseState>("TaskF192::UseState");
constexpr StateDescriptor kLeaveState = MakeStateDescriptor<LeaveState>("TaskF192::LeaveState");
constexpr StateDescriptor kDoneState = MakeStateDescriptor<DoneState>("TaskF192::DoneState");

}  // namespace

// Overwrites the whole record with defaults first, so anything a caller wants to set besides the
// object and move mode must be set after this call.
TaskF192Params* TaskF192Params::Init(TaskF192Params* params, uint32_t object, int32_t moveMode) {
    *params = TaskF192Params{};
    params->object = object;
    params->moveMode = moveMode;
    params->linkedEntityId = LinkedEntityIdOf(ObjectId::Resolve(object));
    return params;
}

TaskF192Params* TaskF192Params::InitNearest(TaskF192Params* params, const WorldEntity* character,
                                            const Vec4& point, float radius, int32_t moveMode) {
    Init(params, ObjectId::kNone, moveMode);
    // Must follow Init, which would reset the duration to 0 and so to the object's own time.
    if (Entity::TestState(character, kReleaseOnlyState)) params->useDuration = UseUntilReleased;
    EngineObject* found[kNearestQueryCount];
    const int32_t count = ObjectId::QueryNear(point, radius, found, kNearestQueryCount);
    const EngineObject* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        if (found[i]->kind != kUsableKind) continue;
        const float distance = EngineObject::DistanceTo(found[i], point, 0);
        // The null test lets the first usable object in whatever its distance, so the starting 0
        // never competes. Ties keep the earlier one: distances 7, 3, 3 select the second object.
        if (nearest != nullptr && distance >= nearestDistance) continue;
        nearest = found[i];
        nearestDistance = distance;
    }
    // With no usable object in range the record keeps kNone and no linked entity, yet is still
    // returned; the caller can tell by the object field.
    if (nearest != nullptr) {
        params->object = nearest->id;
        params->linkedEntityId = LinkedEntityIdOf(nearest);
    }
    return params;
}

TaskF192::TaskF192(const TaskF192Params* record) : StateTask(kTypeId) {
    // The defaults stand when no record is given; a given record replaces them entirely.
    TaskF192Params::Init(&params);
    if (record != nullptr) params = *record;
}

TaskNode* TaskF192::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskF192, TaskF192Params>(params, memory);
}

const TaskTypeDescriptor* TaskF192::StaticType() {
    return TaskTypeRegistry::Built(&g_taskF192);
}

Character* TaskF192::OwnerCharacter() const {
    return CastAnyToCharacter(TaskNode::ResolveOwner(this));
}

// Call this anew each tick instead of keeping the pointer. An object that changes kind reads as
// missing from then on.
EngineObject* TaskF192::GetObject() const {
    EngineObject* object = ObjectId::Resolve(params.object);
    return object != nullptr && object->kind == TaskF192Params::kUsableKind ? object : nullptr;
}

size_t TaskF192::GetStateBlockSize() const {
    // One block size has to fit every state of the task. The four states add no fields to
    // TaskState; a state that gains one needs this size raised with it.
    return sizeof(TaskState);
}

void TaskF192::ApplyObjectController(int32_t slot) {
    Character* character = OwnerCharacter();
    const EngineObject* object = GetObject();
    if (character == nullptr || object == nullptr) return;
    ControllerRequest request;
    request.hasParams = 1;
    request.type = kLookController;
    // The position is copied by value into the request's parameters, so the request holds the
    // place where the object stood at this moment and does not follow it.
    std::memcpy(request.params, &object->position, sizeof(object->position));
    ActivateControllerSlot(character, slot, request, StopBlend);
}

void TaskF192::OnStart() {
    StateTask::OnStart();
    const EngineObject* object = GetObject();
    Character* character = OwnerCharacter();
    if (object == nullptr || character == nullptr) {
        TaskNode::Finish(this, kObjectMissing);
        return;
    }
    // The running limit is kept apart from params.useDuration, so filling in the object's own time
    // below leaves the record's value as it was given.
    remainingUse = params.useDuration;
    stopRequested = 0;
    linkedEntity = EntityHandle{};
    if (object->configuration != nullptr && params.linkedEntityId != 0)
        params.linkedEntityId = LinkedEntityIdOf(object);
    if (params.linkedEntityId != 0) {
        if (WorldEntity* linked = World::FindEntityById(params.linkedEntityId))
            linkedEntity = linked->GetHandle();
    }
    if (params.controllerRequest.type == kLookAtObjectRequest)
        ApplyObjectController(kControllerSlot);
    else
        ActivateControllerSlot(character, kControllerSlot, params.controllerRequest, StopBlend);
    // The no-limit marker is excluded by name so that it can't be taken for an unset duration. A
    // useDuration of 0 on an object with useSeconds of 4 becomes four seconds in clock ticks; a
    // positive duration is kept.
    if (remainingUse <= 0 && remainingUse != UseUntilReleased)
        remainingUse = SecondsToClockTicks(object->useSeconds);
    // A character that already has this object as its current target skips the walk and starts
    // using it at once.
    if (CurrentTargetOf(character) == static_cast<const void*>(object))
        EnterUseState();
    else
        EnterApproachState();
    StateRunner::Sync(&runner);
}

void TaskF192::OnEnd() {
    params.object = ObjectId::kNone;
    if (Character* character = OwnerCharacter()) {
        // The check goes by the character's current target because params.object has just been
        // cleared. Movement is stopped only if that target is a usable object, so a character busy
        // with another kind of target keeps moving.
        const auto* target = static_cast<const EngineObject*>(CurrentTargetOf(character));
        if (target != nullptr && target->kind == TaskF192Params::kUsableKind)
            Locomotion::Stop(EntityOf(character), StopBlend);
        ResetControllerSlotOf(character, kControllerSlot);
    }
    StateTask::OnEnd();
    StopRunner();
}

// Messages only raise flags. UseState reads them on its next tick and goes to the leave state from
// there, so the use is ended by the runner's own step and not in the middle of message delivery.
void TaskF192::OnMessage(NamedMessage* message) {
    if (message->id == kStopMessage) {
        TaskNode::SetStatusText(this, "use stopped");
        stopRequested = 1;
    } else if (message->id == kReleaseMessage) {
        releaseRequested = 1;
    }
}

void TaskF192::EnterApproachState() {
    StateRunner::SwitchTo(&runner, &kApproachState);
}

void TaskF192::EnterUseState() {
    StateRunner::SwitchTo(&runner, &kUseState);
}

void TaskF192::EnterLeaveState() {
    StateRunner::SwitchTo(&runner, &kLeaveState);
}

void TaskF192::EnterDoneState() {
    StateRunner::SwitchTo(&runner, &kDoneState);
}
