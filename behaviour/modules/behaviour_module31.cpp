/*
 * Runs a character's engagement with its tracked entity or with the player, through four states:
 * hold, player link, face and approach. CanActivate decides whether the module may start, Activate
 * resets the shared fields, takes the hold role and picks the first state, and End gives back the
 * roles and settings. Each state does its work through a task pushed in Enter or Tick and
 * cancelled in Exit. Update keeps the engage role in step with the coordinator on each engaged
 * pass and judges whether the engagement still holds. When it does not, DecideWindDown sets a bit
 * in flags31, and later Update passes follow that bit until the module may stop.
 */
#include "behaviour/modules/behaviour_module31.h"

#include <algorithm>
#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/character_records.h"
#include "character/class/character_type_ref.h"
#include "character/class/pose_values.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/character_component13.h"
#include "engine/actors/held_item.h"
#include "engine/interaction/interaction.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/transform.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/inventory.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"

namespace {

using Module = BehaviourModule31;

// GameTime counts whole seconds in its upper 32 bits, so 30 << 32 is 30 seconds.
constexpr GameTime kFaceDuration = GameTime{30} << 32;
// The hold state stands down its weapon within this navigation distance of its focus point.
constexpr float kNearFocusDistance = 4.0f;
// The walk-back move's float option, and how far the approach query reaches from the object.
constexpr float kWalkBackSpeed = 1.0f;
constexpr float kApproachReach = 3.0f;
// StartApproach accepts only a used object of this kind; with another kind the approach state
// falls back to holding.
constexpr uint8_t kLinkedObjectKind = 11;
constexpr uint8_t kHoldTaskFlags = 0x03;
// One second is 2^32 ticks, so a span of 0x500000000 ticks times this gives 5.0 seconds.
constexpr double kSecondsPerTick = 1.0 / 4294967296.0;

// A stamp that was never set counts as elapsed. The bound is inclusive: with a stamp at 10 s and a
// span of 5 s the result is false at 14 s and true from 15 s on.
bool HasElapsed(GameTime now, GameTime stamp, GameTime span) {
    return stamp == kNeverTime || now - stamp >= span;
}

// Goes through the world transform, so the result is not relative to a parent as the entity's own
// transform may be.
Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

// Both answers are read before either change, so one call makes at most one of them. Held but not
// wanted drops the role, wanted but not held takes it, and when the two agree nothing is touched.
void SyncRole(ActorCoordinator* coordinator, const Character* character, uint64_t role) {
    const bool held = ActorCoordinator::HasRole(coordinator, character, role);
    const bool wanted = ActorCoordinator::IsRoleWanted(coordinator, character, role);
    if (held && !wanted) ActorCoordinator::DropRole(coordinator, character, role);
    if (wanted && !held) ActorCoordinator::TakeRole(coordinator, character, role, 0);
}

// Walks from the controller's head task down through the subTask links, so a match at some depth
// counts even when that task is not the current one. A character without a controller gives false.
bool ChainHolds(const Character* character, const TaskTypeDescriptor* type) {
    if (character->taskController == nullptr) return false;
    for (const TaskNode* node = character->taskController->head; node != nullptr; node = node->subTask)
        if (TaskNode::IsOfType(node, type)) return true;
    return false;
}

// Same walk as ChainHolds, but hands back the match nearest the head. The node still belongs to
// the controller.
const TaskNode* FirstInChain(const Character* character, const TaskTypeDescriptor* type) {
    if (character->taskController == nullptr) return nullptr;
    for (const TaskNode* node = character->taskController->head; node != nullptr; node = node->subTask)
        if (TaskNode::IsOfType(node, type)) return node;
    return nullptr;
}

// The current task when it is of the type, else null.
TaskNode* CurrentOfType(const Character* character, const TaskTypeDescriptor* type) {
    TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, type) ? task : nullptr;
}

// A held second item overrides the states' own plans: hold skips its checks, face and approach go
// back to hold, and the wind-down waits until the item is gone.
bool IsSecondItemHeld(const Character* character) {
    return character->GetSecondaryHeldItem() != nullptr;
}

