/*
 * Runs an escort of the player's character as a small state machine: the character seeks a point
 * or a link, walks to it, uses it, and approaches the player again. Activate chooses the first
 * state; Update makes the checks that can send the character back to seeking and refreshes
 * equipment, history and ids, while the states' Tick methods judge the current task and ask for
 * the next state. States hand data on through module fields: the link fields go from seeking to
 * the link state, markerValue to the marker state. Tasks are pushed before the switch to the state
 * that watches them.
 */
#include "behaviour/modules/behaviour_module52.h"

#include <algorithm>
#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_ops.h"
#include "character/class/character_component_table.h"
#include "character/class/character_flags.h"
#include "character/class/item_handler.h"
#include "character/class/override_source.h"
#include "character/class/typed_objects.h"
#include "components/table_parts.h"
#include "engine/actors/action_player.h"
#include "engine/actors/character_status.h"
#include "engine/actors/facing_request.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/marker_registry.h"
#include "engine/data/named_ref.h"
#include "engine/effects/running_effect.h"
#include "engine/interaction/interaction.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/point_projection.h"
#include "engine/points/point_status_table.h"
#include "engine/spatial/restricted_areas.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/tick/state_runner.h"
#include "engine/world/attachment_object.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/spawn_attachments.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/event_tracker.h"
#include "options/game_clock.h"
#include "targeting/look/target_request.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/world_entity_manager.h"

namespace {

using namespace ModuleSteps;
using Module = BehaviourModule52;

// Tuning of the escort.
constexpr uint64_t kEscortControllerType = 0xa1b073aa819d8bc9;
constexpr uint64_t kPointControllerType = 0x6a771318f6fe2cb8;
constexpr float kControllerSeconds = 2.0f;
constexpr int32_t kEscortNavAgentMode = 4;
constexpr int32_t kSeekPointKind = 45;
constexpr int32_t kMarkerPointKind = 7;
constexpr int32_t kObjectPointKind = 5;
constexpr float kReachLimit = 2.0f;  // C near D, and D near C's goal, sends C seeking
constexpr float kGoalLimit = 2.0f;
constexpr float kApproachMinimum = 1.5f;  // nearer than this C does not approach D
// Divides the record's history interval; at 1 the interval is used as it stands.
constexpr float kHistoryDivisor = 1.0f;
constexpr float kReadinessThreshold = 0.5f;
constexpr float kMotionLimit = 2.0f;
constexpr float kPointMoveValue = 1.0f;
constexpr uint32_t kPointMoveFlags = 257;
constexpr uint32_t kLookValue = 0x40000;
// A GameTime carries whole seconds in its upper 32 bits, so this is 2 s.
constexpr GameTime kFacingTime = GameTime{2} << 32;
constexpr float kReachMargin = 0.5f;
// The link's running effect is stopped in this mode when the escort takes it over.
constexpr int32_t kEffectStopMode = 2;
// How far a character without a payload area is taken to stand from it.
constexpr float kFarFromArea = 1.0e6f;
// The object placed beside a link: how far apart the link's place and its second point must
// stand, how far short of the second point it goes and how much lower, and its records.
constexpr float kLinkSpawnMinimum = 0.5f;
constexpr float kLinkSpawnMargin = 0.5f;
constexpr float kLinkSpawnLowering = 0.3f;
constexpr uint64_t kSecondPointObjectRecord = 0xe1f59bd28f568049;
constexpr uint64_t kLinkObjectRecord = 0xc6c3765248b72800;
constexpr float kLinkTargetSpread = 2.0f;
constexpr float kLinkTargetBase = 3.0f;
constexpr int32_t kLinkTargetPriority = 5;
constexpr TargetLimits kLinkTargetLimits{30.0f, 0.0f, 180.0f};
// At a marker the escort looks at the marker linked beside its point.
constexpr GameTime kMarkerLookTime = GameTime{300} << 32;
constexpr int32_t kMarkerLookPriority = 3;
constexpr TargetLimits kMarkerLookLimits{30.0f, 0.0f, 180.0f};
// Size of the stack arrays in StampPointGroups and the limit passed when they are filled: 256
// group keys take 2048 bytes and 256 member ids take 512.
constexpr int32_t kPointListCapacity = 256;

// The current task when it is a TaskD828, else null.
TaskD828* GetCurrentTaskD828(const Character* character) {
    TaskNode* task = CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, TaskD828::StaticType()) ? static_cast<TaskD828*>(task)
                                                                               : nullptr;
}

// A TaskD828 finds its target when it holds its place beside it.
bool TargetTestOf(const TaskD828* task) {
    return task->GetCurrentStateId() == TaskD828::kHoldStateId;
}

// Horizontal speed: y is left out, so rising or falling does not count. A velocity of (3, 9, 4)
// gives 5.
float MotionMeasure(const Character* character) {
    Vec4 velocity{};
    VelocityOf(character, &velocity);
    return std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
}

// Callers test for null, which they treat as having nobody to escort.
Character* Distinguished() {
    return CastAnyToCharacter(GetPlayerCharacter());
}

// CanActivate and Update both refuse while this holds, so the escort neither starts nor goes on as
// long as the carrier handle resolves.
bool CarrierLives(const Character* character) {
    WorldEntity* carrier = CarrierHandleOf(character)->ResolveAndTouch();
    return carrier != nullptr;
}

// Unknown keys of a message read as their defaults: arguments beyond the count are never read.
uint64_t KeyArgument(const NamedMessage* message, int32_t index, uint64_t fallback) {
    if (message->argCount <= index) return fallback;
    uint64_t value = fallback;
    EventArg::GetInt(message->Arg(index), &value, fallback);
    return value;
}

}  // namespace

// ---- the states ----

