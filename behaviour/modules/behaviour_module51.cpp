/*
 * Keeps a character engaging the target named by its request for as long as that target resolves.
 * Activate sets up navigation, overrides, a controller and a look target, then calls Update once;
 * Update rechecks the target, chooses equipment, hands the tracker's id to a TaskD828 and
 * evaluates the selection, in that order. CanActivate, PermitsAction and Update share one target
 * test, so the module starts and continues on the same condition. A switch request only sets a bit
 * in moduleFlags, which the next Update reads before it does any work.
 */
#include "behaviour/modules/behaviour_module51.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_ops.h"
#include "character/class/character_component_table.h"
#include "character/class/character_flags.h"
#include "character/class/override_source.h"
#include "character/class/pose_values.h"
#include "components/table_parts.h"
#include "engine/players/play_mode.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/event_tracker.h"
#include "targeting/look/target_request.h"
#include "tasks/controller_slots.h"
#include "tasks/taskd828.h"

namespace {

using Module = BehaviourModule51;

// Null when the character has no request slot. Callers test the result before they read the
// payload.
const TypedPayloadA9a0* PayloadOf(const Character* character) {
    ActionRequestHolder* slot = RequestSlotOf(character);
    return slot != nullptr ? TypedPayloadA9a0::Cast(slot) : nullptr;
}

}  // namespace

const TargetLimits BehaviourModule51::kTargetWeights{30.0f, 0.0f, 180.0f};

bool BehaviourModule51::HasLiveRequestTarget(const Character* character) {
    const TypedPayloadA9a0* payload = PayloadOf(character);
    if (payload == nullptr) return false;
    const EntityHandle& target = payload->target;
    // A handle that was never set is turned away first; one that was set must still resolve to an
    // entity.
    if (target.slot == nullptr || target.id == 0) return false;
    const WorldEntity* entity = target.Resolve();
    return entity != nullptr;
}

bool BehaviourModule51::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return HasLiveRequestTarget(character);
}

bool BehaviourModule51::PermitsAction() {
    return owner != nullptr && HasLiveRequestTarget(owner);
}

const char* BehaviourModule51::GetStateName() const {
    return (moduleFlags & kTrackedIdTaken) != 0 ? kTrackedStateText : kStateText;
}

void BehaviourModule51::UpdateEquipment(Character* character) {
    const TypedPayloadA9a0* payload = PayloadOf(character);
    const bool preferUsable = payload != nullptr && (payload->options & kPreferUsable) != 0;
    const EventTracker* tracker = EventTrackerOf(character);
    // Without a tracker there is no quiet time to measure, so the payload's value is applied with
    // equipping allowed at once, past the block and settling tests below.
    if (tracker == nullptr) {
        if (payload != nullptr) SetEquipModeOf(character, payload->value, true, preferUsable);
        return;
    }
    // Play mode 3 uses neither the payload's value nor the timing tests. Only the kPreferUsable
    // bit counts, and a missing payload reads as that bit being clear.
    if (GetPlayMode() == kEquipPlayMode) {
        SetModeCodeOf(character, 2, -1);
        if (preferUsable) {
            EquipUsableItemOf(character, 0);
        } else {
            EquipReadyItemOfKind4Of(character, 0);
        }
        return;
    }
    const GameTime now = NowOf(EntityOf(character));
    const EquipmentObject* equipment =
        CharacterComponentTable::GetEquipmentObject(ComponentTableOf(character));
    // Both time tests are strict: exactly 3150 s on the tracker, or exactly 720 s since the item
    // stamp, still gives false. A false result is passed on with the payload's value rather than
    // skipping the call.
    const bool equip = !IsCharacterEquipBlocked(character) && equipment != nullptr && equipment->CanEquip() &&
                       EventTracker::TimeSinceC(tracker, now) > kTrackerQuiet &&
                       now - ItemStampOf(character) > kItemSettled;
    if (payload != nullptr) SetEquipModeOf(character, payload->value, equip, preferUsable);
}