// The second argument is a mask, not a bit index: 0x01 tests the lowest bit. A character without
// knowledge has no flag set.
bool KnowledgeFlag(const Character* character, uint8_t bit) {
    return character->knowledge != nullptr && (character->knowledge->Flags & bit) != 0;
}

// ---- states ----

class StateBase : public ModuleSteps::ModuleState<Module> {
public:
    // Reports the last verdict kept in goOn. Hold and player link rewrite it on each Tick; face
    // and approach leave it true and go elsewhere by switching state instead.
    bool IsIdle() const override { return goOn; }

protected:
    // The state's start by its owner's clock, which the module's time windows are measured on.
    void MarkStart() { startedAt = ModuleSteps::Now(TheModule()); }
    // Stays 0 unless the state calls MarkStart on entry; the approach state does, to limit how
    // late its walk may begin.
    GameTime startedAt = 0;
    // Starts true so that a state which has not ticked yet is not taken for a finished one.
    bool goOn = true;
};

// The resting state that the face and approach states fall back to. Enter marks the character busy
// and pushes the hold task, HoldTick supervises that task, and Exit undoes both, so the busy mark
// must not outlive the state.
class HoldStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        Character::SetBusy(c, true);
        Character::SetModeCode(c, 2, -1);
        Character::EquipPreferredItem(c);
        TaskDDC6Params params;
        TaskDDC6Params::Init(&params);
        params.flags = kHoldTaskFlags;
        ModuleSteps::PushTask(c, TaskDDC6Params::kTypeId, params);
    }
    bool Tick() override {
        // The verdict is stored as well as returned, because IsIdle reads it between ticks.
        goOn = Module::HoldTick(TheModule());
        return goOn;
    }
    void Exit() override {
        Character::SetBusy(Owner(), false);
        ModuleSteps::CancelTask(Owner());
    }
};

// Keeps the character linked to the player for as long as the reason found on entry lasts. On
// entry it may set aside the character's control record and link fields, and Exit then puts them
// back, so changes made to them in between are lost.
class PlayerLinkStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        Module::PlayerLink link;
        // Looks the link up again, since CanStartPlayerLink throws its own result away. Either
        // linkFlag or item gets filled, never both, and Check later tests whichever it was.
        Module::FindPlayerLink(c, &link);
        player = link.player;
        item = link.item;
        linkFlagSeen = link.linkFlag;
        Character::RequestFaceDefault(c, kFaceDuration);
        // The control and link fields are saved only when the module that ended last has index 0.
        // The choice is remembered because Exit must restore under the same condition, and
        // lastEndedModuleIndex could differ by then.
        savedControl = c->lastEndedModuleIndex == 0 ? 1 : 0;
        if (savedControl != 0) {
            control = c->control;
            linkHandle = c->linkedEntity;
            linkWord = c->linkWord;
            // Cleared only after the copies above are taken; the other way round, Exit would
            // restore empty values.
            c->linkedEntity = EntityHandle{};
            c->linkWord = 0;
        }
        Task8888Params params;
        Task8888Params::Init(&params);
        ModuleSteps::PushTask(c, Task8888Params::kTypeId, params);
    }
    bool Tick() override {
        goOn = Check();
        return goOn;
    }
    void Exit() override {
        Character* c = Owner();
        if (savedControl != 0) {
            c->control = control;
            // Bit 0 is rebuilt from the restored record and the other bits keep their present
            // values. With controlFlags 0x07 and aimFlags 0 the result is 0x06.
            c->controlFlags =
                static_cast<uint8_t>((c->controlFlags & ~1u) | (control.aimOverride.aimFlags != 0 ? 1u : 0u));
            c->linkedEntity = linkHandle;
            c->linkWord = linkWord;
        }
        ModuleSteps::CancelTask(c);
    }

    EntityHandle player;
    // Names this character itself, as holder of the player's item, and not the item. It is filled
    // only when the link came through that item.
    EntityHandle item;
    uint8_t savedControl = 0;
    CharacterControlRecord control;
    EntityHandle linkHandle;
    uint64_t linkWord = 0;
    uint8_t linkFlagSeen = 0;