namespace {

// The id the character's event tracker stored this session, 0 without one.
uint64_t SessionRecordId(const Character* character) {
    const EventTracker* tracker = EventTrackerOf(character);
    uint64_t stored = 0;
    if (tracker != nullptr && EventTracker::IsCurrentSession(tracker))
        EventTracker::GetStoredId(tracker, &stored);
    return stored;
}

// A point the character's navigation can stand it on, within its radius and a margin.
bool IsReachable(const Character* character, const Vec4& point) {
    // The point is first projected onto the surface, and the projection is what gets tested. With
    // a body radius of 0.4 the limit passed on is 0.9.
    ProjectedPoint projected;
    Navigation::ProjectPointForCharacter(EntityOf(character), &projected, point,
                                         Navigation::kProjectOntoSurface);
    return Navigation::IsPointUsable(EntityOf(character), &projected, BodyRadiusOf(character) + kReachMargin);
}

// The item action or the activity component still works for the character.
bool ItemOrActionActive(const Character* character) {
    // Either one is enough. A missing table or component counts as inactive, so it never holds up
    // the caller.
    const CharacterComponentTable* table = ComponentTableOf(character);
    if (table == nullptr) return false;
    const ItemActionComponent* action = table->GetItemActionComponent();
    const ActivityComponent* activity = CharacterComponentTable::GetActivityComponent(table);
    return (action != nullptr && action->IsActive()) || (activity != nullptr && activity->IsActive());
}

// While the character's flag B holds, its item action ends with the state that used it.
void FinishItemAction(Character* character) {
    // Without flag B the item action is left running when the state ends.
    if (!IsCharacterFlagBSet(character)) return;
    const CharacterComponentTable* table = ComponentTableOf(character);
    if (ItemActionComponent* action = table != nullptr ? table->GetItemActionComponent() : nullptr)
        action->Finish();
}

class EscortState : public RunnerState {
public:
    // No state below overrides this, so the answer is true whichever state is current.
    bool IsIdle() const override { return true; }

protected:
    // The cast is unchecked: these states may only be run by a runner whose owner is a
    // BehaviourModule52.
    Module* M() const { return static_cast<Module*>(owner); }
    Character* C() const { return M()->owner; }
    GameTime Now() const { return ModuleSteps::Now(M()); }
};

// Waits until the animation has no sub-graph left, then chooses between approaching and seeking by
// the same ShouldApproach test that ends Activate. While the graph is busy, Update exempts this
// state from its distance check.
class GraphHoldState : public EscortState {
public:
    bool Tick() override {
        if (M()->GraphBusy()) return true;
        Module::SwitchToState(M(), M()->ShouldApproach() ? Module::kApproachState : Module::kSeekState);
        return true;
    }
};

// Works in two phases split by handedOver. At first Tick looks for a link or a point; once
// something has been chosen, it only watches the task and decides which state uses the find.
class SeekState : public EscortState {
public:
    void Enter(const void* /*argument*/) override;
    bool Tick() override;
    // Set to 1 once a link or point was chosen, even when no walk was started for it.
    uint8_t handedOver = 0;
    // LookForPoint is not called before this time. The branch for a character with neither task
    // nor navigation projection does not wait for it.
    GameTime earliest = 0;

private:
    void LookForPoint();
    // The tracker's link near the distinguished character: the walk toward it starts and the
    // link is kept; false when the tracker offers none.
    bool FollowTrackedLink();
    void WalkTowards(const Vec4& target);
    void StopNearTheArea();
};

void SeekState::Enter(const void* /*argument*/) {
    Module* module = M();
    Character* character = C();
    // Each entry into seeking allows Announce one more message; Announce clears the field after
    // sending.
    module->announcePending = 1;
    handedOver = 0;
    earliest = Now();
    EventQueue::PostNamed(GetGlobalMessageQueue(), Module::kSeekEvent,
                          TypedValue::MakeKey(EntityOf(character)->scriptId, ValueTag::EntityId));
    // The record's delay counts only when the runner is heading for kDelayedSeekTarget. An entry
    // at 100 s with a delay of 3 s looks for nothing before 103 s; in the other cases the search
    // may begin at once.
    const EscortRecord* record = module->GetEscortRecord();
    if (record != nullptr && Distinguished() != nullptr && module->IsHeadingFor(Module::kDelayedSeekTarget))
        earliest += SecondsToTime(record->seekDelay);
    // A switch asked on entry is applied within the same sync: the session's fresh seek is
    // asked once, so the entry does not chase itself for the rest of the session's frame.
    const EventTracker* tracker = EventTrackerOf(character);
    const uint64_t frame = GetFrameCounter();
    if (tracker != nullptr && EventTracker::IsCurrentSession(tracker) && module->sessionSeekFrame != frame) {
        // The frame is noted before the switch is asked for, so the entry which that switch causes
        // finds the same number and asks for no other.
        module->sessionSeekFrame = frame;
        Module::SwitchToState(module, Module::kSeekState);
    }
}

bool SeekState::Tick() {
    Module* module = M();
    Character* character = C();
    TaskNode* task = CurrentTask(character);
    // A task or a navigation projection is needed for the ordinary search. With neither, the
    // character is sent straight to a kind 45 point, and that destination is kept inside the
    // payload area.
    if (task != nullptr || HasNavigationProjectionOf(character)) {
        if (handedOver != 0) {
            // LookForPoint may hand over without pushing a walk, because moves are turned off or
            // the point is not reachable. No task therefore reads as completed, and the find is
            // used from where the character stands.
            const uint32_t status = task != nullptr ? TaskNode::GetStatus(task) : kTaskCompleted;
            // Compared before the bit test, so that this status starts a new search and is never
            // taken for an arrival.
            if (status == kTaskFinished) {
                Module::SwitchToState(module, Module::kSeekState);
            } else if ((status & 2) != 0) {
                // The link is tested first because FollowTrackedLink leaves the character's
                // interaction record alone: an older record may still be valid and would be used
                // in place of the link just reached.
                if (module->linkHandle.Resolve() != nullptr) {
                    Module::SwitchToState(module, Module::kLinkState);
                } else if (InteractionRecord::IsValid(InteractionRecordOf(character))) {
                    module->UseHeldPoint();
                } else {
                    Module::SwitchToState(module, Module::kApproachState);
                }
            }
        } else if (Now() >= earliest) {
            LookForPoint();
        }
    } else if (module->GoToKind45Point()) {
        handedOver = 1;
    } else {
        Module::SwitchToState(module, Module::kSeekState);
    }
    StopNearTheArea();
    return true;
}

void SeekState::LookForPoint() {
    if (FollowTrackedLink()) return;
    Character* character = C();
    InteractionRecord point;
    InteractionRecord::Init(&point);
    // When the search fails, handedOver stays 0 and the next tick tries again. A search that
    // succeeds with an invalid record re-enters the state instead, which also works out the
    // earliest time anew.
    if (!FindFreeInteractionPointOf(character, kSeekPointKind, &point, false, nullptr, false)) return;
    if (!InteractionRecord::IsValid(&point)) {
        Module::SwitchToState(M(), Module::kSeekState);
        return;
    }
    // Stored on the character before the walk, because Tick, StopNearTheArea and UseHeldPoint all
    // read the point from there and not from this local record.
    SetInteractionRecordOf(character, point, false);
    Vec4 target{};
    InteractionRecord::GetPoint(&point, &target);
    if (Module::movesTurnedOff == 0 && IsReachable(character, target)) WalkTowards(target);
    handedOver = 1;
}

bool SeekState::FollowTrackedLink() {
    Module* module = M();
    Character* character = C();
    const Character* distinguished = Distinguished();
    const EventTracker* tracker = EventTrackerOf(character);
    // Links are followed only while no alert has been stamped. An alert of whatever age turns them
    // off and leaves the kind 45 search to LookForPoint.
    if (tracker == nullptr || distinguished == nullptr || LastAlertStampOf(character) != kNeverTime)
        return false;
    EventTracker::ItemUsePoint link;
    EventTracker::FindItemUsePoint(tracker, character, EntityOf(distinguished), &link);
    // The module's link fields are written only below this test, so a failed look-up leaves the
    // previous values in place.
    if (link.item.Resolve() == nullptr) return false;
    if (Module::movesTurnedOff == 0) WalkTowards(link.point);
    // These fields must be complete before the link state is entered, as its Enter places an
    // object from them. The first point is the one walked to; the second is the foot point that
    // the object is placed from.
    module->linkHandle = link.item;
    module->linkPoints[0] = link.point;
    module->linkPoints[1] = link.footPoint;
    module->linkLocation = link.location;
    module->linkSecondApplies = link.raised;
    handedOver = 1;
    return true;
}

void SeekState::WalkTowards(const Vec4& target) {
    TaskFC99Params params;
    TaskFC99Params::Init(&params);
    params.target = target;
    params.options &= static_cast<uint8_t>(~0x01);
    params.requestValue = kLookValue;
    PushTask(C(), TaskFC99Params::kTypeId, params);
}

// Cuts a walk short near the payload area. It needs a valid held point, so a walk to a link is not
// cut while the character holds none.
void SeekState::StopNearTheArea() {
    Character* character = C();
    auto* move = static_cast<MoveToTask*>(CurrentMoveToTaskOf(character));
    const EscortRecord* record = M()->GetEscortRecord();
    if (move == nullptr || !move->ReportsArrivalTest() || record == nullptr ||
        !InteractionRecord::IsValid(InteractionRecordOf(character)))
        return;
    // With a stop distance of 5 the walk stops at 4.9 and goes on at exactly 5. Without an area
    // the distance is 1,000,000, so ordinary stop distances never apply.
    if (record->stopDistance > M()->DistanceToPayloadArea()) MoveToTask::Stop(move, 0);
}

// Approaches the distinguished character with a TaskD828 and re-enters once the character has
// stayed beside it for the whole history.
class ApproachState : public EscortState {
public:
    // Starting empty means that a full set of new positions is needed before this state can
    // re-enter itself.
    void Enter(const void* /*argument*/) override { M()->historyCount = 0; }
    bool Tick() override {
        Module* module = M();
        Character* character = C();
        TaskD828* previous = GetCurrentTaskD828(character);
        // A missing or ended approach is replaced on the same tick. The session's id goes in with
        // the parameters; from then on Update keeps the running task's id current.
        if (previous == nullptr || (TaskNode::GetStatus(previous) & 2) != 0) {
            TaskD828Params params;
            TaskD828Params::Init(&params, SessionRecordId(character));
            PushTask(character, TaskD828Params::kTypeId, params);
        }
        const Character* player = Distinguished();
        const TypedPayload6a94* payload = Module::PayloadOf(character);
        // The whole history must lie within the payload's amount of where the player stands now,
        // and the task must already be holding its place. A task first pushed on this tick does
        // not qualify, since previous is then null. The switch names the current state: Exit
        // empties the history and cancels the task, and a later tick pushes a new one.
        if (player != nullptr && payload != nullptr && previous != nullptr &&
            module->HistoryWithin(EntityOf(player)->transform.position, payload->amount) &&
            TargetTestOf(previous))
            Module::SwitchToState(module, Module::kApproachState);
        return true;
    }
    void Exit() override {
        M()->historyCount = 0;
        CancelTask(C());
    }
};

// Lasts while the walk to the held point runs; then faces and gives way to the approach.
class PointMoveState : public EscortState {
public:
    bool Tick() override {
        Module* module = M();
        Character* character = C();
        // Stamped before the status is read, so the tick on which the walk ends counts as well.
        module->StampPoint();
        TaskNode* task = CurrentTask(character);
        // A task that has vanished is not taken for an arrival here. SeekState reads the same case
        // as completed, because there the walk is optional.
        const uint32_t status = task != nullptr ? TaskNode::GetStatus(task) : kTaskFinished;
        if ((status & 2) == 0) return true;
        if (status == kTaskCompleted) {
            module->FaceOrApproach();
            return true;
        }
        Module::SwitchToState(module, Module::kSeekState);
        return true;
    }
    void Exit() override { CancelTask(C()); }
};

// Waits for the Task42A7 that GoToMarker pushed, starts the marker's action once, and gives way to
// the approach when the action player is idle again. Exit stops the action and cancels the task
// however the state is left, so an interrupted action does not play on.
class MarkerActionState : public EscortState {
public:
    bool Tick() override;
    void Exit() override {
        Character* character = C();
        ActionPlayer::Stop(GetActionPlayer(EntityOf(character)));
        ResetControllerSlotOf(character, 1);
        CancelTask(character);
    }
    // 0 while walking to the marker, 1 from the tick on which the action is attempted.
    uint8_t started = 0;

private:
    void StartMarkerAction();
};

bool MarkerActionState::Tick() {
    Module* module = M();
    Character* character = C();
    const GameTime now = Now();
    // Repeated on each tick, during the walk too, so the use stamps of the point's groups stay
    // current. Without a valid point only these two calls are skipped; the character's own use
    // stamp below is still written.
    if (const InteractionRecord* held = InteractionRecordOf(character);
        held != nullptr && InteractionRecord::IsValid(held)) {
        module->LookAtLinkedMarker(*held);
        module->StampPointGroups(*held, now);
    }
    PointUseStampOf(character) = now;
    TaskNode* task = CurrentTask(character);
    if (task != nullptr && TaskNode::IsOfType(task, Task42A7::StaticType())) {
        const uint32_t status = TaskNode::GetStatus(task);
        if (status == kTaskFinished) {
            Module::SwitchToState(module, Module::kSeekState);
            return true;
        }
        // The task can report arrival while it is still running, so the action need not wait for
        // its end. When the current task is of another type or there is none, the action starts
        // without waiting.
        if ((status & 2) == 0 && static_cast<const Task42A7*>(task)->arrived == 0) return true;
    }
    if (started != 0) {
        if (!ActionPlayer::IsBusy(GetActionPlayer(EntityOf(character))))
            Module::SwitchToState(module, Module::kApproachState);
        return true;
    }
    // Set before the attempt. If no record is found and nothing plays, the next tick still sees it
    // and, with the action player idle, moves on to the approach.
    started = 1;
    StartMarkerAction();
    return true;
}

void MarkerActionState::StartMarkerAction() {
    Module* module = M();
    Character* character = C();
    const MarkerActionRecord* record = Module::FindMarkerRecord(module->markerValue);
    // Without a record, not even the default one, the data names no action: the step is skipped.
    if (record == nullptr) return;
    ActionPlayRequest request;
    request.type = module->markerValue;
    request.transform = EntityOf(character)->transform;
    request.values[0] = record->values[0];
    request.values[1] = record->values[1];
    if (ActionPlayer* player = GetActionPlayer(EntityOf(character))) ActionPlayer::Start(player, request);
    // The event goes out even when the entity has no action player. A character without an
    // interaction record sends group key 0.
    const InteractionRecord* point = InteractionRecordOf(character);
    EventQueue::PostNamed(
        GetGlobalMessageQueue(), Module::kMarkerActionEvent,
        TypedValue::MakeKey(EntityOf(character)->scriptId, ValueTag::EntityId),
        TypedValue::MakeKey(module->markerValue, ValueTag::EntityId),
        TypedValue::MakeKey(point != nullptr ? InteractionPoints::GetGroupKey(point->pointId) : 0,
                            ValueTag::EntityId));
}

// Uses an interactive object and announces itself once the use is over.
class UseObjectState : public EscortState {
public:
    bool Tick() override;
    void Exit() override {
        CancelTask(C());
        FinishItemAction(C());
    }
    // Limits the message after the use to one for each stay in this state.
    uint8_t announced = 0;
};

bool UseObjectState::Tick() {
    Module* module = M();
    Character* character = C();
    TaskNode* task = CurrentTask(character);
    if (task == nullptr) {
        Module::SwitchToState(module, Module::kSeekState);
        return true;
    }
    const uint32_t status = TaskNode::GetStatus(task);
    if ((status & 2) == 0) {
        // This message during the use follows announcePending and readiness. The one further down
        // is separate and follows the interval and the announced field.
        module->Announce();
        return true;
    }
    if (status == kTaskFinished) {
        Module::SwitchToState(module, Module::kSeekState);
        return true;
    }
    // From here on the use has succeeded. The point is stamped on each tick until the state is
    // left, as the item action or the activity can outlast the task.
    const GameTime now = Now();
    module->StampHeldPointUse(now);
    if (ItemOrActionActive(character)) return true;
    // A stamp of kNeverTime passes at once. This test also holds the state after its own message:
    // sending sets the stamp to now, so the steps below are not reached again until more than
    // kAnnounceInterval has passed.
    if (module->lastAnnounceStamp != kNeverTime &&
        now - module->lastAnnounceStamp <= Module::kAnnounceInterval)
        return true;
    if (announced == 0) {
        TypedValue out;
        SendNamedMessage(&out, EntityHandle{}, Module::kAnnounceMessage, EntityOf(character)->GetHandle(),
                         TypedValue::MakeInt(1), TypedValue::MakeInt(1), TypedValue::MakeInt(1));
        module->lastAnnounceStamp = now;
        ++module->announcements;
        announced = 1;
        return true;
    }
    // A link id the escort was told of holds it while the character still keeps that id.
    if (module->linkIdArgument != 0 && FindRegisteredId(character, module->linkIdArgument) != -1) return true;
    Module::SwitchToState(module, Module::kApproachState);
    return true;
}

// Stays with the linked entity; a link that names another live entity hands over to it.
class LinkState : public EscortState {
public:
    // Enter normally places an object beside the link and pushes the task that uses it. Its result
    // is ignored: if nothing was placed and no task is current, Tick gives up the link.
    void Enter(const void* /*argument*/) override { M()->SpawnLinkObject(); }
    bool Tick() override;
    void Exit() override { M()->LeaveLink(); }
};

bool LinkState::Tick() {
    Module* module = M();
    Character* character = C();
    WorldEntity* link = module->linkHandle.ResolveAndTouch();
    if (link != nullptr) {
        const AttachmentObject* attachment = SpawnAttachments::GetAttachment(link);
        const WorldEntity* other = attachment != nullptr ? attachment->owner.Resolve() : nullptr;
        // An attachment owned by the link itself or by this character is no reason to leave; only
        // a third entity counts.
        if (other != nullptr && other != link && other != EntityOf(character)) {
            module->linkHandle = other->GetHandle();
            Module::SwitchToState(module, Module::kSeekState);
            return true;
        }
        TaskNode* task = CurrentTask(character);
        if (task != nullptr) {
            const uint32_t status = TaskNode::GetStatus(task);
            if ((status & 2) == 0) {
                // While the use runs, the look target is kept on the link. The link's effect is
                // stopped on these same ticks, unless the character is otherwise busy.
                module->TargetLinkWhileUsing(link);
                if (!IsCharacterOtherwiseBusy(character)) StopRunningEffect(link, kEffectStopMode, 0);
                return true;
            }
            if (status == kTaskCompleted) {
                module->FaceOrApproach();
                return true;
            }
            // The use ended without completing. The tracker needs the handle to forget the link,
            // so this comes before the handle is cleared below.
            if (EventTracker* tracker = EventTrackerOf(character))
                EventTracker::ForgetLink(tracker, module->linkHandle);
        }
    }
    // Reached when the link no longer resolves, when no task is current, or when the use ended
    // without completing.
    module->linkHandle = EntityHandle{};
    Module::SwitchToState(module, Module::kSeekState);
    return true;
}

// The state constants serve as indices into this table, so its rows must stay in the order of the
// constants. A new state needs a row here as well as a larger kStateCount.
constexpr StateDescriptor kStates[Module::kStateCount] = {
    MakeStateDescriptor<GraphHoldState>("BehaviourModule52::GraphHoldState"),
    MakeStateDescriptor<SeekState>("BehaviourModule52::SeekState"),
    MakeStateDescriptor<ApproachState>("BehaviourModule52::ApproachState"),
    MakeStateDescriptor<PointMoveState>("BehaviourModule52::PointMoveState"),
    MakeStateDescriptor<MarkerActionState>("BehaviourModule52::MarkerActionState"),
    MakeStateDescriptor<UseObjectState>("BehaviourModule52::UseObjectState"),
    MakeStateDescriptor<LinkState>("BehaviourModule52::LinkState"),
};

}  // namespace

