/*
 * Runs one character's use of the item or placed object behind controller slot 2, as a state
 * machine that decides, uses, pauses, closes and equips. OnStart picks the first state from the
 * held item, the link category and the use-at-once flag; Update then checks the conditions that
 * end the task, stamps when the player was last near or not, and ticks the current state. The
 * states hold little logic of their own: they ask the task's const rules whether to engage, close
 * or pause, and switch on the answers. They share heldItem, the flags byte and the two times
 * nextUseTime and pauseTime, which ScheduleUse rewrites. OnEnd must stop the runner before it
 * resets the slot, because the exit of the current state still works on the character.
 */
#include "tasks/task12c1.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "character/core/interactive_entity.h"
#include "character/core/spawn_flag.h"
#include "character/variants/character_variants.h"
#include "components/character_component2.h"
#include "components/table_parts.h"
#include "engine/core/random.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/door_casts.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_queries.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "options/frame_state.h"
#include "options/tier_record1.h"
#include "tasks/character_reads.h"
#include "tasks/controller_slots.h"
#include "tasks/link_tasks.h"
#include "world/world_entity_manager.h"

namespace {

TaskTypeDescriptor g_task12C1{};
// The initialiser is run for its side effect: it enters the descriptor in the registry during
// static initialisation, naming StateTask as the parent type. The bool only gives the call
// somewhere to live.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task12C1, "Task12C1", Task12C1::kTypeId, Task12C1::Create, sizeof(Task12C1),
                               sizeof(Task12C1Params), StateTask::kTypeId);
    return true;
}();

// One set of tuning values for all instances of the task. Get() hands out a mutable pointer to it,
// so a change reaches running tasks the next time they read the field.
ItemUseSettings g_settings{};

constexpr int32_t kSlot = 2;
constexpr double kClockSecondsFactor = 1.0 / ClockSpanFactor;
constexpr uint32_t kTargetLinkFlag = 0x04;  // bit 2 of the target's use flags
constexpr uint32_t kTargetNoConeFlag = 0x10;
constexpr int32_t kCategoryLinked = 2;
constexpr int32_t kCategoryEquip = 12;
constexpr int32_t kCategoryNoPose = 11;
constexpr uint8_t kBehaviourHoldsClose = 0x40;  // bit 6 of the behaviour state record flags
constexpr Vec4 kLocalForward{0.0f, 0.0f, 1.0f, 0.0f};

// The scaling is done in double and narrowed last, so a long tick count is not rounded before it
// becomes seconds.
float Seconds(GameTime span) {
    return static_cast<float>(static_cast<double>(span) * kClockSecondsFactor);
}

// Settings are kept in seconds while the task compares clock ticks; every sampled delay in this
// task passes through this conversion or does the same by hand.
GameTime Sample(const ValueSource& source) {
    return SecondsToClockTicks(ValueSource::Sample(&source));
}

// The knowledge entry's flags as this task asks them: seen now (A), a sighting (B), seen a
// short while ago (C), known (D), alerted (E), and the entry's F, G and H state tests.
bool FlagA(const KnowledgeEntryBase* e) {
    return e->IsSeen();
}
bool FlagB(const KnowledgeEntryBase* e) {
    return e->HasSighting();
}
bool FlagC(const KnowledgeEntryBase* e) {
    return e->IsSeenRecently();
}
bool FlagD(const KnowledgeEntryBase* e) {
    return e->IsKnown();
}
bool FlagE(const KnowledgeEntryBase* e) {
    return e->IsAlerted();
}
bool FlagF(const KnowledgeEntryBase* e) {
    return e->StateTestF();
}
bool FlagG(const KnowledgeEntryBase* e) {
    return e->StateTestG();
}
bool FlagH(const KnowledgeEntryBase* e) {
    return e->StateTestH();
}

// Squared to be compared with squared limits: a distance of 5 gives 25, which is inside a limit of
// 6 because 25 is not above 36.
float DistanceSq(const KnowledgeEntryBase* e) {
    const float d = e->GetDistance();
    return d * d;
}

const EngineObject* TargetOf(const Character* c) {
    return static_cast<const EngineObject*>(c->GetCurrentTarget());
}

// A target whose mode is 0: a placed object the character acts on directly.
const EngineObject* PlacedTarget(const Character* c) {
    // Null stands both for no target and for a target of another kind, so callers treat the two
    // alike.
    const EngineObject* target = TargetOf(c);
    return target != nullptr && target->kind == 0 ? target : nullptr;
}

// The id starts at 0, which is what callers see if the query leaves it untouched.
uint64_t ActiveModule(const Character* c) {
    uint64_t id = 0;
    Character::GetActiveModuleId(c, &id);
    return id;
}

// Under the default module these three bytes take the place of the weapon and item checks in
// CanEngage, CanUseItemNow and ShouldPause.
bool AnyModuleUseByte(const Character* c) {
    return c->moduleUseBytes[0] != 0 || c->moduleUseBytes[1] != 0 || c->moduleUseBytes[2] != 0;
}

// The const_cast is there only because CastAny takes a mutable pointer; a null entity gives false.
bool IsVariantE(const WorldEntity* entity) {
    return entity != nullptr && CharacterVariantE::CastAny(const_cast<WorldEntity*>(entity)) != nullptr;
}

// The action flags are bits 0 and 1 of status byte 4, which the slot-2 toggle also reads.
constexpr int32_t kActionFlagsByte = 4;

// A character with spawn flag 1 runs without the target-facing rules: "calm".
bool IsCalm(const Character* c) {
    return HasSpawnFlagOne(c);
}

bool ForceUse(const Character* c) {
    return (c->taskFlagByte & Character::kForceUse) != 0;
}
bool ForbidUse(const Character* c) {
    return (c->taskFlagByte & Character::kForbidUse) != 0;
}

Vec4 Horizontal(Vec4 v) {
    v.y = 0.0f;
    v.w = 0.0f;
    return v;
}

// Vectors of length 0.0001 or less become zero instead of being divided by a tiny number. The
// negated comparison also sends a NaN length down the zero path.
Vec4 NormalisedOrZero(const Vec4& v) {
    const float squared = Dot3(v, v);
    if (!(squared > 1.0e-8f)) return Vec4{};
    return v * (1.0f / std::sqrt(squared));
}