private:
    // The player must still resolve to a character. A link made by flag lasts while the flag is
    // set or the player carries one of the two tags. Otherwise the player's held item must still
    // have the same holder as on entry, which a link made by flag cannot meet, since item was left
    // unset.
    bool Check() const {
        const Character* linked = Character::Cast(player.Resolve());
        if (linked == nullptr) return false;
        if (linkFlagSeen != 0 && (Owner()->playerLinkFlag != 0 || HasTag(linked, Module::kLinkedTagA) ||
                                  HasTag(linked, Module::kLinkedTagB)))
            return true;
        const auto* held = static_cast<const HeldItem*>(linked->GetHeldItem());
        return held != nullptr && item.IsValid() && item.Resolve() == HeldItem::GetHolder(held);
    }
};

// Turns the character toward the place recorded in the tracked entity's attached state. Once that
// task no longer runs, an idle character goes on to approach and another one to hold.
class FaceStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        Character::SetModeCode(c, 3, -1);
        EntityHandle tracked;
        Character::GetTrackedHandle(c, &tracked);
        const WorldEntity* entity = tracked.Resolve();
        // Leaving without a task is a normal outcome: Tick then finds no running turn task and
        // moves on to approach or hold.
        if (entity == nullptr || entity->attachedState == nullptr || !entity->attachedState->IsValid())
            return;
        const auto* controller = dynamic_cast<const AttachedStateB*>(entity->attachedState);
        if (controller == nullptr) return;
        const Vec4 target = controller->locationTransform.position;
        const Vec4 own = PositionOf(c);
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        params.target = target;
        params.secondVector = own;
        Quat facing;
        // The direction runs from the character to the target with y as the up axis; with own at
        // (1, 0, 1) and target at (4, 0, 5) it is (3, 0, 4). The resulting quaternion is passed on
        // as a plain four-component vector.
        Quat::FromDirection(&facing, Vec4{target.x - own.x, target.y - own.y, target.z - own.z, 0.0f},
                            Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kLookAlong);
        params.requestVector = Vec4{facing.x, facing.y, facing.z, facing.w};
        params.options = 1;
        params.actionKind = 16;
        ModuleSteps::PushTask(c, TaskFC99Params::kTypeId, params);
    }
    bool Tick() override {
        Character* c = Owner();
        // Tested before the task, so a second item ends the turn even while it is still running.
        if (IsSecondItemHeld(c)) {
            Module::EnterHoldState(TheModule());
            return true;
        }
        const TaskNode* task = Character::GetCurrentTaskFC99(c);
        if (task != nullptr && ModuleSteps::IsRunning(task)) return true;
        if (c->IsIdleState())
            Module::EnterApproachState(TheModule());
        else
            Module::EnterHoldState(TheModule());
        return true;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
};

// Works in two steps: a walk pushed by StartApproach, then an action task once the walk has
// stopped running. When Decide finds neither step in progress, the state gives way to hold.
class ApproachStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        MarkStart();
        approachStarted = 0;
        actionStart = kNeverTime;
    }
    bool Tick() override {
        if (!Decide()) Module::EnterHoldState(TheModule());
        return true;
    }
    void Exit() override {
        Character* c = Owner();
        ModuleSteps::CancelTask(c);
        // An empty record replaces the character's interaction record on every way out, so nothing
        // set during the approach stays behind.
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(c, empty, false);
    }

    // Set once StartApproach has pushed the walk, so that later ticks watch the task instead of
    // pushing a second one.
    uint8_t approachStarted = 0;
    // Stamped when the action task is pushed; the action may then last kActionSpan at most.
    GameTime actionStart = kNeverTime;