const StateDescriptor* BehaviourModule52::GetStateDescriptor(int32_t state) {
    return ModuleSteps::StateAt(kStates, state);
}

// Only passes the request to the runner. The calling method carries on after it, so a state that
// must do nothing more has to return by itself.
void BehaviourModule52::SwitchToState(BehaviourModule52* module, int32_t state) {
    StateRunner::SwitchTo(&module->runner, GetStateDescriptor(state));
}

bool BehaviourModule52::InState(int32_t state) const {
    return ModuleSteps::IsInState(runner, GetStateDescriptor(state));
}

// The four states listed are those in which a point, marker, object or link is being used. Graph
// hold, seeking and approach count as free, which matters to UpdateEquipMode.
bool BehaviourModule52::IsFree() const {
    return !(InState(kPointMoveState) || InState(kMarkerActionState) || InState(kUseObjectState) ||
             InState(kLinkState));
}

size_t BehaviourModule52::GetLargestStateSize() const {
    return ModuleSteps::LargestState(kStates);
}

// ---- the module ----

BehaviourModule52::BehaviourModule52() : BehaviourModule(kName) {}

TypedPayload6a94* BehaviourModule52::PayloadOf(const Character* character) {
    ActionRequestHolder* slot = RequestSlotOf(character);
    return slot != nullptr ? TypedPayload6a94::Cast(slot) : nullptr;
}