// Does nothing when the character has no registry entry or no coordinator, so it can be called
// during teardown and for a notice that may already be dropped.
void DropRoleNotice(Character* c, uint64_t notice) {
    if (Character::GetRegistryEntry(c) == nullptr) return;
    if (ActorCoordinator* coordinator = Character::GetCoordinator(c))
        ActorCoordinator::DropRole(coordinator, c, notice);
}

bool IsSubTaskOf(const TaskNode* node, const TaskTypeDescriptor* type) {
    return node->subTask != nullptr && TaskNode::IsOfType(node->subTask, type);
}

// Common base that reaches the task through the state's node. Owner() can be null, so each state
// tests it before dereferencing. TimeInState counts from this state's own startTime, not from the
// start of the task.
class ItemUseState : public TaskState {
public:
    Task12C1* Task() const { return static_cast<Task12C1*>(Node()); }
    Character* Owner() const { return Task()->OwnerCharacter(); }
    GameTime Now() const { return TaskNode::Now(Node()); }
    GameTime TimeInState() const { return Now() - startTime; }
};

// Waits until using, pausing, closing or equipping is called for. Leaving it by any route
// reschedules, so the use and pause times seen by a later state are fresh ones.
class DecideState : public ItemUseState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    void Exit() override { Task()->ScheduleUse(false); }
    // Set once this visit has drawn its own use time. The timed route to use or close stays shut
    // until then, even if nextUseTime has already passed.
    uint8_t scheduled = 0;
};

// Keeps an action sub-task going and works out when to stop and think again. Its exit ends the
// sub-task, so no action outlives the state.
class UseState : public ItemUseState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    void Exit() override { TaskNode::EndSubTask(Node()); }
    void PushAction();
    // NeverStamp means no time to leave has been chosen yet; once chosen, it is kept until the
    // state is entered again.
    GameTime nextDecision = NeverStamp;
    GameTime deadline = NeverExpires;
    // NeverStamp means no first action is planned; otherwise it is the time after which one is
    // pushed.
    GameTime nextAction = NeverStamp;
    // Latches once a threat is noticed, so the longer watcher rule holds for the rest of the visit
    // even if the threat goes away.
    uint8_t reported = 0;
};

class PauseState : public ItemUseState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    void Exit() override { TaskNode::EndSubTask(Node()); }
};

class CloseState : public ItemUseState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    void Exit() override;
};

class EquipState : public ItemUseState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    void Exit() override;
    // Step reached by Tick: 0 waits for the link component to finish moving, 1 waits for the equip
    // object to reach phase 1, and 2 waits for the component to finish again.
    int32_t stage = 0;
};

// Ties a state class to its in-place constructor and its size. The memory comes from the runner's
// single state block, so sizeof(State) must fit the size given by GetStateBlockSize.
template <typename State>
constexpr StateDescriptor Describe(const char* name, uint64_t id) {
    return StateDescriptor{&CreateStateInPlace<State>, name, id, sizeof(State)};
}

EquipObject* EquipObjectOf(const Character* c) {
    const auto* table = static_cast<const CharacterComponentTable*>(c->componentTable);
    return table != nullptr ? table->GetEquipObject() : nullptr;
}

// The table's item-action component: busy while it is active.
bool ActionComponentBusy(const Character* c) {
    const auto* table = static_cast<const CharacterComponentTable*>(c->componentTable);
    const ItemActionComponent* action = table != nullptr ? table->GetItemActionComponent() : nullptr;
    return action != nullptr && action->IsActive();
}

bool ComponentBusy(const CharacterComponent2* component) {
    return component != nullptr && CharacterComponent2::IsBusy(component);
}

}  // namespace

// The number passed to the hash is the length of the name: 8 for Task12C1, 2 for the colons and 11
// for DecideState make 21. Renaming a state means changing both strings and the length.
const StateDescriptor Task12C1::kDecideState =
    Describe<DecideState>("Task12C1::DecideState", HashName64("Task12C1::DecideState", 21));
// Uses a named id where its siblings hash their names inline, because Update compares the runner's
// current name hash with this constant to recognise the use state.
const StateDescriptor Task12C1::kUseState =
    Describe<UseState>("Task12C1::UseState", Task12C1::kStopOnLostTargetId);
const StateDescriptor Task12C1::kPauseState =
    Describe<PauseState>("Task12C1::PauseState", HashName64("Task12C1::PauseState", 20));
const StateDescriptor Task12C1::kCloseState =
    Describe<CloseState>("Task12C1::CloseState", HashName64("Task12C1::CloseState", 20));
const StateDescriptor Task12C1::kEquipState =
    Describe<EquipState>("Task12C1::EquipState", HashName64("Task12C1::EquipState", 20));

ItemUseSettings* ItemUseSettings::Get() {
    return &g_settings;
}

void ItemUseSettings::Reset() {
    g_settings = ItemUseSettings{};
}

// The nested action parameters are initialised after the whole record is reset; the other way
// round the reset would overwrite them.
Task12C1Params* Task12C1Params::Init(Task12C1Params* params) {
    *params = Task12C1Params{};
    Task8888Params::Init(&params->actionParams);
    return params;
}

// Defaults are laid down first, so a null record still leaves usable parameters. The use-at-once
// request is copied into the task's own flags, which is where the rules below test it.
Task12C1::Task12C1(const Task12C1Params* record) : StateTask(kTypeId) {
    Task12C1Params::Init(&params);
    if (record != nullptr) params = *record;
    if ((params.flags & Task12C1Params::kUseAtOnce) != 0) flags |= kUseAtOnceFlag;
}

TaskNode* Task12C1::Create(const void* params, void* memory) {
    return CreateTaskNode<Task12C1, Task12C1Params>(params, memory);
}

const TaskTypeDescriptor* Task12C1::StaticType() {
    return TaskTypeRegistry::Built(&g_task12C1);
}

// UseState is the largest of the five, with three times and a byte beyond the common base. If
// another state grows past it, this must name that one instead, since all states share one block.
size_t Task12C1::GetStateBlockSize() const {
    return sizeof(UseState);
}

void Task12C1::EnterInitialState() {
    EnterCloseState();
}

Character* Task12C1::OwnerCharacter() const {
    return Character::Cast(TaskNode::ResolveOwner(this));
}

// The dynamic_cast makes a component of another type in slot 2 look the same as an empty slot:
// both give null, and Update ends the task on null.
CharacterComponent2* Task12C1::LinkComponent() const {
    const Character* c = OwnerCharacter();
    if (c == nullptr) return nullptr;
    return dynamic_cast<CharacterComponent2*>(Character::GetComponentOfOwner(c, kSlot));
}