private:
    // False: back to holding.
    bool Decide() {
        Character* c = Owner();
        if (IsSecondItemHeld(c) || !KnowledgeFlag(c, 0x01)) return false;
        const GameTime now = ModuleSteps::Now(TheModule());
        if (approachStarted == 0) {
            // Matters when the first tick comes late: past the window the walk is not begun at
            // all. A failed StartApproach is not tried again either, since returning false leaves
            // the state.
            if (now - startedAt > Module::kApproachStartWindow) return false;
            if (!Module::StartApproach(c)) return false;
            approachStarted = 1;
            return true;
        }
        // The walk stays the current task after it stops running, and that is the cue for the
        // action. Pushing the action makes it current, so this branch is not expected to run
        // twice.
        if (const TaskNode* walk = CurrentOfType(c, Task69B1::StaticType())) {
            if (ModuleSteps::IsRunning(walk)) return true;
            Task8888Params params;
            Task8888Params::Init(&params);
            // Added with |= to keep the flags that Init has set.
            params.flags |= Task8888Params::kActAtOnce;
            ModuleSteps::PushTask(c, Task8888Params::kTypeId, params);
            actionStart = now;
            return true;
        }
        // Reached when the walk is no longer current. The state lasts while the action task is
        // current and within its span; if some other task has taken over, the approach counts as
        // finished.
        return CurrentOfType(c, Task8888::StaticType()) != nullptr &&
               now - actionStart <= Module::kActionSpan;
    }
};

// StateAt picks from this table by state number, so the order must match kHoldState,
// kPlayerLinkState, kFaceState and kApproachState. The table also yields the largest state size.
const StateDescriptor kStates[] = {
    MakeStateDescriptor<HoldStateObject>("BehaviourModule31::HoldState"),
    MakeStateDescriptor<PlayerLinkStateObject>("BehaviourModule31::PlayerLinkState"),
    MakeStateDescriptor<FaceStateObject>("BehaviourModule31::FaceState"),
    MakeStateDescriptor<ApproachStateObject>("BehaviourModule31::ApproachState"),
};

// One text for every state: the module shows no state of its own.
constexpr const char* kStateNameText = "engaged";

void SwitchTo(Module* module, int32_t state) {
    StateRunner::SwitchTo(&module->runner, ModuleSteps::StateAt(kStates, state));
}

}  // namespace

const StateDescriptor* BehaviourModule31::GetStateDescriptor(int32_t state) {
    return ModuleSteps::StateAt(kStates, state);
}

size_t BehaviourModule31::GetLargestStateSize() const {
    return ModuleSteps::LargestState(kStates);
}

const char* BehaviourModule31::GetStateName() const {
    return kStateNameText;
}

void BehaviourModule31::EnterHoldState(BehaviourModule31* module) {
    SwitchTo(module, kHoldState);
}
void BehaviourModule31::EnterPlayerLinkState(BehaviourModule31* module) {
    SwitchTo(module, kPlayerLinkState);
}
void BehaviourModule31::EnterFaceState(BehaviourModule31* module) {
    SwitchTo(module, kFaceState);
}
void BehaviourModule31::EnterApproachState(BehaviourModule31* module) {
    SwitchTo(module, kApproachState);
}

// Compares the runner's state with the descriptor from the table, so it can be asked at any time,
// even before this module has been activated.
bool BehaviourModule31::InState(int32_t state) const {
    return ModuleSteps::IsInState(runner, GetStateDescriptor(state));
}

// ---- group queries ----

bool BehaviourModule31::GroupKnowsTrackedEntity(const Character* character) {
    // The character must itself hold the knowing role. The subject of its tracked record is then
    // looked up among the members' primary knowledge; without a coordinator or a record the answer
    // is false.
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr || !ActorCoordinator::HasRole(coordinator, character, kRoleKnows))
        return false;
    const KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(character);
    if (record == nullptr) return false;
    EntityHandle subject;
    record->GetSubjectHandle(&subject);
    return ActorCoordinator::AnyMemberPrimaryAbout(coordinator, subject);
}

