/*
 * Runs a character's combat behaviour as a task with five states: spot, attack, engage, rush and
 * stand. Update is the driver: it tracks the target, handles a held item, scans for threats, may
 * request the stand state, then syncs the runner and ticks the current state. Most states push one
 * sub-task on entry, watch it in Tick and end it in Exit, then pick the next state through the
 * task's Enter methods. The shared conditions for changing state are IsRushReady, MayAttackNow and
 * the switches in params.flags, so a change to one of them affects several states at once.
 */
#include "tasks/taskddc6.h"
#include "engine/platform/session.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/actors/held_item.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/placement_table.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/action_tasks.h"
#include "tasks/component_command_tasks.h"
#include "tasks/task9bed.h"
#include "tasks/taskaeaa.h"
#include "tasks/taskfbc9.h"
#include "world/handle_and_transform.h"

namespace {

// Static storage for the type's descriptor. Register fills in the entry under kTypeId, and
// StaticType later hands out this same object, so its address serves as the type's identity.
TaskTypeDescriptor g_taskDDC6{};
// The lambda runs during static initialisation, which registers the type without an explicit call
// from elsewhere. The bool exists only to give the lambda something to initialise.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_taskDDC6, "TaskDDC6", TaskDDC6::kTypeId, TaskDDC6::Create, sizeof(TaskDDC6),
                               sizeof(TaskDDC6Params), StateTask::kTypeId);
    return true;
}();

// Forward is +Z in local space. The zero w marks it as a direction, to be rotated by a transform
// rather than placed.
constexpr Vec4 kLocalForward{0.0f, 0.0f, 1.0f, 0.0f};

// The result is read through the pointer GetPosition returns, not from the local buffer directly,
// and copied out before that buffer goes out of scope. The record must not be null, so callers
// check it first.
Vec4 RecordPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform place;
    return record->GetPosition(&place)->transform.position;
}

// Each look goes to controller slot 2 with the same blend, so only the request type tells the
// offers apart.
void OfferLook(Character* c, uint64_t type) {
    ControllerRequest request;
    request.type = type;
    ActivateControllerSlot(c, 2, request, TaskDDC6::StopBlend);
}

// Shared base of the five states. Task() casts the node without a check, so these states may only
// run under a TaskDDC6. Owner() can return null, which is why most users test it.
class SelectorState : public TaskState {
public:
    TaskDDC6* Task() const { return static_cast<TaskDDC6*>(Node()); }
    Character* Owner() const { return Task()->OwnerCharacter(); }
    bool HasItem() const {
        const Character* c = Owner();
        return c != nullptr && c->GetHeldItem() != nullptr;
    }
    // The current sub-task is of the type and has not ended.
    bool SubRunning(const TaskTypeDescriptor* type) const {
        // The type is part of the test, so a sub-task of another type counts as not running, just
        // like no sub-task at all.
        return GetRunningSubTask(Node(), type) != nullptr;
    }
    void Notify() const {
        if (Character* c = Owner()) EngagementRecord::NotifySubject(&c->engagement, c);
    }
};

class SpotState : public SelectorState {
public:
    void OnEntry(const void* argument) override {
        SelectorState::OnEntry(argument);
        TaskE9D1Params spot;
        TaskE9D1Params::Init(&spot);
        TaskNode::PushSubTask(Node(), TaskE9D1::kTypeId, &spot);
    }
    // Spotting has no other way out: when its sub-task ends, for whatever reason, control goes to
    // engage. Engage can come back here when its own sub-task stops.
    bool Tick() override {
        if (SubRunning(TaskE9D1::StaticType())) return true;
        Task()->EnterEngageState();
        return false;
    }
    void Exit() override { TaskNode::EndSubTask(Node()); }
};

class AttackState : public SelectorState {
public:
    void OnEntry(const void* argument) override {
        SelectorState::OnEntry(argument);
        TaskAEAAParams attack;
        TaskAEAAParams::Init(&attack);
        TaskNode::PushSubTask(Node(), TaskAEAA::kTypeId, &attack);
    }
    bool Tick() override {
        TaskDDC6* task = Task();
        // Rush is tested before the sub-task, so it can interrupt an attack that is still running.
        if (task->IsRushReady()) {
            task->EnterRushState();
            return false;
        }
        // A held item ends the attack even while the sub-task runs. What follows depends on the
        // target: engage needs both the kMayEngage switch and a live target, otherwise the
        // character goes back to spotting.
        if (SubRunning(TaskAEAA::StaticType()) && !HasItem()) return true;
        Character* c = Owner();
        if ((task->params.flags & TaskDDC6Params::kMayEngage) != 0 &&
            EngagementRecord::HasLiveTarget(&c->engagement, c))
            task->EnterEngageState();
        else
            task->EnterSpotState();
        return false;
    }
    // The attacker role is given back on every way out, whether the attack finished, was cut short
    // by a rush or the runner stopped. Without this the coordinator would go on counting this
    // character as an attacker.
    void Exit() override {
        if (Character* c = Owner())
            if (ActorCoordinator* coordinator = Character::GetCoordinator(c))
                ActorCoordinator::DropRole(coordinator, c, TaskDDC6::kAttackerRole);
        TaskNode::EndSubTask(Node());
    }
};