bool Task12C1::GetCharacterActionFlag0() const {
    const Character* c = OwnerCharacter();
    return c != nullptr && (c->statusFlags[kActionFlagsByte] & 0x01) != 0;
}

bool Task12C1::GetCharacterActionFlag1() const {
    const Character* c = OwnerCharacter();
    return c != nullptr && (c->statusFlags[kActionFlagsByte] & 0x02) != 0;
}

// ---- node operations ----

void Task12C1::OnStart() {
    TaskNode::OnStart();
    // The runner is set up only once, so a node that is started again keeps the one it has. The
    // block is at least 32 bytes, or the largest state if that is more.
    if (!runner.IsRegistered()) {
        StateRunner::Init(&runner, this, std::max<size_t>(32, GetStateBlockSize()), 0);
        StateRunner::SetOwnerTicks(&runner, true);
    }
    flags &= static_cast<uint8_t>(~kStopRequested);
    // A working copy: the states set it to zero once the item is handed over, and params keeps the
    // original request for another start.
    heldItem = params.pendingItem;
    repeatCount = 0;
    Character* c = OwnerCharacter();
    if (c != nullptr && c->controllerSlots != nullptr &&
        c->CanUseControllerSlot(kSlot, params.actionParams.request))
        ControllerSlots::ActivateInBothBanks(c->controllerSlots, kSlot, params.actionParams.request,
                                             StopBlend);
    const CharacterComponent2* component = LinkComponent();
    const int32_t category = component != nullptr ? component->ClassifyOwnerState() : 0;
    // Gives nextUseTime and pauseTime values before the first state can read them.
    ScheduleUse(false);
    lastSeenTime = lastUnseenTime = NeverStamp;
    // Category 3, the use-at-once flag or useFirst skips the equip state. A held item still goes
    // through deciding first, and CanEngage chooses between using straight away and deciding.
    if (category == 3 || (flags & kUseAtOnceFlag) != 0 || params.useFirst != 0) {
        if (heldItem != 0) {
            TaskNode::SetStatusText(this, "deciding with an item to equip");
            EnterDecideState();
        } else if (CanEngage()) {
            TaskNode::SetStatusText(this, "using at once");
            EnterUseState();
        } else {
            TaskNode::SetStatusText(this, "deciding");
            EnterDecideState();
        }
        StateRunner::Sync(&runner);
        return;
    }
    if (heldItem != 0) {
        TaskNode::SetStatusText(this, "equipping first");
        EnterEquipState();
    } else {
        TaskNode::SetStatusText(this, "deciding");
        EnterDecideState();
    }
    StateRunner::Sync(&runner);
}

// The order matters: end conditions are tested before the state ticks, so no state runs without a
// link component or under contradictory flags.
void Task12C1::Update() {
    Character* c = OwnerCharacter();
    if (c == nullptr) return;
    if (LinkComponent() == nullptr) {
        TaskNode::SetStatusText(this, "no link component");
        TaskNode::Finish(this, kNoLinkComponent);
        return;
    }
    bool seen = false;
    if (WorldEntity* watcher = GetPlayerCharacter(); watcher != nullptr && c->knowledge != nullptr) {
        EntityHandle handle = EntityHandle::FromEntity(watcher);
        const KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(c->knowledge, handle);
        // IsNear is given the squared range. Just one of the two stamps moves per update, so the
        // age of the other tells how long the present condition has lasted; ShouldPause relies on
        // this.
        seen = entry != nullptr && FlagD(entry) && entry->IsNear(WatcherRange * WatcherRange);
    }
    (seen ? lastSeenTime : lastUnseenTime) = TaskNode::Now(this);
    if (ForceUse(c) && ForbidUse(c)) {
        TaskNode::SetStatusText(this, "task flags force and forbid use");
        TaskNode::Finish(this, kUseForbidden);
        return;
    }
    if ((flags & kUseAtOnceFlag) != 0 && ForbidUse(c)) {
        TaskNode::SetStatusText(this, "use at once is forbidden");
        TaskNode::Finish(this, kUseForbidden);
        return;
    }
    // With the target gone, the use state is asked to stop and is still ticked below, so it can
    // complete the task in its own way. In any other state a busy character is left alone without
    // a tick, and the task finishes once it is idle.
    if (c->GetCurrentTarget() == nullptr) {
        if (runner.GetCurrentNameHash() == kStopOnLostTargetId) {
            flags |= kStopRequested;
        } else if (!c->IsBusy()) {
            TaskNode::Finish(this, kTargetGone);
            return;
        } else {
            return;
        }
    }
    StateRunner::Sync(&runner);
    if (runner.GetCurrent() != nullptr) StateRunner::TickCurrent(&runner);
}

void Task12C1::OnEnd() {
    StateTask::OnEnd();
    StopRunner();  // the current state's exit runs now, while the node and its character are there
    Character* c = OwnerCharacter();
    if (c == nullptr) return;
    Character::ResetControllerSlot(c, kSlot);
    DropRoleNotice(c, kEndNotice);
    // CloseState drops this notice on exit too; repeating it here covers a task that ends from a
    // different state.
    DropRoleNotice(c, kCloseNotice);
}

// A stop is only noted in the flags. Decide, Use and Close complete the task when they next test
// it, while Pause and Equip leave it standing for the state that follows them. An elapsed query is
// answered in seconds since the task started.
void Task12C1::OnMessage(NamedMessage* message) {
    switch (message->id) {
        case kStopMessage:
            TaskNode::SetStatusText(this, "stop requested");
            flags |= kStopRequested;
            return;
        case kElapsedMessage:
            message->result = TypedValue::MakeFloat(Seconds(TaskNode::Now(this) - startTime));
            return;
        // Answered only in link category 2; in any other category the event is ignored and the
        // task carries on.
        case kEventMessage: {
            Character* c = OwnerCharacter();
            const CharacterComponent2* component = LinkComponent();
            if (c == nullptr || component == nullptr || component->ClassifyOwnerState() != kCategoryLinked)
                return;
            Character::PostPointReaction(c, c->transform.position, ReactionValue, kReactionDuration);
            TaskNode::Finish(this, kEventReaction);
            return;
        }
        default:
            return;
    }
}

// ---- the deciding rules ----

bool Task12C1::MayActOnPrimary() const {
    const Character* c = OwnerCharacter();
    return c != nullptr && (params.actionParams.flags & Task8888Params::kUsePrimaryRecord) != 0 &&
           Character::CanActOnPrimaryRecord(c);
}