// Counts other members that can act, track the same entity and are engaging it, either through a
// held second item or through a hold task in their chain. In a group of four with one member
// blocked and two tracking the entity, of which one has the hold task, the result is 1. The asking
// character is left out.
uint32_t BehaviourModule31::CountGroupMembersEngaging(const Character* character) {
    const WorldEntity* tracked = Character::GetTrackedEntity(character);
    if (tracked == nullptr) return 0;
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr) return 0;
    uint32_t count = 0;
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h) {
        const Character* member = Character::Cast(h->Resolve());
        if (member == nullptr || member == character || member->IsActBlocked()) continue;
        EntityHandle memberTracked;
        Character::GetTrackedHandle(member, &memberTracked);
        if (!(memberTracked == tracked->GetHandle())) continue;
        const HeldItem* item = member->GetSecondaryHeldItem();
        // The item counts only with bit 55 of its state word clear, the member as its user and the
        // tracked entity as its holder.
        const bool holdsIt = item != nullptr && (item->stateWord & (uint64_t{1} << 55)) == 0 &&
                             HeldItem::GetUserA(item) == member && HeldItem::GetHolder(item) == tracked;
        // One test with "or", so a member that meets both conditions still adds one.
        if (holdsIt || ChainHolds(member, TaskDDC6::StaticType())) ++count;
    }
    return count;
}

// The knowledge side's name for the same count: the group's role scores ask it.
uint32_t Character::CountGroupEngagingTracked(const Character* character) {
    return BehaviourModule31::CountGroupMembersEngaging(character);
}

// ---- conditions ----

bool BehaviourModule31::FindPlayerLink(const Character* character, PlayerLink* out) {
    // There are two ways to a link, and the character's own flag wins over the item. The item way
    // needs an item in the player's hand, of a permitted kind and state, used by the player and
    // held by this character. On failure *out is left untouched.
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr) return false;
    if (character->playerLinkFlag != 0) {
        out->player = player->GetHandle();
        out->linkFlag = 1;
        return true;
    }
    const auto* item = static_cast<const HeldItem*>(player->GetHeldItem());
    if (item == nullptr || (item->stateWord & kNoLinkItemFlags) != 0 || item->kind == kUnlinkableItemKind ||
        HeldItem::GetUserA(item) != player)
        return false;
    WorldEntity* holder = HeldItem::GetHolder(item);
    if (holder != character) return false;
    out->player = player->GetHandle();
    out->item = holder->GetHandle();
    return true;
}

// Refuses a character that is busy, marked as a target, not ready for a link or already has a
// target, before the search for the link itself.
bool BehaviourModule31::CanStartPlayerLink(const Character* character) {
    if (Character::IsBusyOrTargetMarked(character) || !Character::IsLinkReady(character) ||
        character->GetCurrentTarget() != nullptr)
        return false;
    PlayerLink link;
    return FindPlayerLink(character, &link);
}

// Two things must be recent: the confirmed time of the tracked record and a stimulus in it, both
// within kFreshKnowledge. An old confirmation fails even when the stimulus is new.
bool BehaviourModule31::HasFreshTrackedKnowledge(const Character* character) {
    if (!KnowledgeFlag(character, ActorKnowledge::kFlagA) || Character::IsInBlockingState(character))
        return false;
    KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(character);
    if (record == nullptr || !record->IsValid()) return false;
    GameTime seen = 0;
    record->GetConfirmedTime(&seen);
    if (NowOf(character) - seen > kFreshKnowledge) return false;
    return record->RecentStimulus(3, kFreshKnowledge);
}

// The order of the tests matters. A lone member whose definition allows it passes before the
// restriction is looked at, and a restricted character that is not variant A fails even in the
// face state. The face state then passes without a tracked record, which the last test demands.
bool BehaviourModule31::IsEngagementHeld(const Character* character) const {
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr) return false;
    const CharacterDefinition* definition = Character::GetDefinitionRecord(character);
    if (ActorCoordinator::MemberCount(coordinator) == 1 && definition != nullptr &&
        definition->loneMember != 0)
        return true;
    if (character->restrictedKinds != 0 &&
        CharacterVariantA::Cast(const_cast<Character*>(character)) == nullptr)
        return false;
    if (InState(kFaceState)) return true;
    return Character::GetTrackedKnowledgeRecord(character) != nullptr &&
           Character::GetRequestDefinitionByte(character) == 0;
}