// Looks the definition up again through the current payload on each call, so a changed request
// takes effect without a cached record to refresh. Callers must expect null.
const EscortRecord* BehaviourModule52::GetEscortRecord() const {
    TypedPayload6a94* payload = PayloadOf(owner);
    return payload != nullptr ? static_cast<const EscortRecord*>(NamedRef::Get(&payload->definition))
                              : nullptr;
}

bool BehaviourModule52::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (RequestSlotOf(character) == nullptr) return false;
    if (CarrierLives(character)) return false;
    return PayloadOf(character) != nullptr;
}

void BehaviourModule52::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    linkIdArgument = 0;
    // Lets the first message after a use go out without waiting for the interval.
    lastAnnounceStamp = kNeverTime;
    SetNavAgentModeOf(character, kEscortNavAgentMode);
    BeginOverrideAOf(character, 3);  // switches A and B at level 3
    BeginOverrideBOf(character, 3);
    BeginOverrideCOf(character);
    // An empty history and a stamp of kNeverTime make the first Update with a player and a record
    // store a position at once.
    historyCount = 0;
    lastHistoryStamp = kNeverTime;
    ControllerRequest request;
    request.type = kEscortControllerType;
    ModuleSteps::ActivateSlotOne(character, request, kControllerSeconds);
    UpdateEquipMode();
    UpdateReferencePoint();
    // A busy graph comes before distance and navigation: the hold state makes the choice once the
    // graph is done.
    if (GraphBusy()) {
        SwitchToState(this, kGraphHoldState);
        return;
    }
    const Character* player = Distinguished();
    const TypedPayload6a94* payload = PayloadOf(character);
    // Standing farther away than the payload's amount, or having no navigation projection, leads
    // to seeking even where ShouldApproach would answer yes.
    if (player != nullptr && payload != nullptr &&
        (Distance3(EntityOf(character)->transform.position, EntityOf(player)->transform.position) >
             payload->amount ||
         !HasNavigationProjectionOf(character))) {
        SwitchToState(this, kSeekState);
        return;
    }
    SwitchToState(this, ShouldApproach() ? kApproachState : kSeekState);
}