// True means keep to the timed deciding in DecideState; false means go to use or pause as soon as
// the rules allow. That is why forbidding use returns true here, and why UseState asks this before
// it goes back to deciding.
bool Task12C1::MayStart() const {
    const Character* c = OwnerCharacter();
    if (c == nullptr) return false;
    if (ForbidUse(c)) return true;
    if (ForceUse(c) || (flags & kUseAtOnceFlag) != 0) return false;
    if (g_settings.watchSwitch == 0) return true;
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(c);
    WorldEntity* player = GetPlayerCharacter();
    const KnowledgeEntryBase* k =
        player != nullptr ? ActorKnowledge::FindNewestByHandle(c->knowledge, EntityHandle::FromEntity(player))
                          : nullptr;
    // A player who is unknown, or who is already the primary record, adds nothing to watch for.
    // Past this point state F outranks state G, and the watch value settles the remaining cases.
    if (k == nullptr || k == primary) return true;
    if (FlagF(k)) return false;
    if (FlagG(k)) return true;
    return const_cast<KnowledgeEntryBase*>(k)->GetValueA(0.0f) < WatchValueLimit;
}

// The tests run from general gates to particular ones, and two branches answer early: the default
// module, and a primary record that is both seen now and seen recently. Whatever is added below
// those branches does not apply to them.
bool Task12C1::CanEngage() const {
    const Character* c = OwnerCharacter();
    if (c == nullptr || !c->ActionGateA() || !c->ActionGateB() || c->IsCarryingState(2)) return false;
    const CharacterComponent2* component = LinkComponent();
    if (component != nullptr && CharacterComponent2::LinkedRecordHasActivePart(component)) return false;
    if (!c->IsAimPointInItemRange() || params.enabled == 0) return false;
    if (ActiveModule(c) == kDefaultModuleId) return AnyModuleUseByte(c);
    const KnowledgeEntryBase* r = Character::GetPrimaryKnowledgeRecord(c);
    if (r == nullptr) return false;
    // This shortcut skips readiness, weapon range, timer and action-flag tests, so a target in
    // plain view is enough once the gates above have passed.
    if (FlagA(r) && FlagC(r)) return true;
    const bool itemReady = ReadyItemOf(c) != nullptr;
    const bool timerDue = c->itemTimer != nullptr && c->itemTimer->due != 0;
    // A ready item outweighs a running action or a due timer. Without one, both must be absent: no
    // item and a due timer gives not ready. Forbidding use overrides either case.
    const bool ready = (itemReady || (!Character::IsItemActionActive(c) && !timerDue)) && !ForbidUse(c);
    if (!ready) return false;
    if (ActionComponentBusy(c) || c->GetWeaponKey() == 0) return false;
    const Character::WeaponRecord* weapon = c->GetWeaponRecord();
    // A range of zero or less means no limit. With a range of 10, a record at distance 12 refuses
    // and one at 10 still passes.
    if (weapon != nullptr && weapon->range > 0.0f && r->GetDistance() > weapon->range) return false;
    if (c->itemTimer != nullptr) {
        if (ActiveModule(c) == kTimerModuleId && !FlagD(r)) return false;
        if (c->eventTracker != nullptr && !IsEntityEligible(c->eventTracker, c)) return false;
    }
    if (const Character* tracked = Character::Cast(c->GetFallbackTrackedEntity());
        tracked != nullptr && IsCalm(tracked) && ActionComponentBusy(tracked)) {
        return false;
    }
    if (!IsCalm(c) && !MayActOnPrimary()) {
        // State H asks for the stricter proof of a recent sighting; otherwise it is enough that
        // the record is known.
        const bool known = FlagH(r) ? FlagC(r) : FlagD(r);
        if (!known) return false;
    }
    return (c->statusFlags[kActionFlagsByte] & 0x03) != 0;
}

// Closing is an alternative to using, so CanEngage must hold as well. Without a primary record the
// distance limits are skipped and only the link decides.
bool Task12C1::ShouldClose() const {
    const Character* c = OwnerCharacter();
    if (c == nullptr) return false;
    if ((c->behaviourState != nullptr && (c->behaviourState->flags & kBehaviourHoldsClose) != 0) ||
        !c->ActionGateA() || params.enabled == 0 || g_settings.closeSwitch == 0 ||
        (flags & kUseAtOnceFlag) != 0 || !CanEngage())
        return false;
    if (const KnowledgeEntryBase* r = Character::GetPrimaryKnowledgeRecord(c)) {
        const float distanceSq = DistanceSq(r);
        if (distanceSq > g_settings.closeRange * g_settings.closeRange) return false;
        if (!IsCalm(c)) {
            const Character::WeaponRecord* weapon = c->GetWeaponRecord();
            if (weapon == nullptr) return false;
            // A negative weapon closeRange means no limit. With a setting of 6, a weapon limit of
            // 4 and a distance of 5, the first test passes as 25 is within 36, but this one
            // refuses as 16 is less than 25.
            if (weapon->closeRange >= 0.0f && weapon->closeRange * weapon->closeRange < distanceSq)
                return false;
        }
    }
    return ClassifyTargetLink() != 2;
}