// Both stored keys must equal the polygon the character stands on now; one match is not enough.
// Without the component the answer is false, so the wind-down may then walk.
bool BehaviourModule31::IsBackAtLocation(const Character* character) {
    const CharacterComponentA* component = CharacterComponentTable::GetComponentA(
        static_cast<const CharacterComponentTable*>(character->componentTable));
    const uint64_t key = character->navigationLocation.polygonRef;
    return component != nullptr && component->locationKeys[0] == key && component->locationKeys[1] == key;
}

// ---- module operations ----

bool BehaviourModule31::CanActivate(Character* character, uint64_t* /*outValue*/) {
    // Restart case: an idle character whose last module was this one may come back without a
    // coordinator, once kRestartWindow has passed since the query stamp and provided the query
    // took less than that window.
    if (character->IsIdleState()) {
        const CharacterComponentB* timing = CharacterComponentTable::GetComponentB(
            static_cast<const CharacterComponentTable*>(character->componentTable));
        if (timing != nullptr && timing->QueryDuration() < kRestartWindow &&
            HasElapsed(NowOf(character), timing->QueryStamp(), kRestartWindow) &&
            character->lastEndedModuleIndex == 31)
            return true;
    }
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr) return false;
    // A role wanted by the coordinator is enough by itself and skips the candidate and profile
    // tests below.
    if (ActorCoordinator::IsRoleWanted(coordinator, character, kRoleEngage)) return true;
    if (!Character::IsEngagementCandidate(character))
        return CanStartPlayerLink(character) || HasFreshTrackedKnowledge(character);
    // While the engage condition is unmet, a running module blocks the start unless it is the one
    // named by kPassingModuleId.
    if (!Character::IsEngageConditionMet(character) && character->activeModule != nullptr &&
        character->activeModule->nameId != kPassingModuleId)
        return false;
    const CharacterProfileRecord* profile = CharacterTypeRef::GetRecord(&character->typeRef);
    if (!IsEngagementHeld(character)) return false;
    return profile == nullptr || (profile->flags & kRestrictedProfileFlag) == 0;
}

void BehaviourModule31::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    if (ActorCoordinator* coordinator = Character::GetCoordinator(character))
        ActorCoordinator::TakeRole(coordinator, character, kRoleHold, 0);
    Character::ResetControllerSlot(character, 6);
    Character::SetArmedState(character, 1, false);
    Character::SetModeCode(character, 2, -1);
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, true);
    Character::ClearBehaviourTargetObject(character);
    // Update branches on these flags first, so a wind-down bit still set here would steer the new
    // run straight into winding down.
    flags31 &= static_cast<uint8_t>(~kActivationClears);
    // The engagement limit and the span of the hold role are both measured from this stamp.
    engageStart = ModuleSteps::Now(this);
    Character::SetForceCondition(character, false);
    if (character->typeRef.typeRecord != nullptr)
        character->activeTuningValue = character->typeRef.typeRecord->moduleCopyValue;
    Character::SetNavAgentMode(character, kNavAgentMode);
    // Fresh knowledge is tested before the player link, so a character that has both turns toward
    // its target first.
    if (HasFreshTrackedKnowledge(character))
        EnterFaceState(this);
    else if (CanStartPlayerLink(character))
        EnterPlayerLinkState(this);
    else
        EnterHoldState(this);
}

// Gives back what Activate took: the roles, the apply flag, the tuning value and the navigation
// mode. Update may have dropped either role earlier, so both are dropped here whatever their
// state.
void BehaviourModule31::End(Character* character) {
    flags31 &= static_cast<uint8_t>(~kStopRequested);
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, false);
    Character::SetModeCode(character, 2, -1);
    if (ActorCoordinator* coordinator = Character::GetCoordinator(character)) {
        ActorCoordinator::DropRole(coordinator, character, kRoleEngage);
        ActorCoordinator::DropRole(coordinator, character, kRoleHold);
    }
    ModuleSteps::CancelTask(character);
    SetEntityPoseScalarOne(character);
    character->activeTuningValue = character->GetDefaultTuningValue();
    Character::ResetNavAgentMode(character);
}

