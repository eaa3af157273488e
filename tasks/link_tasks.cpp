/*
 * Runs two character tasks. The first finds a navigable point, spawns an object there, has a
 * sub-task use it, and completes once that sub-task has ended; its OnEnd removes the object again.
 * The second applies the character's link component and waits until its duration has passed and
 * the component is no longer busy. Both types are registered during static initialisation, with
 * Create functions that build nodes from parameter records.
 */
#include "tasks/link_tasks.h"

#include "character/character_fwd.h"
#include "character/core/placed_use_object.h"
#include "components/character_component2.h"
#include "engine/interaction/spawned_object.h"
#include "engine/world/location_ref.h"
#include "engine/world/world.h"
#include "tasks/character_reads.h"
#include "tasks/data_record_registry.h"
#include "tasks/held_tasks.h"

namespace {

TaskTypeDescriptor g_taskCB93{};
TaskTypeDescriptor g_task5B10{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_taskCB93, "TaskCB93", TaskCB93::kTypeId, &TaskCB93::Create,
                               sizeof(TaskCB93), sizeof(TaskCB93Params), kTaskNodeTypeId);
    TaskTypeRegistry::Register(&g_task5B10, "Task5B10", Task5B10::kTypeId, &Task5B10::Create,
                               sizeof(Task5B10), sizeof(Task5B10Params), kTaskNodeTypeId);
    return true;
}();

Character* OwnerOf(const TaskNode* node) {
    return CastToCharacter(TaskNode::ResolveOwner(node));
}

CharacterComponent2* LinkComponentOf(const Character* character) {
    if (character == nullptr) return nullptr;
    return dynamic_cast<CharacterComponent2*>(OwnerComponentOf(character, 2));
}

// The navigable point near the position and the navigation area that holds it; false when the
// navigation data has none there.
bool FindNavPointNearWithArea(Vec4* outPoint, NavMesh** outArea, const Vec4& position) {
    LocationRef location = LocationRef::FromPoint(position);
    if (!LocationRef::IsValid(location)) return false;
    *outArea = nullptr;
    // The area can stay null although the location is valid, so the caller tests it separately.
    LocationRef::GetPolygon(&location, outArea);
    *outPoint = LocationRef::GetPosition(location);
    return true;
}

const PlacedObjectData* LookupObjectData(uint64_t kind) {
    const DataRecordRegistry* registry = GetDataRecordRegistry();
    if (registry == nullptr) return nullptr;
    return static_cast<const PlacedObjectData*>(KeyedRecordTable::Find(registry->keyedTable, kind));
}

}  // namespace

TaskCB93Params* TaskCB93Params::Init(TaskCB93Params* params) {
    *params = TaskCB93Params{};
    return params;
}

Task5B10Params* Task5B10Params::Init(Task5B10Params* params) {
    *params = Task5B10Params{};
    return params;
}

// ---- TaskCB93 ----

TaskCB93::TaskCB93(const TaskCB93Params* record) {
    TaskNode::Construct(this, kTypeId);
    TaskCB93Params::Init(&params);
    // Without a record the Init defaults stand. The record's type is not copied either, so params
    // keeps its own.
    if (record == nullptr) return;
    params.position = record->position;
    params.useMode = record->useMode;
    params.objectKind = record->objectKind;
}

TaskCB93::~TaskCB93() {
    TaskNode::Destroy(this);
}

TaskNode* TaskCB93::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskCB93, TaskCB93Params>(params, memory);
}

const TaskTypeDescriptor* TaskCB93::StaticType() {
    return TaskTypeRegistry::Built(&g_taskCB93);
}