// Evaluated both to enter the pause and to stay in it; PauseState leaves as soon as this turns
// false. Forcing use answers true before distance, cone and time are looked at, and forbidding use
// is tested ahead of it.
bool Task12C1::ShouldPause() const {
    const Character* c = OwnerCharacter();
    if (c == nullptr || params.allowPause == 0) return false;
    if (!c->ActionGateB() && !IsVariantE(c)) return false;
    if (c->IsCarryingState(2)) return false;
    // Under the default module a set use byte rules out a pause; under another module only a calm
    // character with a usable item is kept from pausing.
    if (ActiveModule(c) == kDefaultModuleId) {
        if (AnyModuleUseByte(c)) return false;
    } else if (IsCalm(c) && CanUseItemNow()) {
        return false;
    }
    if (ForbidUse(c)) return false;
    if (ForceUse(c)) return true;
    if (Character::IsItemActionActive(c)) return false;
    if (const KnowledgeEntryBase* r = Character::GetPrimaryKnowledgeRecord(c)) {
        if (DistanceSq(r) < g_settings.minTargetDistance * g_settings.minTargetDistance) return false;
        const EngineObject* target = PlacedTarget(c);
        HandleAndTransform known;
        HandleAndTransform::Init(&known);
        const Vec4 point = r->GetPosition(&known)->transform.position;
        Vec4 aim{};
        // The known position must lie in the target's cone unless the target carries the no-cone
        // flag. Without a placed target there is no cone to satisfy.
        if (target != nullptr && (target->useFlags & kTargetNoConeFlag) == 0 &&
            !IsPointInTargetCone(c, target, false, point, &aim))
            return false;
        // Under the team rule only a calm character as the subject permits a pause; a subject that
        // is no character refuses it.
        if (c->PassesTeamRule()) {
            const Character* subject = Character::Cast(r->GetSubjectEntity());
            if (subject == nullptr || IsCalm(subject)) return false;
        }
    }
    const GameTime now = TaskNode::Now(this);
    // Entering and staying use different clocks. To enter, the player must have been out of range
    // for longer than notSeenWindow. To stay, the player must not have been in range for longer
    // than unseenWindow: with a window of 2 seconds and a player arriving at second 10, the pause
    // still holds at 11.5 and breaks just after 12.
    if (IsInState(&kPauseState)) {
        if (now - lastUnseenTime > SecondsToClockTicks(g_settings.unseenWindow)) return false;
    } else if (!(now - lastSeenTime > SecondsToClockTicks(g_settings.notSeenWindow))) {
        return false;
    }
    return ClassifyTargetLink() != 2;
}

// Judges the item rather than the target. DecideState combines it with CanEngage, and neither
// implies the other.
bool Task12C1::CanUseItemNow() const {
    const Character* c = OwnerCharacter();
    if (c == nullptr) return false;
    const KnowledgeEntryBase* r = Character::GetPrimaryKnowledgeRecord(c);
    if (r == nullptr || !c->ActionGateA() || params.enabled == 0) return false;
    const bool calm = IsCalm(c);
    if (!calm && FlagA(r) && FlagC(r)) return true;
    if (ActiveModule(c) == kDefaultModuleId) return AnyModuleUseByte(c);
    const int32_t status = Character::GetItemUseStatus(c, MayActOnPrimary());
    // Only these two status codes allow a use to go on to the knowledge tests; any other code
    // refuses.
    if (status != 4 && status != 8) return false;
    if (!calm && !FlagE(r)) return true;
    // Variant C may use the item on the strength of a tagged linked entity, even when the primary
    // record is not known.
    if (CharacterVariantC::CastAny(const_cast<Character*>(c)) != nullptr) {
        if (const WorldEntity* linked = c->linkedEntity.Resolve();
            linked != nullptr && HasTag(linked, kVariantCTag))
            return true;
    }
    return FlagD(r);
}

bool Task12C1::IsNearTrackedCharacter() const {
    const Character* c = OwnerCharacter();
    if (c == nullptr || g_settings.globalNearCheck == 0 || g_settings.nearSwitch == 0 || !c->ActionGateA())
        return false;
    if (!IsVariantE(c->GetFallbackTrackedEntity())) return false;
    return Character::AnyTrackedCharacterNearPoint(c, c->transform.position, NearFactor);
}

// Returns 0 with no placed target or no entity behind it, 1 when the link flag is clear, 2 for an
// available swing door with the player in its front box, and 3 for the other flagged links,
// including one that is no door. A 2 blocks closing and pausing; a 3 removes the delays in
// ScheduleUse.
int32_t Task12C1::ClassifyTargetLink() const {
    const Character* c = OwnerCharacter();
    if (c == nullptr) return 0;
    const EngineObject* target = PlacedTarget(c);
    if (target == nullptr) return 0;
    WorldEntity* linked = target->owner.Resolve();
    if (linked == nullptr) return 0;
    if ((target->useFlags & kTargetLinkFlag) == 0) return 1;
    // A linked door: free for use, and the distinguished character standing in front of it.
    const auto* door = dynamic_cast<const DoorEntityBase*>(CastToEntityTypeC(linked));
    if (door == nullptr || !door->IsAvailableForUse()) return 3;
    const WorldEntity* player = GetPlayerCharacter();
    const auto* swing = dynamic_cast<const SwingDoorEntity*>(door);
    if (player != nullptr && swing != nullptr &&
        DoorQueries::IsPointInFrontBox(swing, player->transform.position))
        return 2;
    return 3;
}

// A null target sets no limit and gives true, leaving out unwritten. The test is made in the
// horizontal plane, so height differences do not count.
bool Task12C1::IsPointInTargetCone(const Character* character, const EngineObject* target, bool ownAim,
                                   const Vec4& point, Vec4* out) {
    if (target == nullptr) return true;
    const auto* component =
        dynamic_cast<const CharacterComponent2*>(Character::GetComponentOfOwner(character, kSlot));
    // In category 2 the angle is measured from the target's own position, unless the caller asks
    // for the character's with ownAim.
    const bool targetPoint =
        component != nullptr && component->ClassifyOwnerState() == kCategoryLinked && !ownAim;
    const Vec4 aim = targetPoint ? target->position : character->transform.position;
    if (out != nullptr) *out = aim;
    const Vec4 d = NormalisedOrZero(Horizontal(point - aim));
    // A point on the far side from the anchor offset is accepted before the angle is tested. If
    // point and aim coincide, d is zero, this dot is 0 and the cosine test below decides.
    if (Dot3(d, Horizontal(target->anchorOffset)) < 0.0f) return true;
    const WorldEntity* linked = target->owner.Resolve();
    const Vec4 forward =
        linked != nullptr ? NormalisedOrZero(Horizontal(Transform::Rotate(&linked->transform, kLocalForward)))
                          : Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    // The angle is in degrees, measured from the forward axis to one side. At 60 the cosine is
    // 0.5, so a point straight ahead (dot 1) passes and one at 90 degrees (dot 0) fails.
    const float angle =
        target->kind == 0 || target->kind == 2 ? g_settings.coneAngleNear : g_settings.coneAngleOther;
    return Dot3(d, forward) > std::cos(angle * 3.14159265f / 180.0f);
}