bool BehaviourModule52::Update(Character* character) {
    if ((flags & kStopRequested) != 0 || RequestSlotOf(character) == nullptr || CarrierLives(character))
        return false;
    TypedPayload6a94* payload = PayloadOf(character);
    if (payload == nullptr) return false;
    const Character* player = Distinguished();
    // LinkHandleOf reads the character's own link, which is a different handle from the module's
    // linkHandle. With the character 1.5 from the player and the player 1.0 from the character's
    // goal, both under 2, the character is sent seeking.
    if (LinkHandleOf(character).IsLive() && player != nullptr && !InState(kSeekState)) {
        Vec4 goal{};
        MoveGoalOf(character, &goal);
        const Vec4 playerAt = EntityOf(player)->transform.position;
        if (Distance3(EntityOf(character)->transform.position, playerAt) < kReachLimit &&
            Distance3(playerAt, goal) < kGoalLimit)
            SwitchToState(this, kSeekState);
    }
    RestrictedAreaSet* areas = GetRestrictedAreaSet();
    RestrictedAreaSet::Lock(areas);
    // The probe starts as the entity's transform, so the rotation is kept while ProbePositionOf
    // supplies the position to test.
    Transform probe = EntityOf(character)->transform;
    ProbePositionOf(character, &probe.position);
    const bool restricted = areas->Contains(probe);
    // The lock covers only the containment test and is released before the switch, so no state
    // code runs while it is held.
    RestrictedAreaSet::Unlock(areas);
    // Unlike the other checks, this one does not look at the current state: a character already
    // seeking in a restricted area is asked to seek afresh.
    if (restricted) SwitchToState(this, kSeekState);
    if (!InState(kSeekState)) {
        TypedValue out;
        SendNamedMessage(&out, EntityHandle{}, kEscortingMessage, EntityOf(character)->GetHandle());
    }
    UpdateEquipMode();
    UpdateReferencePoint();
    const GameTime now = ModuleSteps::Now(this);
    if (player != nullptr) {
        const EscortRecord* record = GetEscortRecord();
        // The first position is stored at once and later ones when more than the interval has
        // passed. Without a player or a record the history does not grow, and ApproachState then
        // has no full history to re-enter on.
        if (record != nullptr &&
            (lastHistoryStamp == kNeverTime ||
             now - lastHistoryStamp > SecondsToTime(record->historyInterval / kHistoryDivisor))) {
            PushHistory(EntityOf(character)->transform.position);
            lastHistoryStamp = now;
        }
        // The payload's amount is the longest allowed distance: with 10, a character at exactly 10
        // stays in its state and one at 10.1 goes seeking. A hold on a busy graph is left alone.
        if (!(InState(kGraphHoldState) && GraphBusy()) && !InState(kSeekState) &&
            Distance3(EntityOf(character)->transform.position, EntityOf(player)->transform.position) >
                payload->amount)
            SwitchToState(this, kSeekState);
    }
    if (const EventTracker* tracker = EventTrackerOf(character);
        tracker != nullptr && EventTracker::IsCurrentSession(tracker)) {
        uint64_t stored = 0;
        EventTracker::GetStoredId(tracker, &stored);
        // Written into the running approach so that it follows a changed id without being pushed
        // again.
        if (TaskD828* approach = GetCurrentTaskD828(character)) TaskD828::SetRecordId(approach, stored);
        if (EventTracker::GetStoredFlag(tracker) != 0 && !InState(kSeekState))
            SwitchToState(this, kSeekState);
    }
    if (const OverrideSource* source = OverrideSourceOf(character)) {
        if (const OverrideSourceEntry* entry = source->GetCurrent()) SetOverrideIdOf(character, entry->id);
    }
    EvaluateSelectionSetOf(character);
    return BehaviourModule::IsIdle(this);
}

void BehaviourModule52::End(Character* character) {
    CancelTask(character);
    WorldEntityManager::RefreshCharacterReferencePoint(GetWorldEntityManager(), character);
    // Activate does not clear this bit, so it has to be cleared here; otherwise the first Update
    // of the next run would return false.
    flags &= static_cast<uint8_t>(~kStopRequested);
    Handle16::Release(&spawnedObjectHandle);
    // Emptied after the release so that neither a second End nor the next SpawnLinkObject releases
    // the same object again.
    spawnedObjectHandle = EntityHandle{};
    ResetNavAgentModeOf(character);
    EndOverrideAOf(character);
    EndOverrideBOf(character);
    EndOverrideCOf(character);
}

uint64_t BehaviourModule52::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    flags |= kStopRequested;
    return 0;
}

// A pending switch hides the current state: only its target is compared. The current name counts
// when nothing is pending.
bool BehaviourModule52::IsHeadingFor(uint64_t stateName) const {
    if (const StateDescriptor* next = runner.GetPendingSwitch()) return next->nameHash == stateName;
    return runner.GetCurrentNameHash() == stateName;
}

// Walks through up to kCapacity region ids on each call, as the result is not kept. Null covers
// three cases: no payload, a payload without data, and data that is none of the regions.
const NavRegion* BehaviourModule52::GetPayloadArea() const {
    const TypedPayload6a94* payload = PayloadOf(owner);
    if (payload == nullptr || payload->data == nullptr) return nullptr;
    // The payload names its area by address: only a region the navigation service holds is
    // taken as one, so an unrelated record is never read as a region.
    for (int32_t id = 1; id <= NavRegions::kCapacity; ++id)
        if (const NavRegion* region = NavRegion::FromId(id); region == payload->data) return region;
    return nullptr;
}

float BehaviourModule52::DistanceToPayloadArea() const {
    const NavRegion* area = GetPayloadArea();
    if (area == nullptr) return kFarFromArea;
    const Vec4 local = NavRegions::ToBodyFrame(area->body, EntityOf(owner)->transform.position);
    // In the body's frame the area is a box along the axes, so clamping each axis gives the
    // nearest point of it. For a box from 0 to 10 in x, a local x of 13 with y and z inside gives
    // a distance of 3; a character inside gets 0.
    const Vec4 nearest{std::clamp(local.x, area->min.x, area->max.x),
                       std::clamp(local.y, area->min.y, area->max.y),
                       std::clamp(local.z, area->min.z, area->max.z), local.w};
    return Distance3(local, nearest);
}

Vec4 BehaviourModule52::KeepInPayloadArea(const Vec4& destination) const {
    const NavRegion* area = GetPayloadArea();
    // Only a character that already stands inside is held to the area. For one outside it, or
    // without an area, the destination is returned unchanged.
    if (area == nullptr ||
        !NavRegions::Contains(area, NavRegions::ToBodyFrame(area->body, EntityOf(owner)->transform.position),
                              0.0f))
        return destination;
    const Vec4 local = NavRegions::ToBodyFrame(area->body, destination);
    // With x limits of -4 and 4, a destination at local x 7 becomes 4 while the axes already
    // inside keep their values. The last component is 1 so that the body's translation applies on
    // the way back.
    const Vec4 kept{std::clamp(local.x, area->min.x, area->max.x),
                    std::clamp(local.y, area->min.y, area->max.y),
                    std::clamp(local.z, area->min.z, area->max.z), 1.0f};
    // Undoes the change of frame made above; an area without a body needs none.
    return area->body != nullptr ? Transform::TransformPoint(&area->body->frame, kept) : kept;
}

