/*
 * Ties the module's life to one task that takes the local target point. CanActivate applies the
 * conditions, Activate raises the event and pushes the task, and Update then watches whether the
 * current task still runs. A switch request ends nothing by itself: it sets a flag that makes the
 * next Update return false. End clears that flag and cancels the task.
 */
#include "behaviour/modules/behaviour_module39.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/tasks/task_node.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/taske1f4.h"

bool BehaviourModule39::CanRun(const Character* character) {
    return IsCharacterReadyForTargetAction(character) && HasCharacterFreshLocalTarget(character);
}

bool BehaviourModule39::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (!CanRun(character)) return false;
    // One recent mark is enough; the reaction is refused when both are stale.
    if (!IsCharacterMarkARecent(character) && !IsCharacterMarkBRecent(character)) return false;
    // A responsive character whose primary record is active answers that record instead.
    const KnowledgeEntryBase* primary = PrimaryKnowledgeRecordOf(character);
    if (IsCharacterResponsive(character) && primary != nullptr && primary->IsActive()) return false;
    return Entity::IsInEngageState(EntityOf(character)) || IsCharacterEngaged(character);
}

bool BehaviourModule39::Update(Character* character) {
    if ((moduleFlags & kStopRequested) != 0) return false;
    return ModuleSteps::IsRunning(ModuleSteps::CurrentTask(character));
}

void BehaviourModule39::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    if (BehaviourStateRecord* state = BehaviourStateOf(character))
        state->flags |= BehaviourStateRecord::kModuleRan;
    ResetControllerSlotOf(character, kControllerSlot);

    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, EntityOf(character)->GetHandle(), 0, 1, nullptr);
    // Without the fixed role key the event is skipped, but the task below is still pushed.
    if (EventContext::HasFixedRoleKey(&context))
        EventService::RaiseFromContext(EventService::Get(), kReactionEvent, &context, nullptr, nullptr, 0);

    // A stop flag left set here would make the first Update return false and end the new reaction
    // at once.
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    TaskE1F4Params params;
    TaskE1F4Params::Init(&params);
    // The point is read once, at activation; Update does not refresh it.
    params.targetPoint = LocalTargetPointOf(character);
    ModuleSteps::PushTask(character, TaskE1F4Params::kTypeId, params);
}

void BehaviourModule39::End(Character* character) {
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    ModuleSteps::CancelTask(character);
}

uint64_t BehaviourModule39::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // The task keeps running until End cancels it.
    moduleFlags |= kStopRequested;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 39 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule39>(39);
