/*
 * Links the owner's collision body to the subject of its tracked knowledge record, rewriting the
 * link on each update so that it follows a change of subject. Update runs TrackTarget, which
 * finishes the task when the record or its subject is missing, and OnEnd clears the link. The
 * sub-task lookups share one type-checked helper and keep no state.
 */
#include "tasks/task3be0.h"

#include <cstring>

#include "character/character_fwd.h"
#include "character/class/combat_inputs.h"
#include "engine/world/placement_table.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/action_tasks.h"
#include "tasks/character_reads.h"
#include "tasks/move_to_task.h"
#include "tasks/task8888.h"

namespace {

TaskTypeDescriptor g_task3BE0{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task3BE0, "Task3BE0", Task3BE0::kTypeId, Task3BE0::Create, sizeof(Task3BE0),
                               sizeof(Task3BE0Params), kTaskNodeTypeId);
    return true;
}();

// The type test here is what makes the callers' static_cast valid, so a new lookup must pass the
// descriptor of the same type it casts to.
TaskNode* SubTaskOfType(const TaskNode* node, const TaskTypeDescriptor* type) {
    TaskNode* sub = node->subTask;
    return sub != nullptr && TaskNode::IsOfType(sub, type) ? sub : nullptr;
}

}  // namespace

void TaskParams::SetType(void* record, uint64_t type) {
    // Writes raw bytes at the start of the record, so the record must begin with its 64-bit type
    // field.
    std::memcpy(record, &type, sizeof(type));
}

TaskNode* Task3BE0::Create(const void* params, void* memory) {
    return CreateTaskNode<Task3BE0, Task3BE0Params>(params, memory);
}

const TaskTypeDescriptor* Task3BE0::StaticType() {
    return TaskTypeRegistry::Built(&g_task3BE0);
}

Character* Task3BE0::OwnerCharacter() const {
    return CastToCharacter(TaskNode::ResolveOwner(this));
}

void Task3BE0::OnStart() {
    TaskNode::OnStart();
}

void Task3BE0::OnEnd() {
    if (Character* c = OwnerCharacter()) BodyOf(c)->linkedEntity = EntityHandle{};
    TaskNode::OnEnd();
}

void Task3BE0::Update() {
    TrackTarget();
}

void Task3BE0::TrackTarget() {
    Character* c = OwnerCharacter();
    if (c == nullptr) return;
    KnowledgeEntryBase* record = TrackedKnowledgeRecordOf(c);
    // Neither finish path touches linkedEntity; OnEnd does the clearing.
    if (record == nullptr) return TaskNode::Finish(this, kNoTrackedRecord);
    WorldEntity* subject = record->GetSubjectEntity();
    if (subject == nullptr) return TaskNode::Finish(this, kNoSubject);
    const PlacementRecord* indexed = IndexedRecordOf(c);
    // Without an indexed record the link stays on. Modes 0 and 3 clear it just while they last,
    // since the next update in another mode writes the subject's handle again.
    const bool unlinked = indexed != nullptr && (indexed->mode == 0 || indexed->mode == 3);
    BodyOf(c)->linkedEntity = unlinked ? EntityHandle{} : subject->GetHandle();
}

MovementTask* GetSubTaskIfMovement(const TaskNode* node) {
    return static_cast<MovementTask*>(SubTaskOfType(node, MovementTask::StaticType()));
}

Task78BB* GetSubTaskIfSteer(const TaskNode* node) {
    return static_cast<Task78BB*>(SubTaskOfType(node, Task78BB::StaticType()));
}

MoveToTask* GetSubTaskIfMoveTo(const TaskNode* node) {
    return static_cast<MoveToTask*>(SubTaskOfType(node, MoveToTask::StaticType()));
}

Task8888* GetSubTaskIfItemAction(const TaskNode* node) {
    return static_cast<Task8888*>(SubTaskOfType(node, Task8888::StaticType()));
}

TaskNode* GetRunningSubTask(const TaskNode* node, const TaskTypeDescriptor* type) {
    TaskNode* sub = SubTaskOfType(node, type);
    return sub != nullptr && !TaskNode::HasEnded(sub) ? sub : nullptr;
}