// PointMoveState calls this on each tick, but it has an effect only while the item action is
// active. The character's action stamp and the point's use stamp then get the same time.
void BehaviourModule52::StampPoint() {
    const CharacterComponentTable* table = ComponentTableOf(owner);
    const ItemActionComponent* action = table != nullptr ? table->GetItemActionComponent() : nullptr;
    if (action == nullptr || !action->IsActive()) return;
    const GameTime now = ModuleSteps::Now(this);
    LastActionStampOf(owner) = now;
    StampHeldPointUse(now);
}

// UseObjectState calls this directly, without the item action test of StampPoint. Without a valid
// held point nothing is stamped.
void BehaviourModule52::StampHeldPointUse(GameTime now) {
    const InteractionRecord* held = InteractionRecordOf(owner);
    if (held != nullptr && InteractionRecord::IsValid(held))
        PointStatusTable::StampUse(GetPointStatusTable(), held->pointId, now);
}

void BehaviourModule52::FaceOrApproach() {
    FacingRequestRecord request;
    FacingRequestRecord::Init(&request, FacingRequestRecord::kPlainKind);
    TestFacingRequest(EntityOf(owner), &request);
    // The request goes in as the plain kind. If the test changed the kind, the default facing is
    // skipped and the approach begins at once.
    if (request.kind != FacingRequestRecord::kPlainKind) {
        SwitchToState(this, kApproachState);
        return;
    }
    RequestFaceDefaultOf(owner, kFacingTime);
    // While the character is otherwise busy no switch is asked for. The calling state stays
    // current, still finds its task completed on the next tick and comes here again.
    if (!IsCharacterOtherwiseBusy(owner)) SwitchToState(this, kApproachState);
}

// An entity without an animation component is never busy, so it cannot be caught in the hold
// state.
bool BehaviourModule52::GraphBusy() const {
    const AnimationComponent* animation = Entity::GetAnimationComponent(EntityOf(owner));
    return animation != nullptr && animation->subGraphCount > 0;
}

bool BehaviourModule52::ShouldApproach() const {
    const Character* player = Distinguished();
    if (player == nullptr || EntityOf(player)->IsInactive()) return false;
    // At exactly 1.5 the character still approaches; only a smaller distance counts as near
    // enough.
    if (Distance3(EntityOf(owner)->transform.position, EntityOf(player)->transform.position) <
        kApproachMinimum)
        return false;
    // A tracker adds one condition: a TaskD828 already under way must have reached its hold state.
    // Without a tracker, or with no such task, the answer is yes.
    if (EventTrackerOf(owner) == nullptr) return true;
    const TaskD828* task = GetCurrentTaskD828(owner);
    return task == nullptr || TargetTestOf(task);
}

void BehaviourModule52::UpdateEquipMode() {
    Character* character = owner;
    const GameTime now = ModuleSteps::Now(this);
    const GameTime itemStamp = ItemStampOf(character);
    // kNeverTime is a marker and not a time, so it is carried over instead of being subtracted. A
    // character with no item stamp counts as settled.
    const GameTime sinceEquip = itemStamp == kNeverTime ? kNeverTime : now - itemStamp;
    const bool equipSettled = itemStamp == kNeverTime || sinceEquip > kEquipSettle;
    // The armed decision waits for the last equip to settle before it changes anything.
    if (!equipSettled) return;
    const ItemHandler* items = CharacterComponentTable::GetItemHandler(ComponentTableOf(character));
    const GameTime alertStamp = LastAlertStampOf(character);
    // As with the item stamp, an alert that never happened counts as long past.
    const bool alertSettled = alertStamp == kNeverTime || now - alertStamp > kAlertSettle;
    bool armed = false;
    if (!IsCharacterEquipBlocked(character) && items != nullptr && ItemHandler::CanEquip(items) &&
        alertSettled) {
        const float motion = MotionMeasure(character);
        // There are two ways to be armed. One is moving slowly, say at 1.2, in a state that uses
        // something while the character's link is live; the other is a tracker quiet for at least
        // kArmAfterQuiet. Standing still at 0 or moving at 2 or more does not meet the first, so
        // the tracker decides.
        if (!IsFree() && LinkHandleOf(character).IsLive() && motion != 0.0f && motion < kMotionLimit) {
            armed = true;
        } else {
            const EventTracker* tracker = EventTrackerOf(character);
            armed = tracker != nullptr && EventTracker::TimeSinceC(tracker, now) >= kArmAfterQuiet;
        }
    }
    // The unarmed result is applied too, so a character that no longer meets the conditions has
    // its mode changed by this same call.
    if (const TypedPayload6a94* payload = PayloadOf(character))
        SetEquipModeOf(character, payload->value, armed, (payload->options & TypedPayload6a94::kMode) != 0);
}

// Called on activation and on each update that gets past the early checks, so data added to or
// removed from the payload takes effect without a restart.
void BehaviourModule52::UpdateReferencePoint() {
    const TypedPayload6a94* payload = PayloadOf(owner);
    if (payload == nullptr) return;
    if (payload->data != nullptr) {
        WorldEntityManager::SetCharacterReferencePoint(GetWorldEntityManager(), owner, payload->data);
    } else {
        WorldEntityManager::RefreshCharacterReferencePoint(GetWorldEntityManager(), owner);
    }
}

void BehaviourModule52::Announce() {
    // A busy action player, or a readiness of 0.5 or less, only postpones the message, because
    // announcePending is cleared after sending. lastAnnounceStamp is not written here, so the
    // interval in UseObjectState is not measured from this message.
    if (announcePending == 0 || ActionPlayer::IsBusy(GetActionPlayer(EntityOf(owner)))) return;
    if (GetReadiness(EntityOf(owner)) <= kReadinessThreshold) return;
    TypedValue out;
    SendNamedMessage(&out, EntityHandle{}, kAnnounceMessage, EntityOf(owner)->GetHandle(),
                     TypedValue::MakeInt(1), TypedValue::MakeInt(1), TypedValue::MakeInt(1));
    ++announcements;
    announcePending = 0;
}

void BehaviourModule52::PushHistory(const Vec4& position) {
    // A full history drops its oldest entry by moving the others down one place. With a capacity
    // of four, a b c d followed by e would become b c d e. The ranges overlap, which a forward
    // std::copy allows because the destination begins before the source.
    if (historyCount == kHistoryCapacity) {
        std::copy(positionHistory + 1, positionHistory + kHistoryCapacity, positionHistory);
        historyCount = kHistoryCapacity - 1;
    }
    positionHistory[historyCount++] = position;
}

bool BehaviourModule52::HistoryWithin(const Vec4& point, float distance) const {
    // A partly filled history never counts, so after it is emptied kHistoryCapacity new positions
    // are needed before this can be true.
    if (historyCount < kHistoryCapacity) return false;
    // A single position outside is enough to fail. Squares are compared to save the root: for a
    // distance of 5 the limit is 25, and a position exactly 5 away is still within.
    for (int32_t i = 0; i < historyCount; ++i)
        if (DistanceSquared3(positionHistory[i], point) > distance * distance) return false;
    return true;
}