class EngageState : public SelectorState {
public:
    void OnEntry(const void* argument) override {
        SelectorState::OnEntry(argument);
        TaskFBC9Params engage;
        TaskFBC9Params::Init(&engage);
        TaskNode::PushSubTask(Node(), TaskFBC9::kTypeId, &engage);
    }
    bool Tick() override {
        TaskDDC6* task = Task();
        // While an item is held, engage stays put: no rush, no attack, no notification and no
        // check on the sub-task.
        if (HasItem()) return true;
        if (task->IsRushReady()) {
            task->EnterRushState();
            return false;
        }
        // The order sets the priority: rush, then attack, then the fall back to spotting. The
        // subject is notified only on ticks where none of these changes the state.
        if (task->MayAttackNow()) {
            task->EnterAttackState();
            return false;
        }
        if (!SubRunning(TaskFBC9::StaticType())) {
            task->EnterSpotState();
            return false;
        }
        Notify();
        return true;
    }
    void Exit() override {
        TaskNode::EndSubTask(Node());
        // The look is offered after the sub-task has ended, so it is the last thing engage asks of
        // the slot.
        if (Character* c = Owner()) OfferLook(c, TaskDDC6::kEngageEndLook);
    }
};

class RushState : public SelectorState {
public:
    void OnEntry(const void* argument) override {
        SelectorState::OnEntry(argument);
        const Character* c = Owner();
        const KnowledgeEntryBase* record = c != nullptr ? Character::GetTrackedKnowledgeRecord(c) : nullptr;
        // Without a tracked record no sub-task is pushed. The first Tick then finds nothing
        // running and moves on to engage.
        if (record == nullptr) return;
        Task9BEDParams rush;
        Task9BEDParams::Init(&rush);
        // The destination is the record's position at entry; it is not updated here while the rush
        // runs.
        rush.location = LocationRef::At(RecordPosition(record));
        TaskNode::PushSubTask(Node(), Task9BED::kTypeId, &rush);
    }
    bool Tick() override {
        // The time is pushed forward on every tick, so the cooldown counts from the last tick of
        // the rush and not from its start. With a cooldown of 5, a rush last ticked at time 12
        // blocks the next one until 17.
        if (CharacterVariantA* runner = CharacterVariantA::CastAny(Owner()))
            runner->nextRunTime = TaskNode::Now(Node()) + TaskDDC6::kRushCooldown;
        if (SubRunning(Task9BED::StaticType())) return true;
        Task()->EnterEngageState();
        return false;
    }
    void Exit() override { TaskNode::EndSubTask(Node()); }
};

class StandState : public SelectorState {
public:
    void OnEntry(const void* argument) override {
        SelectorState::OnEntry(argument);
        // This state has no sub-task; it stops movement once and then waits in Tick for a reason
        // to leave.
        if (Character* c = Owner()) Locomotion::Stop(c, TaskDDC6::StopBlend);
    }
    bool Tick() override {
        TaskDDC6* task = Task();
        Notify();
        Character* c = Owner();
        if (task->IsRushReady())
            task->EnterRushState();
        else if (task->MayAttackNow())
            task->EnterAttackState();
        else if ((task->params.flags & TaskDDC6Params::kMayEngage) != 0 &&
                 EngagementRecord::HasLiveTarget(&c->engagement, c))
            task->EnterEngageState();
        return true;
    }
};

}  // namespace

// The stand state carries the fixed name hash the mode-4 rule tests.
const StateDescriptor TaskDDC6::kSpotState = MakeStateDescriptor<SpotState>("TaskDDC6::SpotState");
const StateDescriptor TaskDDC6::kAttackState = MakeStateDescriptor<AttackState>("TaskDDC6::AttackState");
const StateDescriptor TaskDDC6::kEngageState = MakeStateDescriptor<EngageState>("TaskDDC6::EngageState");
const StateDescriptor TaskDDC6::kRushState = MakeStateDescriptor<RushState>("TaskDDC6::RushState");
const StateDescriptor TaskDDC6::kStandState{&CreateStateInPlace<StandState>, "TaskDDC6::StandState",
                                            TaskDDC6::kStandStateHash, sizeof(StandState)};