// Only notes the request. The next engaged Update pass then skips its keep-going branch and starts
// the wind-down, so the module does not stop in the middle of a turn or while a second item is
// held.
uint64_t BehaviourModule31::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    flags31 |= kStopRequested;
    return 0;
}

// True means nothing is left to finish and Update may end the module at once. Otherwise one bit is
// set to name what to wait for, with a held second item first, then a turn in progress, then the
// walk back.
bool BehaviourModule31::DecideWindDown(Character* character) {
    if (IsSecondItemHeld(character)) {
        flags31 |= kWindDownHolding;
        return false;
    }
    if (InState(kFaceState)) {
        flags31 |= kWindDownFacing;
        return false;
    }
    // The character stands off the navigation surface: nowhere to walk back on.
    if (!LocationRef::IsValid(character->navigationLocation) || IsBackAtLocation(character)) return true;
    flags31 |= kWindDownWalkBack;
    return false;
}

bool BehaviourModule31::Update(Character* character) {
    // Once a wind-down bit is set, each pass returns from its branch and the engagement is not
    // judged again.
    if ((flags31 & kWindDownHolding) != 0) return IsSecondItemHeld(character);
    if ((flags31 & kWindDownFacing) != 0) {
        if (!InState(kFaceState)) return false;
        const TaskNode* task = Character::GetCurrentTaskFC99(character);
        // A missing task does not end the wait by itself; leaving the face state does, through the
        // test above.
        return task == nullptr || ModuleSteps::IsRunning(task);
    }
    if ((flags31 & kWindDownWalkBack) != 0) {
        // The walk back ends early when the character can no longer act.
        if (character->IsActBlocked() || IsBackAtLocation(character)) return false;
        const uint64_t key = character->navigationLocation.polygonRef;
        if (TaskNode* task = CurrentOfType(character, MoveToTask::StaticType());
            task != nullptr && ModuleSteps::IsRunning(task)) {
            auto* move = static_cast<MoveToTask*>(task);
            // The character crosses polygons as it walks, so the running move's key is kept equal
            // to the polygon under it.
            if (move->params.settings.engineKey != key) move->params.settings.engineKey = key;
            return true;
        }
        // Only one walk is issued per wind-down. If it has stopped short of the location, the
        // module ends instead of pushing another.
        if ((flags31 & kWalkBackIssued) != 0) return false;
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        // An earlier move still in the chain lends its destination and limits; without one, the
        // destination is the character's own probe position.
        if (const auto* earlier =
                static_cast<const MoveToTask*>(FirstInChain(character, MoveToTask::StaticType()))) {
            params.destination = earlier->params.destination;
            params.limitA = earlier->params.limitA;
            params.limitB = earlier->params.limitB;
        } else {
            Vec4 probe;
            params.destination = LocationRef::At(*character->GetProbePosition(&probe));
        }
        params.settings.engineKey = key;
        params.settings.floatSetting = kWalkBackSpeed;
        ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId, params);
        flags31 |= kWalkBackIssued;
        return true;
    }

    ActorCoordinator* coordinator = Character::GetCoordinator(character);
    // Must come before the lapse test below, which asks whether the engage role is held.
    if (coordinator != nullptr) SyncRole(coordinator, character, kRoleEngage);
    const GameTime now = ModuleSteps::Now(this);
    // Three conditions keep the engagement open: it is still held, no stop was requested and the
    // zone stamp has settled. A zone stamp that was never set counts as settled.
    if (IsEngagementHeld(character) && (flags31 & kStopRequested) == 0 &&
        HasElapsed(now, character->zoneStamp, kZoneSettle)) {
        const double seconds = static_cast<double>(now - engageStart) * kSecondsPerTick;
        const bool lapsed =
            (coordinator == nullptr || !ActorCoordinator::HasRole(coordinator, character, kRoleEngage)) ||
            seconds > kEngagementLimitSeconds || Character::TrackedEntityFacingTest(character, false);
        PlayerLink link;
        // The engagement is given up only when it has lapsed, the gate agrees and there is no
        // player link. Passing the time limit alone therefore does not end it while the player is
        // still linked.
        if (!(lapsed && Character::EngagementGate(character) && !FindPlayerLink(character, &link))) {
            // The hold role is meant for the opening of the engagement, so it is dropped once
            // kHoldRoleSpan has passed, while the engagement itself goes on.
            if (coordinator != nullptr && ActorCoordinator::HasRole(coordinator, character, kRoleHold) &&
                now - engageStart > kHoldRoleSpan)
                ActorCoordinator::DropRole(coordinator, character, kRoleHold);
            Character::ApplyRolePoseScalar(character);
            if (IsIdle(this)) return true;
        }
    }
    // The sign is turned round: DecideWindDown says true when done, while Update returns true to
    // keep running.
    return !DecideWindDown(character);
}