// Sets both times in one go. pauseTime is built on nextUseTime, so the delay must be final before
// either is stored.
void Task12C1::ScheduleUse(bool fromUse) {
    const Character* c = OwnerCharacter();
    if (c == nullptr) return;
    WorldEntityManager* manager = GetWorldEntityManager();
    const int32_t index = manager != nullptr
                              ? WorldEntityManager::IndexOfEntityHandle(manager, EntityHandle::FromEntity(c))
                              : -1;
    // The stagger comes from the entity's index, so characters that schedule together need not
    // pause together. Without a manager the index is -1, and that value is passed on as well.
    const int32_t stagger = StaggerOf(index);
    const int32_t link = ClassifyTargetLink();
    GameTime delay = Sample(fromUse ? g_settings.afterUseDelay : g_settings.firstUseDelay);
    if (IsNearTrackedCharacter() || link == 3) delay = 0;
    if (fromUse) {
        flags |= kUseScheduled;
    } else {
        flags &= static_cast<uint8_t>(~kUseScheduled);
    }
    nextUseTime = TaskNode::Now(this) + delay;
    // A calm character or a link of 3 gets no gap: it may pause as soon as its use time has come.
    if (IsCalm(c) || link == 3) {
        pauseTime = nextUseTime;
        return;
    }
    // With a delay of 1 second, a stagger of 2, a StaggerStep of 0.5 and a gap of 3, use is due
    // after 1 second and the pause after 1 + 1 + 3 = 5.
    pauseTime = nextUseTime + SecondsToClockTicks(static_cast<float>(stagger) * StaggerStep) +
                Sample(g_settings.useGap);
}

// Asks the link component to move towards the wanted category. True means it is already there or
// the request was made, not that the move is finished. With keep set, a busy component is
// interrupted; otherwise it is left to finish.
bool Task12C1::AdjustComponent2(int32_t wanted, bool keep) {
    Character* c = OwnerCharacter();
    CharacterComponent2* component = LinkComponent();
    if (c == nullptr || component == nullptr || Entity::QueryStateFlagE(c) || PlacedTarget(c) == nullptr)
        return false;
    const int32_t category = component->ClassifyOwnerState();
    // In these categories nothing is requested; UseState::Tick stops at the same three.
    if (category == 0 || category == 1 || category == 7) return false;
    if (category == wanted) return true;
    if (!keep && CharacterComponent2::IsBusy(component)) return false;
    if (wanted == 2 || wanted == 5) return CharacterComponent2::UpdateLinkedTransform(component, false), true;
    if (wanted == 3) return CharacterComponent2::RefreshLinkedPose(component), true;
    return false;
}

void Task12C1::SendTargetMessage() {
    Character* c = OwnerCharacter();
    if (c == nullptr) return;
    const EngineObject* target = PlacedTarget(c);
    if (target == nullptr || (target->useFlags & kTargetLinkFlag) == 0 || IsVariantE(c)) return;
    const CharacterComponent2* component = LinkComponent();
    if (component != nullptr && component->ClassifyOwnerState() == kCategoryNoPose) return;
    // Resolved only to learn whether the owner still exists; the message itself is addressed by
    // handle, and the reply is not read.
    WorldEntity* linked = target->owner.Resolve();
    if (linked == nullptr) return;
    TypedValue reply;
    SendNamedMessage(&reply, target->owner, kTargetMessage, EntityHandle::FromEntity(c));
}

// A due timer starts the action for any character. An early start is for calm ones only, against a
// threshold that depends on the seconds spent in the calling state, which is why the state is
// passed in.
void Task12C1::RunItemTimer(const TaskState* state) {
    Character* c = OwnerCharacter();
    if (c == nullptr || c->itemTimer == nullptr) return;
    if (c->itemTimer->due != 0) {
        c->StartItemAction(0);
        return;
    }
    if (!IsCalm(c)) return;
    const float inState = Seconds(TaskNode::Now(this) - state->startTime);
    if (Character::ItemTimer::GetReadyTime(c->itemTimer) >=
        RemapClamped(0.0f, TimerRamp, NeutralFactor, TimerEnd, inState))
        c->StartItemAction(0);
}

// ---- states ----