void BehaviourModule51::RefreshTask(Character* character) {
    // Cleared first so that the state text falls back once the tracker's session is no longer
    // current. The id then stays 0, and 0 is what the task receives.
    moduleFlags &= static_cast<uint8_t>(~kTrackedIdTaken);
    uint64_t id = 0;
    const EventTracker* tracker = EventTrackerOf(character);
    if (tracker != nullptr && EventTracker::IsCurrentSession(tracker)) {
        EventTracker::GetStoredId(tracker, &id);
        moduleFlags |= kTrackedIdTaken;
    }
    TaskNode* task = ModuleSteps::CurrentTask(character);
    // A running task takes the new id in place, so the engagement is not restarted on each update.
    // Only a missing, foreign or no longer running task leads to a push.
    if (task != nullptr && TaskNode::IsOfType(task, TaskD828::StaticType()) && ModuleSteps::IsRunning(task)) {
        TaskD828::SetRecordId(static_cast<TaskD828*>(task), id);
        return;
    }
    TaskD828Params params;
    TaskD828Params::Init(&params, id);
    ModuleSteps::PushTask(character, kEngageTask, params);
}

void BehaviourModule51::ReevaluateSelection(Character* character) {
    // Without a current entry the character keeps the override id it had; the selection is
    // evaluated either way.
    if (const OverrideSource* source = OverrideSourceOf(character)) {
        if (const OverrideSourceEntry* entry = source->GetCurrent()) SetOverrideIdOf(character, entry->id);
    }
    EvaluateSelectionSetOf(character);
}

bool BehaviourModule51::Update(Character* character) {
    ModuleFrameFlagsOf(character) |= kModuleFrameMark;
    // Tested after the frame mark is set, so the update that returns false still marks the frame
    // but leaves equipment and task alone.
    if ((moduleFlags & kStopRequested) != 0 || !HasLiveRequestTarget(character)) return false;
    UpdateEquipment(character);
    RefreshTask(character);
    ReevaluateSelection(character);
    return true;
}

void BehaviourModule51::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    SetNavAgentModeOf(character, 4);
    PointHoldingFlagsOf(character) |= kPointHoldingBit;
    BeginOverrideAOf(character, 3);  // switches A and B at level 3
    BeginOverrideBOf(character, 3);
    BeginOverrideCOf(character);
    SetCharacterBusy(character, false);
    // Must precede the Update call below, which would otherwise read an old stop request and
    // return before creating the task.
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    EngagementFlagsOf(character) |= kEngagingFlag;
    ControllerRequest request;
    request.type = kController;
    ModuleSteps::ActivateSlotOne(character, request, kControllerSeconds);
    EquipmentObject* equipment = CharacterComponentTable::GetEquipmentObject(ComponentTableOf(character));
    // A pending reset is carried out before UpdateEquipment asks the same object whether it can
    // equip.
    if (equipment != nullptr && equipment->IsResetPending()) equipment->Reset();
    UpdateEquipment(character);
    const GameTime duration = kTargetDuration;
    TargetRequest::SetToDistinguishedCharacter(TargetRequestOf(character), character, &duration,
                                               kTargetPriority, &kTargetWeights, 1);
    // Gives the character its task within the activation itself. The result is dropped, so a
    // target lost by now is acted on at the next Update.
    Update(character);
}

void BehaviourModule51::End(Character* character) {
    ModuleSteps::CancelTask(character);
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    SetEntityPoseScalarOne(EntityOf(character));
    ResetControllerSlotOf(character, 1);
    ResetNavAgentModeOf(character);
    // Clears this one bit and leaves the other bits of the byte as they are.
    PointHoldingFlagsOf(character) &= static_cast<uint8_t>(~kPointHoldingBit);
    EndOverrideAOf(character);
    EndOverrideBOf(character);
    EndOverrideCOf(character);
}

uint64_t BehaviourModule51::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Nothing is torn down here; the character keeps its task and set-up until End runs.
    moduleFlags |= kStopRequested;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 51 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule51>(51);