// False means that the hold task is no longer current or has stopped running. A held second item
// returns true before that check, so the task is not required then.
bool BehaviourModule31::HoldTick(BehaviourModule31* module) {
    Character* c = module->owner;
    if (IsSecondItemHeld(c)) return true;
    const InventoryItem* item = c->GetCurrentItem();
    const int32_t kind = item != nullptr ? item->kind : 0;
    // The item is left alone while an action task is anywhere in the chain. An empty hand counts
    // as kind 0, so it leads to equipping unless the preferred kind is 0 too.
    if (!ChainHolds(c, Task8888::StaticType()) && kind != Character::GetPreferredItemKind(c))
        Character::EquipPreferredItem(c);
    const TaskNode* hold = CurrentOfType(c, TaskDDC6::StaticType());
    if (hold == nullptr || !ModuleSteps::IsRunning(hold)) return false;
    const ActorCoordinator* coordinator = Character::GetCoordinator(c);
    // Standing down needs the knowledge flag, the engage role and a navigation distance under 4.0:
    // at 3.5 the weapon goes down, at exactly 4.0 it stays up.
    const bool standDown =
        coordinator != nullptr && KnowledgeFlag(c, ActorKnowledge::kFlagA) &&
        ActorCoordinator::HasRole(coordinator, c, kRoleEngage) &&
        Character::NavDistanceTo(c, LocationRef::At(c->focusReferencePoint)) < kNearFocusDistance;
    const int32_t armed = standDown ? 0 : 1;
    // Set only on a change, so the armed state is not applied again on each tick.
    if (c->armedState != armed) Character::SetArmedState(c, armed, false);
    return true;
}

// Picks the walk's goal by casting a navigation ray from the used object along the character's
// forward direction. False means there was no object of the right kind and no task was pushed.
bool BehaviourModule31::StartApproach(Character* character) {
    const CharacterComponent13* component = CharacterComponent13::Of(character);
    EngineObject* object = component != nullptr ? ObjectId::Resolve(component->usedObjectId) : nullptr;
    if (object == nullptr || object->kind != kLinkedObjectKind) return false;
    Vec4 probe;
    character->GetProbePosition(&probe);
    const Vec4 at = object->position;
    const Vec4 d{probe.x - at.x, probe.y - at.y, probe.z - at.z, 0.0f};
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    NavRayRequest query;
    query.flags[0] = 1;
    query.start = at;
    const Vec4 forward = Transform::Forward(&character->transform);
    query.ray = Vec4{forward.x, forward.y, forward.z, 0.0f};
    // The ray gets what is left of the 3.0 reach after the character's distance to the object: at
    // distance 1 it is 2 long, and at distance 5 the bound keeps it at 0 instead of -2.
    query.reach = std::max(0.0f, kApproachReach - distance);
    RunSpatialQuery(nullptr, &query);
    Task69B1Params params;
    Task69B1Params::Init(&params);
    // The end point is an output of the query, so it can be read only after the query has run.
    params.move.destination = LocationRef::At(query.endPoint);
    params.move.controllerRequest.hasParams = 0;
    params.move.controllerRequest.type = kApproachController;
    params.move.settings.intSettingA = 1;
    params.action.flags |= 0x01 | 0x04 | 0x08;
    ModuleSteps::PushTask(character, Task69B1Params::kTypeId, params);
    return true;
}

// Filed under its slot, so a character whose type lists slot 31 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule31>(31);