void BehaviourModule52::LeaveLink() {
    CancelTask(owner);
    FinishItemAction(owner);
    if (WorldEntity* link = linkHandle.ResolveAndTouch()) {
        AttachmentObject* attachment = SpawnAttachments::GetAttachment(link);
        const EntityHandle mine = EntityOf(owner)->GetHandle();
        // The claim on the attachment is dropped only if it is still this character's. Slot and id
        // must both match, so an owner that has taken over in the meantime keeps its claim.
        if (attachment != nullptr && attachment->owner.slot == mine.slot && attachment->owner.id == mine.id)
            attachment->owner = EntityHandle{};
    }
    linkHandle.slot = nullptr;  // the id stays, as the link's last name
}

void BehaviourModule52::ReleaseLink() {
    WorldEntity* link = linkHandle.ResolveAndTouch();
    if (link == nullptr) return;
    TypedValue out;
    // The reply follows the last reaction noted by PlayLinkReaction. It is sent before the handle
    // is released, while the link still resolves; with no live link neither step happens.
    SendNamedMessage(&out, link->GetHandle(), linkReactionPositive != 0 ? kPositiveReply : kNegativeReply,
                     EntityOf(owner)->GetHandle());
    Handle16::Release(&linkHandle);
}

void BehaviourModule52::PlayLinkReaction(float value, uint64_t reaction) {
    // Noted before the link is resolved, so ReleaseLink can choose its reply even if nothing is
    // played now.
    linkReactionPositive = reaction != kNegativeReaction ? 1 : 0;
    WorldEntity* link = linkHandle.ResolveAndTouch();
    if (link == nullptr) return;
    if (Entity::GetPointParameterSet(EntityOf(owner)) != nullptr) StopRunningEffect(link, kEffectStopMode, 0);
    if (ActionPlayer* player = GetActionPlayer(link)) {
        ActionPlayRequest request;
        request.type = reaction;
        request.transform = link->transform;
        request.values[0] = value;
        ActionPlayer::Start(player, request);
    }
    // The link is told of the reaction even when it has no action player to show it.
    TypedValue out;
    SendNamedMessage(&out, link->GetHandle(), reaction == kNegativeReaction ? kNegativeReply : kPositiveReply,
                     EntityOf(owner)->GetHandle());
}

void BehaviourModule52::OnMessage(Character* /*character*/, NamedMessage* message) {
    switch (message->id) {
        case kReleaseLinkMessage:
            ReleaseLink();
            break;
        case kLinkIdMessage:
            // A message without arguments leaves the earlier id in place. UseObjectState waits on
            // this id for as long as the character has it registered, and Activate sets it back to
            // 0.
            if (message->argCount >= 1) linkIdArgument = KeyArgument(message, 0, 0);
            break;
        case kLinkReactionMessage: {
            // Each argument has its own default: an empty message plays the default reaction with
            // the default value, and a message with one argument plays the default reaction with
            // the value given.
            const float value = message->argCount >= 1
                                    ? EventArg::GetFloat(message->Arg(0), kDefaultReactionValue)
                                    : kDefaultReactionValue;
            PlayLinkReaction(value, KeyArgument(message, 1, kDefaultReaction));
            break;
        }
        default:
            break;
    }
}

// Tries the given key first and the list's default record second. Null means that both failed, and
// both StartMarkerAction and LookAtLinkedMarker test for it.
const MarkerActionRecord* BehaviourModule52::FindMarkerRecord(uint64_t key) {
    if (const void* record = NameRegistry::GetGroup(kMarkerRecordList, key, 0))
        return static_cast<const MarkerActionRecord*>(record);
    const void* fallback = NameRegistry::GetGroup(kMarkerRecordList, kDefaultMarkerRecord, 0);
    // A list without its default record is a fault of the data, not of the program: it is
    // named once per lookup and the marker step goes without a record.
    if (fallback == nullptr)
        LogWarning("marker action list %016llx has no default record %016llx",
                   static_cast<unsigned long long>(kMarkerRecordList),
                   static_cast<unsigned long long>(kDefaultMarkerRecord));
    return static_cast<const MarkerActionRecord*>(fallback);
}

void BehaviourModule52::TargetLink(const WorldEntity* link) {
    // The look lasts from 3 to 5 s: a random value of 0.5 gives 0.5 * 2 + 3 = 4 s.
    const GameTime duration = SecondsToTime(RandomFloat01() * kLinkTargetSpread + kLinkTargetBase);
    TargetRequest::SetEntity(TargetRequestOf(owner), owner, link, &duration, kLinkTargetPriority,
                             &kLinkTargetLimits, 1);
}

void BehaviourModule52::TargetLinkWhileUsing(const WorldEntity* link) {
    auto* placed = TypedObjectEntity::Cast(spawnedObjectHandle.Resolve());
    // The request is renewed only while the character's current target is the object placed beside
    // the link. A character looking at something else is left alone.
    if (placed == nullptr || EntityOf(owner)->GetCurrentTarget() != &placed->object) return;
    TargetLink(link);
}

// Places an object near the link's foot point and has the character use that object while it looks
// at the link itself. Null means that nothing was placed and no task was pushed.
TypedObjectEntity* BehaviourModule52::SpawnLinkObject() {
    WorldEntity* link = linkHandle.ResolveAndTouch();
    if (link == nullptr || !LocationRef::IsValid(linkLocation)) return nullptr;
    const Vec4 p = LocationRef::GetPosition(linkLocation);
    const Vec4 q = linkPoints[1];
    const bool second = linkSecondApplies != 0;
    const float apart = HorizontalDistance(p, q);
    // Also protects the division below, as two points at the same place give no direction.
    if (apart < kLinkSpawnMinimum) return nullptr;
    const Vec4 u{(q.x - p.x) / apart, 0.0f, (q.z - p.z) / apart, 0.0f};
    // Only a raised link moves the object back from the foot point. With the link at x 0, the foot
    // point at x 4 and the walked-to point at x 6, all on one line, the offset is 2 - 0.5 = 1.5.
    // The object then stands at x 2.5, lowered by 0.3; for a link that is not raised it stands at
    // x 4 and is not lowered.
    const float offset =
        second ? std::max(0.0f, HorizontalDistance(q, linkPoints[0]) - kLinkSpawnMargin) : 0.0f;
    TypedObjectDescription description;
    Transform::InitIdentity(&description.transform);
    description.transform.position =
        Vec4{q.x - u.x * offset, second ? q.y - kLinkSpawnLowering : q.y, q.z - u.z * offset, 1.0f};
    // Turned along the horizontal line from the link towards the foot point, so a difference in
    // height does not tilt it.
    description.transform.rotation = Quat::FromForward(u);
    description.spawnerValue = EntityOf(owner)->scriptId;
    description.recordKey = second ? kSecondPointObjectRecord : kLinkObjectRecord;
    // A missing record does not stop the placing; the description then goes on without options
    // taken from it.
    if (const void* record = LookupDataRecord(description.recordKey))
        TakeSpawnOptions(&description, *static_cast<const TypedObjectRecord*>(record));
    TypedObjectEntity* placed = SpawnTypedObject(description);
    if (placed == nullptr) return nullptr;
    // The earlier object is let go only once the new one exists, so a failed spawn leaves the old
    // handle valid for End to release.
    Handle16::Release(&spawnedObjectHandle);
    spawnedObjectHandle = placed->GetHandle();
    UseInteractiveEntityTaskParams params;
    params.target = placed->object.id;
    params.request = ControllerRequest{};
    params.request.type = kPointControllerType;
    params.useController = 1;
    params.forceFlag = 1;
    PushTask(owner, UseInteractiveEntityTaskParams::kTypeId, params);
    TargetLink(link);
    return placed;
}