TaskDDC6Params* TaskDDC6Params::Init(TaskDDC6Params* params, uint64_t type) {
    *params = TaskDDC6Params{};
    // A zero type means "keep the default" and is not stored.
    if (type != 0) params->type = type;
    return params;
}

// Assigns the whole flag word, so both switches change together and any other bit is cleared.
void TaskDDC6Params::SetSwitches(TaskDDC6Params* params, bool on) {
    params->flags = on ? (kMayAttack | kMayEngage) : 0;
}

TaskDDC6::TaskDDC6(const TaskDDC6Params* record) : Task3BE0(kTypeId) {
    if (record != nullptr) params = *record;
}

TaskNode* TaskDDC6::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskDDC6, TaskDDC6Params>(params, memory);
}

const TaskTypeDescriptor* TaskDDC6::StaticType() {
    return TaskTypeRegistry::Built(&g_taskDDC6);
}

// States are built in place in one shared block, so it must fit the largest. A new state class has
// to be added to this list.
size_t TaskDDC6::GetStateBlockSize() const {
    return std::max(
        {sizeof(SpotState), sizeof(AttackState), sizeof(EngageState), sizeof(RushState), sizeof(StandState)});
}

// Combines the switch, the character's own ability to take the role and the coordinator's wish for
// an attacker. Without a coordinator the answer is no. It only asks; the role is not claimed here.
bool TaskDDC6::MayAttackNow() const {
    const Character* c = OwnerCharacter();
    if (c == nullptr || (params.flags & TaskDDC6Params::kMayAttack) == 0) return false;
    const ActorCoordinator* coordinator = Character::GetCoordinator(c);
    return EngagementRecord::CanTakeAttackRole(&c->engagement, c) && coordinator != nullptr &&
           ActorCoordinator::IsRoleWanted(coordinator, c, kAttackerRole);
}

void TaskDDC6::OnStart() {
    Task3BE0::OnStart();
    Character* c = OwnerCharacter();
    if (c == nullptr) return;
    OfferLook(c, kPlainLook);
    // The choice is stored before StartRunner because EnterInitialState reads it to pick attack or
    // engage. The subject is notified only when the task opens with engage.
    firstStateAttack = MayAttackNow() ? 1 : 0;
    if (firstStateAttack == 0) EngagementRecord::NotifySubject(&c->engagement, c);
    StartRunner();
}

void TaskDDC6::EnterInitialState() {
    if (firstStateAttack != 0)
        EnterAttackState();
    else
        EnterEngageState();
}

void TaskDDC6::OnEnd() {
    // Leaving the state ends its sub-task and, for the attack, gives the role back.
    StopRunner();
    Task3BE0::OnEnd();
}

void TaskDDC6::Update() {
    TrackTarget();
    // Asked after TrackTarget, so a task that has finished by then does no more work in this
    // update.
    if (HasFinished()) return;
    Character* c = OwnerCharacter();
    if (c == nullptr) return;
    if (const auto* item = static_cast<const HeldItem*>(c->GetHeldItem())) {
        const bool actionItem =
            item->definition != nullptr && (item->definition->flagWord & kItemActionBit) != 0;
        const auto* table = static_cast<const CharacterComponentTable*>(c->componentTable);
        if (!actionItem && table != nullptr)
            if (EquipObject* equip = table->GetEquipObject()) EquipObject::Prepare(equip, equip->blend);
        // With an item of any other kind the update ends here: no threat scan and no state tick.
        // The item checks inside the states therefore matter only for kinds 17 and 20.
        if (item->useRecordKind != 17 && item->useRecordKind != 20) return;
    }
    uint64_t module = 0;
    Character::GetActiveModuleId(c, &module);
    if (GetSessionMode() == 3 && module != kNoThreatScanModule) ScanThreats();
    const PlacementRecord* indexed = Character::GetIndexedRecord(c);
    const RunnerState* current = runner.GetCurrent();
    const bool standing = current != nullptr && current->descriptor->nameHash == kStandStateHash;
    // The standing test keeps the state from being requested again on each update while it is
    // already current.
    if (!standing && indexed != nullptr && indexed->mode == 4) EnterStandState();
    StateRunner::Sync(&runner);
    if (runner.GetCurrent() != nullptr) StateRunner::TickCurrent(&runner);
}

