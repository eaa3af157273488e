/*
 * Requests an attack slot when the node starts and keeps the place and index for GetAttackSlot to
 * copy out until the node ends. A refusal finishes the node at once with kSlotRefused. Ending may
 * drop the attacker role, then resets the nav agent mode and ends the sub task before the base
 * class's own end runs.
 */
#include "tasks/taskaeaa.h"

#include "character/character_fwd.h"
#include "knowledge/actor_coordinator.h"
#include "tasks/character_reads.h"
#include "world/combat_settings.h"

namespace {

TaskTypeDescriptor g_taskAEAA{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_taskAEAA, "TaskAEAA", TaskAEAA::kTypeId, TaskAEAA::Create, sizeof(TaskAEAA),
                               sizeof(TaskAEAAParams), kTaskNodeTypeId);
    return true;
}();

}  // namespace

TaskAEAAParams* TaskAEAAParams::Init(TaskAEAAParams* params, uint64_t type) {
    *params = TaskAEAAParams{};
    // Zero keeps the default type id instead of overwriting it.
    if (type != 0) params->type = type;
    return params;
}

TaskAEAA::TaskAEAA(const TaskAEAAParams* record) : Task3BE0(kTypeId) {
    if (record != nullptr) params = *record;
}

TaskNode* TaskAEAA::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskAEAA, TaskAEAAParams>(params, memory);
}

const TaskTypeDescriptor* TaskAEAA::StaticType() {
    return TaskTypeRegistry::Built(&g_taskAEAA);
}

void TaskAEAA::OnStart() {
    Task3BE0::OnStart();
    const Character* c = OwnerCharacter();
    const EntityHandle self = c != nullptr ? EntityOf(c)->GetHandle() : EntityHandle{};
    if (!CombatSettings::RequestAttackSlot(CombatSettings::Get(), self, &slotLocation, &slotIndex))
        TaskNode::Finish(this, kSlotRefused);
}

void TaskAEAA::OnEnd() {
    Character* c = OwnerCharacter();
    if (c != nullptr) {
        // A nonzero roleHeld keeps the role with the character even when the params ask for its
        // release.
        if (params.releaseRole != 0 && roleHeld == 0) {
            if (ActorCoordinator* coordinator = CoordinatorOf(c))
                ActorCoordinator::DropRole(coordinator, EntityOf(c), kAttackerRole);
        }
        ResetNavAgentModeOf(c);
    }
    TaskNode::EndSubTask(this);
    Task3BE0::OnEnd();
}

bool TaskAEAA::GetAttackSlot(LocationRef* location, int32_t* index) const {
    if (TaskNode::HasEnded(this)) return false;
    if (location != nullptr) *location = slotLocation;
    if (index != nullptr) *index = slotIndex;
    return true;
}