void TaskCB93::OnStart() {
    TaskNode::OnStart();
    // All the checks come before the spawn, so a task that fails here leaves placedObject empty
    // and OnEnd has nothing to remove.
    if (params.objectKind == 0) {
        TaskNode::Finish(this, kPlaceNoKind);
        return;
    }
    Character* character = OwnerOf(this);
    Vec4 point;
    NavMesh* area = nullptr;
    if (character == nullptr || !FindNavPointNearWithArea(&point, &area, params.position)) {
        TaskNode::Finish(this, kPlaceNoPoint);
        return;
    }
    // Both sides are squared: a point 1.5 away gives 2.25 and passes, one 2.5 away gives 6.25 and
    // is too far.
    if (DistanceSquared3(params.position, point) > PlaceMaxDistance) {
        TaskNode::Finish(this, kPlaceTooFar);
        return;
    }
    // The area's owner is the navigation mesh that holds the point.
    if (area == nullptr) {
        TaskNode::Finish(this, kPlaceNoOwner);
        return;
    }
    Vec4 toward = EntityOf(character)->transform.position - point;
    // Dropping the height keeps the object upright; it only turns towards the character.
    toward.y = 0.0f;
    Transform placed{Vec4{point.x, point.y, point.z, 1.0f}, Quat::FromForward(toward)};
    SpawnParams spawn;
    SpawnParams::ConstructAt(&spawn, PlacedUseObject::kTypeHash, nullptr, placed);
    SpawnParams::Init(&spawn);
    spawn.flags = 0x100;
    PlacedUseObject* object = PlacedUseObject::Cast(SpawnEntity(&spawn));
    if (object == nullptr) {
        TaskNode::Finish(this, kPlaceSpawnFailed);
        return;
    }
    // A kind with no data is not a failure: the object stays as spawned and is still used.
    if (const PlacedObjectData* data = LookupObjectData(params.objectKind))
        PlacedUseObject::ApplyData(object, params.objectKind, *data);
    // A handle is kept instead of the pointer, so OnEnd can tell when the object has already gone.
    placedObject = object->GetHandle();
    UseInteractiveEntityTaskParams use;
    UseInteractiveEntityTaskParams::Init(&use, object->object.id, params.useMode);
    TaskNode::PushSubTask(this, UseInteractiveEntityTaskParams::kTypeId, &use);
}

void TaskCB93::Update() {
    // Completes whatever result the sub-task ended with, and also when there is no sub-task at
    // all.
    if (subTask == nullptr || TaskNode::HasEnded(subTask)) TaskNode::Complete(this);
}

void TaskCB93::OnEnd() {
    TaskNode::OnEnd();
    // The sub-task ends before its object is despawned, so it does not go on using a removed
    // object. Clearing the handle afterwards keeps a second call from despawning again.
    TaskNode::EndSubTask(this);
    if (WorldEntity* object = placedObject.Resolve()) SpawnedObject::Despawn(object);
    placedObject = EntityHandle{};
}

// ---- Task5B10 ----

Task5B10::Task5B10(const Task5B10Params* record) {
    TaskNode::Construct(this, kTypeId);
    Task5B10Params::Init(&params);
    if (record != nullptr) params = *record;
}

Task5B10::~Task5B10() {
    TaskNode::Destroy(this);
}

TaskNode* Task5B10::Create(const void* params, void* memory) {
    return CreateTaskNode<Task5B10, Task5B10Params>(params, memory);
}

const TaskTypeDescriptor* Task5B10::StaticType() {
    return TaskTypeRegistry::Built(&g_task5B10);
}

void Task5B10::OnStart() {
    TaskNode::OnStart();
    // A missing component is passed over here; the next Update finishes the task with
    // kLinkWaitNoComponent.
    if (CharacterComponent2* component = LinkComponentOf(OwnerOf(this)))
        CharacterComponent2::ApplyLinkedTransformParam(component);
}

bool Task5B10::OnResume() {
    // Goes through the base start again, but updates the existing link instead of applying it
    // anew. The answer is false when the component is missing or its target channel is no longer
    // active.
    TaskNode::OnStart();
    CharacterComponent2* component = LinkComponentOf(OwnerOf(this));
    if (component == nullptr || !CharacterComponent2::IsLinkedTargetChannelActive(component)) return false;
    return CharacterComponent2::UpdateLinkedTransform(component, false);
}

void Task5B10::Update() {
    Character* character = OwnerOf(this);
    CharacterComponent2* component = LinkComponentOf(character);
    if (component == nullptr) {
        TaskNode::Finish(this, kLinkWaitNoComponent);
        return;
    }
    if (CurrentTargetOf(character) == nullptr) {
        TaskNode::Finish(this, kLinkWaitNoTarget);
        return;
    }
    // A busy component keeps the task open beyond its duration: with 2 seconds set and the
    // component busy for 3, the task completes on the first tick after the 3 seconds.
    if (CharacterComponent2::IsBusy(component)) return;
    if (TaskNode::Now(this) - startTime > params.duration) TaskNode::Complete(this);
}

void Task5B10::OnMessage(NamedMessage* message) {
    if (message != nullptr && message->id == kLinkWaitStopMessage) TaskNode::Complete(this);
}