// Takes two steps: the point's object id leads to a marker, and a property of that marker names
// the second one. The output is written only when both are found.
bool BehaviourModule52::GetLinkedMarkerPosition(const InteractionRecord& point, Vec4* out) const {
    const MarkerObject* marker = MarkerRegistry::Find(GetMarkerRegistry(), point.objectId);
    uint64_t secondKey = 0;
    if (marker == nullptr || !MarkerObject::FindProperty(marker, kSecondMarkerKey, &secondKey)) return false;
    const MarkerObject* second = MarkerRegistry::Find(GetMarkerRegistry(), secondKey);
    if (second == nullptr) return false;
    *out = MarkerObject::GetTransform(second)->position;
    return true;
}

void BehaviourModule52::LookAtLinkedMarker(const InteractionRecord& point) {
    const MarkerActionRecord* record = FindMarkerRecord(markerValue);
    Vec4 at{};
    Vec4 linked{};
    // The order of these tests matters: GetPoint fills the position that the distance test reads,
    // and the linked marker is looked up only for a character already in reach. At exactly the
    // record's reach there is no look yet.
    if (record == nullptr || !InteractionRecord::GetPoint(&point, &at) ||
        Distance3(EntityOf(owner)->transform.position, at) >= record->reach ||
        !GetLinkedMarkerPosition(point, &linked))
        return;
    TargetRequest::SetPoint(TargetRequestOf(owner), owner, linked, &kMarkerLookTime, kMarkerLookPriority,
                            &kMarkerLookLimits, 1);
}

// Stamps all listed members of each listed group of the point, so neighbours count as used along
// with it. A member of two such groups is stamped twice with the same time.
void BehaviourModule52::StampPointGroups(const InteractionRecord& point, GameTime now) {
    uint64_t groups[kPointListCapacity];
    const int32_t groupCount = InteractionPoints::ListGroups(point.pointId, groups, kPointListCapacity);
    for (int32_t g = 0; g < groupCount; ++g) {
        uint16_t members[kPointListCapacity];
        const int32_t count = InteractionPoints::ListGroupMembers(groups[g], members, kPointListCapacity);
        for (int32_t i = 0; i < count; ++i) {
            // Serves only to learn whether the id is known; ids that are not found are left
            // unstamped.
            InteractionRecord member;
            if (InteractionPoints::Find(members[i], &member))
                PointStatusTable::StampUse(GetPointStatusTable(), members[i], now);
        }
    }
}

bool BehaviourModule52::GoToMarker(const InteractionRecord& point) {
    const MarkerObject* marker = MarkerRegistry::Find(GetMarkerRegistry(), point.objectId);
    if (marker == nullptr) return false;
    uint64_t value = 0;
    // A marker with no value, or with the value 0, leaves markerValue at 0 and pushes no task. An
    // unknown marker returns earlier and leaves markerValue as it was.
    if (!MarkerObject::FindProperty(marker, kMarkerValueKey, &value)) {
        markerValue = 0;
        return false;
    }
    markerValue = value;
    if (value == 0) return false;
    uint64_t actionKey = kDefaultActionKey;
    MarkerObject::FindProperty(marker, kMarkerActionKey, &actionKey);
    Transform at;
    InteractionRecord::GetTransform(&point, &at);
    // The marker's own transform is the starting value and stays in use when no second marker is
    // found.
    markerTransform = *MarkerObject::GetTransform(marker);
    uint64_t secondKey = 0;
    if (MarkerObject::FindProperty(marker, kSecondMarkerKey, &secondKey)) {
        if (const MarkerObject* second = MarkerRegistry::Find(GetMarkerRegistry(), secondKey)) {
            markerTransform.position = at.position;
            // With a second marker the character stands at the point and faces that marker. From
            // (1, 0, 1) towards (4, 2, 5) the difference is (3, 2, 4); y is dropped, so it faces
            // along (3, 0, 4) and stays upright.
            const Vec4 toward = second->transform.position - at.position;
            markerTransform.rotation = Quat::FromForward(Vec4{toward.x, 0.0f, toward.z, 0.0f});
        }
    }
    Task42A7Params params;
    Task42A7Params::Init(&params);
    params.recordName = actionKey;
    params.targetTransform = markerTransform;
    // The location is the point's position in both cases, even where the transform above is still
    // the marker's.
    params.targetLocation = LocationRef::At(at.position);
    params.settings.floatSetting = kPointMoveValue;
    PushTask(owner, Task42A7Params::kTypeId, params);
    return true;
}

void BehaviourModule52::UseHeldPoint() {
    const InteractionRecord* held = InteractionRecordOf(owner);
    if (held == nullptr || !InteractionRecord::IsValid(held)) return;
    // Copied so that the steps below do not depend on the character's record staying unchanged
    // while tasks are pushed.
    const InteractionRecord point = *held;
    switch (InteractionRecord::GetKind(&point)) {
        case kObjectPointKind: {
            UseInteractiveEntityTaskParams params;
            params.target = point.objectId != 0 ? point.objectId : ObjectId::kNone;
            params.request = ControllerRequest{};
            params.request.type = kPointControllerType;
            params.useController = 1;
            params.forceFlag = 1;
            // The task has to be pushed before the switch, since UseObjectState takes a missing
            // task as a reason to go back to seeking.
            PushTask(owner, UseInteractiveEntityTaskParams::kTypeId, params);
            SwitchToState(this, kUseObjectState);
            break;
        }
        case kMarkerPointKind:
            // Without a usable marker value no switch is asked for and the current state stays.
            if (GoToMarker(point)) SwitchToState(this, kMarkerActionState);
            break;
        // Kinds other than 5 and 7, among them the kind 45 points that LookForPoint finds, are
        // simply walked to. This destination is not limited to the payload area, unlike the one in
        // GoToKind45Point.
        default: {
            Transform at;
            InteractionRecord::GetTransform(&point, &at);
            MoveToTaskParams params;
            MoveToTaskParams::Init(&params);
            params.destination = LocationRef::At(at.position);
            params.controllerRequest = ControllerRequest{};
            params.controllerRequest.type = kPointControllerType;
            params.settings.floatSetting = kPointMoveValue;
            params.settings.groupValue = static_cast<int32_t>(kPointMoveFlags);
            PushTask(owner, MoveToTaskParams::kTypeId, params);
            SwitchToState(this, kPointMoveState);
            break;
        }
    }
}

bool BehaviourModule52::GoToKind45Point() {
    InteractionRecord point;
    InteractionRecord::Init(&point);
    // A failed search also returns true, so the caller does not re-enter its state for it. False
    // is kept for a search that succeeded with an invalid record.
    if (!FindFreeInteractionPointOf(owner, kSeekPointKind, &point, false, nullptr, false)) return true;
    if (!InteractionRecord::IsValid(&point)) return false;
    SetInteractionRecordOf(owner, point, false);
    Transform at;
    InteractionRecord::GetTransform(&point, &at);
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    // The destination may differ from the point itself: for a character inside the payload area, a
    // point beyond the edge is replaced by the nearest place within it. The record stored on the
    // character is still the point as found.
    params.destination = LocationRef::At(KeepInPayloadArea(at.position));
    params.settings.intSettingA = 1;
    PushTask(owner, MoveToTaskParams::kTypeId, params);
    return true;
}

// Filed under its slot, so a character whose type lists slot 52 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule52>(52);