void TaskDDC6::ScanThreats() {
    Character* c = OwnerCharacter();
    if (c == nullptr || c->knowledge == nullptr) return;
    const PointerList64* list = c->knowledge->GetRelevantEntries();
    for (int32_t i = 0; i < PointerList64::Count(list); ++i)
        CheckThreat(static_cast<const KnowledgeEntryBase*>(PointerList64::At(list, i)));
}

void TaskDDC6::CheckThreat(const KnowledgeEntryBase* entry) {
    Character* c = OwnerCharacter();
    if (c == nullptr || entry == nullptr) return;
    const Character* subject = Character::Cast(entry->GetSubjectEntity());
    // The threat is the entity the subject's carrier handle resolves to, not the subject itself.
    // An entry whose subject is no character, or whose handle resolves to nothing, is ignored.
    const WorldEntity* threat = subject != nullptr ? subject->combat.carrier.Resolve() : nullptr;
    if (threat == nullptr) return;
    const Vec4 position = c->transform.position;
    const Vec4 p = RecordPosition(entry);
    const Vec4 forward = Transform::Rotate(&c->transform, kLocalForward);
    // Only threats in front of the character count. One exactly to the side gives 0 and is
    // dropped; the negated comparison also rejects NaN.
    if (!(Dot3(forward, p - position) > 0.0f)) return;
    Vec4 motion{};
    threat->GetMotion(&motion);
    const float speed = Length3(motion);
    // A threat that barely moves has no usable direction of travel, and dividing by its speed
    // would blow up, so its facing is used instead.
    Vec4 dir =
        speed > 1.0e-3f ? motion * (1.0f / speed) : Transform::Rotate(&threat->transform, kLocalForward);
    const CharacterDefinition* definition = Character::GetDefinitionRecord(c);
    // Reach is how far the threat travels within the lookahead: speed 10 with a lookahead of 0.5
    // gives 5. Without a definition it is 0.
    const float reach = speed * (definition != nullptr ? definition->threatLookahead : 0.0f);
    const Vec4 toCharacter = position - p;
    const float gap = Length3(toCharacter);
    // Guards the division below when the recorded position and the character coincide.
    if (!(gap > 1.0e-3f)) return;
    const Vec4 toChar = toCharacter * (1.0f / gap);
    const float cosine = Dot3(dir, toChar);
    // A negative cosine means the threat is heading away from the character.
    if (cosine < 0.0f) return;
    const Vec4 closest = p + toChar * (cosine * std::min(reach, gap));
    const Vec4 miss = position - closest;
    if (Dot3(miss, miss) <= ThreatRadiusSq) Character::ReactToThreat(c, p, dir);
}

// Compares the navigation distance with a limit that depends on the straight-line distance, so a
// rush is ready only when the route is long enough. The cheap tests for variant, type code,
// cooldown and record come first, and the navigation query last.
bool TaskDDC6::IsRushReady() const {
    const Character* c = OwnerCharacter();
    const CharacterVariantA* runner = CharacterVariantA::CastAny(const_cast<Character*>(c));
    if (runner == nullptr) return false;
    if (c->typeRef.typeRecord == nullptr || c->typeRef.typeRecord->typeCode != 23) return false;
    if (TaskNode::Now(this) < runner->nextRunTime) return false;
    const KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(c);
    if (record == nullptr) return false;
    const Vec4 target = RecordPosition(record);
    const float d = Length3(target - c->transform.position);
    if (d > RushMaxDistance) return false;
    // The limit varies linearly between the two distances. If the near limit were 6, the near
    // distance 4 and the slope 2, a target at 7 would give 12, and the route would have to be
    // longer than that.
    float limit = RushNearLimit + (d - RushNearDistance) * RushSlope;
    if (d <= RushNearDistance) limit = RushNearLimit;
    // Larger distances have already returned, so this applies only when d equals RushMaxDistance
    // and sets the exact end value.
    if (d >= RushMaxDistance) limit = RushFarLimit;
    return limit < Character::NavDistanceTo(c, LocationRef::At(target));
}

// The runner is given the address of a static descriptor, here and in the other Enter methods, so
// the pointer stays valid for as long as the task lives.
void TaskDDC6::EnterSpotState() {
    StateRunner::SwitchTo(&runner, &kSpotState);
}
void TaskDDC6::EnterAttackState() {
    StateRunner::SwitchTo(&runner, &kAttackState);
}
void TaskDDC6::EnterEngageState() {
    StateRunner::SwitchTo(&runner, &kEngageState);
}
void TaskDDC6::EnterRushState() {
    StateRunner::SwitchTo(&runner, &kRushState);
}
void TaskDDC6::EnterStandState() {
    StateRunner::SwitchTo(&runner, &kStandState);
}