namespace {

void DecideState::OnEntry(const void* argument) {
    TaskState::OnEntry(argument);
    Task12C1* task = Task();
    scheduled = 0;
    // Interrupts even a busy component on entry; the call in Tick passes false and waits its turn.
    task->AdjustComponent2(2, true);
    Character* c = Owner();
    // Only a calm character with a non-zero runnerExtraWord draws new times here; others keep
    // those set by ScheduleUse. pauseTime adds to nextUseTime and so has to be computed second.
    if (c == nullptr || !IsCalm(c) || task->runnerExtraWord == 0) return;
    const bool open = task->ClassifyTargetLink() == 3;
    task->nextUseTime = Now() + (open ? 0 : Sample(g_settings.decideRangeA));
    task->pauseTime = task->nextUseTime + (open ? 0 : Sample(g_settings.decideRangeB));
}

// Requests that need no judging come first, in order: stop, equip, use at once. Then either the
// immediate branch or the timed branch runs, as MayStart decides.
bool DecideState::Tick() {
    Task12C1* task = Task();
    Character* c = Owner();
    if (c == nullptr) return true;
    if ((task->flags & Task12C1::kStopRequested) != 0) return TaskNode::Complete(task), true;
    if (task->heldItem != 0) return task->EnterEquipState(), true;
    if ((task->flags & Task12C1::kUseAtOnceFlag) != 0) return task->EnterUseState(), true;
    if (!task->MayStart()) {
        if (task->CanEngage()) return task->EnterUseState(), true;
        if (task->ShouldPause()) return task->EnterPauseState(), true;
        return false;
    }
    task->AdjustComponent2(2, false);
    // For a character that is not calm this starts only a due timer. A calm one may also start
    // early, so it is held back while an item action object exists.
    if (!IsCalm(c) || Character::GetItemActionObject(c) == nullptr) task->RunItemTimer(this);
    // Both answers are taken once, after the timer had its chance to start an action, and reused
    // below so that the branches of one tick agree with each other.
    const bool u = task->CanUseItemNow();
    const bool e = task->CanEngage();
    const EngineObject* target = PlacedTarget(c);
    CharacterComponent2* component = task->LinkComponent();
    // The pose is requested while the linked record has an active part and the item is usable or
    // an action happened within kRecentAction. The query's result is not used for the decision.
    if (target != nullptr && component != nullptr &&
        CharacterComponent2::LinkedRecordHasActivePart(component) &&
        (u || Now() - c->lastActionStamp < Task12C1::kRecentAction) && !IsVariantE(c) &&
        component->ClassifyOwnerState() != kCategoryNoPose) {
        uint64_t pose = 0;
        TargetParams request;
        TargetParams::Init(&request);
        CharacterComponent2::QueryPoseAtLinked(component, &pose, Task12C1::kLinkedPoseValue, &request, 0);
    }
    const bool decided = u && e;
    const bool useScheduled = (task->flags & Task12C1::kUseScheduled) != 0;
    // The first tick on which item and target both allow use starts the delay, and ScheduleUse
    // draws new times. The scheduled byte keeps later ticks from drawing again and pushing the use
    // away for ever.
    if (decided && scheduled == 0 && (!useScheduled || task->nextUseTime < Now())) {
        task->ScheduleUse(false);
        scheduled = 1;
    }
    if (task->nextUseTime >= Now() && (task->flags & Task12C1::kUseScheduled) != 0 &&
        task->IsNearTrackedCharacter())
        task->nextUseTime = NeverStamp;
    if (task->nextUseTime < Now() && scheduled != 0) {
        if (c->WantsImmediateUse() && e) return task->EnterUseState(), true;
        // Under a threat the choice is left to chance: a draw of at least UseChance starts the
        // use, a lower one lets ShouldClose be tried. If neither happens the state stays and a
        // later tick draws again.
        if (c->knowledge != nullptr && c->knowledge->AnyThreatB()) {
            if (e && !(RandomFloat01() < Task12C1::UseChance)) return task->EnterUseState(), true;
            if (task->ShouldClose()) return task->EnterCloseState(), true;
        } else if (e) {
            return task->EnterUseState(), true;
        }
    }
    if (decided || !task->ShouldPause()) return true;
    const KnowledgeEntryBase* r = Character::GetPrimaryKnowledgeRecord(c);
    // Before pauseTime a pause needs a primary record that is seen now or has a sighting. With no
    // record, only the clock opens the way.
    if (task->pauseTime >= Now() && (r == nullptr || (!FlagA(r) && !FlagB(r)))) return true;
    task->EnterPauseState();
    return true;
}

void UseState::OnEntry(const void* argument) {
    TaskState::OnEntry(argument);
    Task()->SendTargetMessage();
    nextDecision = NeverStamp;
    deadline = NeverExpires;
    nextAction = NeverStamp;
    reported = 0;
    if (Character* c = Owner()) Character::UpdateComponent2Toggle(c);
}

void UseState::PushAction() {
    Task8888Params record;
    // The record is a copy, so clearing the hold-trigger flag affects this action alone and leaves
    // the task's parameters as the caller gave them.
    Task8888Params::Init(&record);
    record = Task()->params.actionParams;
    record.flags &= static_cast<uint8_t>(~Task8888Params::kHoldTrigger);
    TaskNode::PushSubTask(Node(), Task8888Params::kTypeId, &record);
}

bool UseState::Tick() {
    Task12C1* task = Task();
    Character* c = Owner();
    if (c == nullptr) return true;
    if ((task->flags & Task12C1::kStopRequested) != 0) return TaskNode::Complete(task), true;
    // An item still held on arrival is equipped here in one step, without the staged waiting of
    // EquipState. The field is cleared so that this happens once.
    if (task->heldItem != 0) {
        if (EquipObject* equip = EquipObjectOf(c)) {
            EquipObject::SetItem(equip, task->heldItem);
            EquipObject::Activate(equip, 1, 0, 0);
        }
        task->heldItem = 0;
    }
    if (ReadyItemOf(c) != nullptr && Character::GetItemActionObject(c) == nullptr) task->RunItemTimer(this);
    CharacterComponent2* component = task->LinkComponent();
    // Without a component or a placed target, or with state flag E set, the rest of the tick is
    // skipped and the state stays as it is.
    if (component == nullptr || Entity::QueryStateFlagE(c) || PlacedTarget(c) == nullptr) return true;
    const int32_t category = component->ClassifyOwnerState();
    if (category == 0 || category == 1 || category == 7) return true;
    if (category != 3) CharacterComponent2::RefreshLinkedPose(component);
    const bool calm = IsCalm(c);
    if (calm && !c->IsEquipLocked()) c->locomotionHints = static_cast<uint8_t>(c->locomotionHints | 0x10);
    TaskNode* sub = Node()->subTask;
    // With no sub-task, a timed-out action first plans a start after a sampled wait, and a later
    // tick pushes the action once that time has passed.
    if (sub == nullptr) {
        if (nextAction != NeverStamp && nextAction < Now()) {
            PushAction();
        } else if (nextAction == NeverStamp && Character::IsActionTimedOut(c)) {
            const bool trackedD = CharacterVariantD::CastAny(c->GetFallbackTrackedEntity()) != nullptr;
            nextAction = Now() + Sample(trackedD ? g_settings.actionWaitD : g_settings.actionWait);
        }
    } else if (TaskNode::GetStatus(sub) == kTaskFinished) {
        const uint64_t result = sub->resultId;
        // A finished action is counted and followed by another straight away. Any other result
        // ends the run: back to deciding if MayStart agrees, otherwise the task finishes with the
        // sub-task's result.
        if (result == kItemActionDone) {
            ++task->repeatCount;
            PushAction();
        } else if (task->MayStart()) {
            task->EnterDecideState();
            return true;
        } else {
            TaskNode::Finish(task, result);
            return false;
        }
    }
    if (reported == 0 && !calm && c->knowledge != nullptr && c->knowledge->AnyThreat()) reported = 1;
    // Picks the time to leave. When no case below applies, the value stays NeverStamp, the use
    // goes on and the next tick asks again.
    if (nextDecision == NeverStamp) {
        const bool e = task->CanEngage();
        bool shortWait = false;
        if (e && calm) {
            const InteractiveEntity* linked = CharacterComponent2::GetLinkedRecord(component);
            // Chooses which action flag must be set: bit 1 for a linked record with the no-cone
            // flag whose kind is above 3 or that cannot be linked, bit 0 for the rest. If that
            // flag is clear, only a short wait follows.
            const bool useBit1 = linked != nullptr && (linked->useFlags & kTargetNoConeFlag) != 0 &&
                                 (linked->kind > 3 || component->ownerAnswers.canLink == 0);
            const uint8_t bit = useBit1 ? 0x02 : 0x01;
            if (linked == nullptr || (c->statusFlags[kActionFlagsByte] & bit) == 0) {
                // Spreads the wait between one and two times ShortWait, so a ShortWait of 0.5
                // gives 0.5 to 1 second.
                nextDecision = Now() + SecondsToClockTicks(Task12C1::ShortWait * (1.0f + RandomFloat01()));
                shortWait = true;
            }
        }
        if (!shortWait && e) {
            // True only for an event that came after this state began: an event 1 second ago
            // counts when the state is 3 seconds old, one 5 seconds ago does not.
            if (c->eventTracker != nullptr &&
                EventTracker::SecondsSince(c->eventTracker, Now()) < Seconds(TimeInState())) {
                nextDecision = Now() + Sample(g_settings.eventWait);
            } else if (startTime < c->lastActionStamp) {
                if (reported != 0 && !calm) {
                    const float factor = GetTierRecord1()->watcherFactor;
                    nextDecision =
                        Now() + SecondsToClockTicks(ValueSource::Sample(&g_settings.watcherWait) * factor);
                } else if (!calm && c->knowledge != nullptr && c->knowledge->AnyThreatB()) {
                    nextDecision = Now() + Sample(g_settings.alertWait);
                }
            }
        } else if (!shortWait) {
            if (ActiveModule(c) == Task12C1::kDefaultModuleId) {
                // The comparison below is strict, so leaving takes effect on a later tick, once
                // the clock has moved on.
                nextDecision = Now();
            } else {
                nextDecision = Now() + Sample(calm ? g_settings.calmIdleWait : g_settings.idleWait);
            }
        }
    }
    const GameTime m = nextDecision == NeverStamp || deadline < nextDecision ? deadline : nextDecision;
    if (m < Now()) {
        // Only a calm character goes straight to a pause. For others, and when no pause is
        // allowed, MayStart has to agree to deciding; if it does not, the use state simply
        // continues.
        if (calm && task->ShouldPause()) {
            task->EnterPauseState();
        } else if (task->MayStart()) {
            task->EnterDecideState();
        }
    }
    return true;
}

void PauseState::OnEntry(const void* argument) {
    TaskState::OnEntry(argument);
    Task()->SendTargetMessage();
    Task5B10Params record;
    Task5B10Params::Init(&record);
    // The sampled duration is what bounds the pause: when the sub-task ends, Tick goes back to
    // deciding.
    record.duration = Sample(g_settings.pauseDuration);
    TaskNode::PushSubTask(Node(), Task5B10Params::kTypeId, &record);
    if (Character* c = Owner()) Character::UpdateComponent2Toggle(c);
}

bool PauseState::Tick() {
    Task12C1* task = Task();
    const TaskNode* sub = IsSubTaskOf(task, Task5B10::StaticType()) ? task->subTask : nullptr;
    // A missing sub-task, or one of another type, counts as a pause that is over. This is tested
    // before the switch to use, so a use can cut short only a pause that is still valid.
    if (!task->ShouldPause() || sub == nullptr || TaskNode::HasEnded(sub))
        return task->EnterDecideState(), true;
    if (task->CanUseItemNow() && task->CanEngage()) task->EnterUseState();
    return true;
}

void CloseState::OnEntry(const void* argument) {
    TaskState::OnEntry(argument);
    Task()->SendTargetMessage();
    if (CharacterComponent2* component = Task()->LinkComponent())
        CharacterComponent2::ApplyLinkedTargetD(component);
}

bool CloseState::Tick() {
    Task12C1* task = Task();
    const Character* c = Owner();
    // Tested ahead of the stop flag, so a stop request waits until the character has finished what
    // it is doing.
    if (c != nullptr && c->IsBusy()) return true;
    if ((task->flags & Task12C1::kStopRequested) != 0) return TaskNode::Complete(task), true;
    task->EnterDecideState();
    return true;
}

void CloseState::Exit() {
    if (Character* c = Owner()) DropRoleNotice(c, Task12C1::kCloseNotice);
}

void EquipState::OnEntry(const void* argument) {
    TaskState::OnEntry(argument);
    Task12C1* task = Task();
    Character* c = Owner();
    EquipObject* equip = c != nullptr ? EquipObjectOf(c) : nullptr;
    if (task->heldItem != 0 && equip != nullptr) {
        task->SendTargetMessage();
        CharacterComponent2* component = task->LinkComponent();
        // If the component accepts the move, the item is handed over in steps by Tick and heldItem
        // stays set meanwhile. If it refuses, the item is set and activated at once and the state
        // moves on to deciding.
        if (component != nullptr && CharacterComponent2::ApplyLinkedTransformParamB(component)) {
            EquipObject::Prepare(equip, Task12C1::EquipBlendA);
            stage = 0;
            return;
        }
        EquipObject::SetItem(equip, task->heldItem);
        EquipObject::Activate(equip, 1, 0, 0);
        task->heldItem = 0;
    }
    task->EnterDecideState();
}

bool EquipState::Tick() {
    Task12C1* task = Task();
    Character* c = Owner();
    EquipObject* equip = c != nullptr ? EquipObjectOf(c) : nullptr;
    CharacterComponent2* component = task->LinkComponent();
    if (equip == nullptr || component == nullptr) return task->EnterDecideState(), true;
    const bool equipCategory = component->ClassifyOwnerState() == kCategoryEquip;
    switch (stage) {
        case 0:
            if (ComponentBusy(component)) break;
            // The component ended in another category, so the staged equip is dropped. heldItem
            // has not been cleared yet, which makes DecideState come back here for another try.
            if (!equipCategory) return task->EnterDecideState(), true;
            EquipObject::Prepare(equip, Task12C1::StopBlend);
            EquipObject::SetItem(equip, task->heldItem);
            EquipObject::Activate(equip, 1, 0, 0);
            // Cleared as soon as the item is handed over, so a later return to deciding does not
            // equip it twice.
            task->heldItem = 0;
            stage = 1;
            break;
        case 1:
            // Both conditions are needed before the linked transform is updated: nothing pending,
            // and phase 1 reached.
            if (EquipObject::IsPending(equip, 0) || EquipObject::GetPhase(equip) != 1) break;
            if (!equipCategory) return task->EnterDecideState(), true;
            CharacterComponent2::UpdateLinkedTransform(component, false);
            stage = 2;
            break;
        default:
            if (!ComponentBusy(component)) task->EnterDecideState();
            break;
    }
    return true;
}

// Runs on each way out, including a task ended halfway, and replaces the EquipBlendA value set on
// entry with StopBlend.
void EquipState::Exit() {
    const Character* c = Owner();
    if (EquipObject* equip = c != nullptr ? EquipObjectOf(c) : nullptr)
        EquipObject::Prepare(equip, Task12C1::StopBlend);
}

}  // namespace
