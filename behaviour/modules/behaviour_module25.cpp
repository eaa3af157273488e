/*
 * Keeps a pair of characters in step with the link object they share. It activates when exactly
 * one of the link object and the pair's group stands in state 3, moves the character to its bound
 * character, and on its end copies the link state into the group. CanActivate and Update both rest
 * on IsPairEligible, which looks the pair up afresh under the registry's shared lock. Activate
 * enters the move state, whose Tick renews the move when it has ended. A switch request only
 * raises stopRequested; the next Update then returns false, and End reads the flag before clearing
 * it.
 */
#include "behaviour/modules/behaviour_module25.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module57.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "components/table_parts.h"
#include "engine/memory/profile_scope.h"
#include "engine/sync/sync.h"
#include "gameplay/pair_link_object.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/held_tasks.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"

namespace {

// The pair of a kind-1 group: the last live role-1 character and the last live role-2
// variant-C character. The caller holds the registry lock.
struct Pair {
    // Either pointer stays null when the group has no live member that fits, so callers test both
    // before relying on the pair.
    Character* first = nullptr;
    CharacterVariantC* second = nullptr;
    const CharacterGroup* group = nullptr;
};

// Gives back an empty pair when the character is in no group of the kind. The pointers were found
// under the caller's lock, so the pair is meant to be used only while that hold lasts.
Pair FindPair(CharacterGroupRegistry* registry, const Character* character) {
    Pair pair;
    CharacterGroup* group = nullptr;
    if (!CharacterGroupRegistry::FindGroupOf(registry, character, BehaviourModule25::kPairGroupKind, &group))
        return pair;
    pair.group = group;
    CharacterGroup::AnyMember(group, [&pair](const GroupMember& member) {
        WorldEntity* entity = member.character.Resolve();
        if (entity == nullptr) return false;
        if (member.memberType == 1) {
            if (Character* first = Character::Cast(entity)) pair.first = first;
        } else if (member.memberType == 2) {
            // A role-2 member of another variant fails the cast and leaves second as it was.
            if (CharacterVariantC* second = CharacterVariantC::CastAny(entity)) pair.second = second;
        }
        // False keeps the walk going through the remaining members, which is why a later match
        // replaces an earlier one.
        return false;
    });
    return pair;
}

// Without a controller or a current task the answer is false. A task of the right type counts
// until its status reaches kTaskFinished.
bool IsRunning(const Character* character, const TaskTypeDescriptor* type) {
    const TaskNode* task = character->taskController != nullptr
                               ? TaskControllerBase::GetCurrentState(character->taskController)
                               : nullptr;
    return task != nullptr && TaskNode::IsOfType(task, type) && TaskNode::GetStatus(task) < kTaskFinished;
}

// Either member is wanted in one of the two group roles by the variant's coordinator.
bool RolesWantEither(const Pair& pair) {
    // pair.second must not be null here; IsPairEligible tests that before it calls. Without a
    // coordinator no role can claim either member.
    const ActorCoordinator* coordinator = Character::GetCoordinator(pair.second);
    if (coordinator == nullptr) return false;
    for (const uint64_t role : {BehaviourModule25::kRoleB, BehaviourModule25::kRoleA}) {
        if (ActorCoordinator::IsEligible(coordinator, pair.first, role) ||
            ActorCoordinator::IsEligible(coordinator, pair.second, role))
            return true;
    }
    return false;
}

// The navigation tests of every pair, on whichever worker ticks it.
ProfileRecord g_navigationProfile{"BehaviourModule25::IsPairEligible"};

void CancelTask(Character* character) {
    if (character->taskController != nullptr) TaskControllerBase::CancelCurrent(character->taskController);
}

// Leaving either state cancels the controller's current task, whatever its type. IsIdle hands out
// goOn, so here "idle" means that the state wants to continue; it starts true so that a state is
// not taken for ended before its first Tick.
class StateObject : public RunnerState {
protected:
    BehaviourModule25* Module() const { return static_cast<BehaviourModule25*>(owner); }
    Character* Owner() const { return Module()->owner; }
    void Exit() override { CancelTask(Owner()); }
    bool IsIdle() const override { return goOn; }
    bool goOn = true;
};

// Runs the pair's own task while it lasts.
class FirstStateObject : public StateObject {
public:
    void Enter(const void* /*argument*/) override {
        Task612EParams params;
        Task612EParams::Init(&params);
        Character* character = Owner();
        if (character->taskController != nullptr)
            TaskControllerBase::Push(character->taskController, 2, Task612E::kTypeId, &params,
                                     sizeof(params));
    }
    bool Tick() override {
        // Once the pushed task is gone or finished this turns false, and Update then gives the
        // module up through IsIdle.
        goOn = IsRunning(Owner(), Task612E::StaticType());
        return goOn;
    }
};

// Moves to the bound character, and moves again whenever the move has ended.
class SecondStateObject : public StateObject {
public:
    // Nothing is pushed when the owner is no variant-C character, its bound character does not
    // resolve or it has no controller. The target is read once, so the move heads for where the
    // bound character stood on entry and catches up only when the state is entered again.
    void Enter(const void* /*argument*/) override {
        CharacterVariantC* variant = CharacterVariantC::Cast(Owner());
        const WorldEntity* bound = variant != nullptr ? variant->boundCharacter.Resolve() : nullptr;
        if (bound == nullptr || variant->taskController == nullptr) return;
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        Transform world;
        Transform::GetWorld(&bound->transform, &world);
        params.target = world.position;
        params.actionKind = 1;
        // Clears a single option bit and keeps the others as Init set them.
        params.options &= static_cast<uint8_t>(~0x08);
        TaskControllerBase::Push(variant->taskController, 2, TaskFC99Params::kTypeId, &params,
                                 sizeof(params));
    }
    bool Tick() override {
        if (!IsRunning(Owner(), TaskFC99::StaticType())) BehaviourModule25::SwitchToSecondState(Module());
        // goOn is never changed in this state, so it does not end the module by itself; that is
        // left to the eligibility test and the stop flag.
        return true;
    }
};

}  // namespace

const StateDescriptor BehaviourModule25::kFirstState = MakeStateDescriptor<FirstStateObject>("pair task");
const StateDescriptor BehaviourModule25::kSecondState =
    MakeStateDescriptor<SecondStateObject>("move to bound");

BehaviourModule25::~BehaviourModule25() {
    StateRunner::Destroy(&runner);
}

// A further state type has to join this comparison, or the reported size could be too small for
// it.
size_t BehaviourModule25::GetLargestStateSize() const {
    return sizeof(FirstStateObject) > sizeof(SecondStateObject) ? sizeof(FirstStateObject)
                                                                : sizeof(SecondStateObject);
}

void BehaviourModule25::SwitchToFirstState(BehaviourModule25* module) {
    StateRunner::SwitchTo(&module->runner, &kFirstState);
}

void BehaviourModule25::SwitchToSecondState(BehaviourModule25* module) {
    StateRunner::SwitchTo(&module->runner, &kSecondState);
}

const ProfileRecord* BehaviourModule25::GetNavigationProfile() {
    return &g_navigationProfile;
}

bool BehaviourModule25::IsPairEligible(Character* character) const {
    if (stopRequested != 0) return false;
    const bool pairTaskRunning = IsRunning(character, Task612E::StaticType());
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    RwSharedHold hold(&registry->lock);
    const Pair pair = FindPair(registry, character);
    if (pair.first == nullptr || pair.second == nullptr) return false;
    // The variant's inactive test stands for its being unavailable.
    if (pair.first->IsActBlocked() || pair.second->IsActBlocked() || pair.second->IsInactive()) return false;
    // The pairing and role tests count only when both members have a secondary record; if either
    // has none, the check goes straight on to the distance.
    if (Character::GetSecondaryKnowledgeRecord(pair.first) != nullptr &&
        Character::GetSecondaryKnowledgeRecord(pair.second) != nullptr) {
        if (Character::GetPairedCharacter(pair.first) != nullptr ||
            Character::GetPairedCharacter(pair.second) != nullptr)
            return false;
        if (RolesWantEither(pair)) return false;
    }
    // A pair whose own task is already under way is not measured again, so a growing distance does
    // not break it off.
    if (pairTaskRunning) return true;
    const ScopedProfile profile(&g_navigationProfile);
    Vec4 probe;
    pair.first->GetProbePosition(&probe);
    const float distance = Character::NavDistanceTo(pair.second, probe, 0);
    // A negative distance is refused, and the limit itself still passes: 30.0 is eligible, 30.5 is
    // not.
    return distance >= 0.0f && distance <= kNavigationLimit;
}

bool BehaviourModule25::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (!IsPairEligible(character)) return false;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    RwSharedHold hold(&registry->lock);
    // IsPairEligible has released its hold by now and the group may have changed since, so the
    // pair is looked up and tested again under this one.
    const Pair pair = FindPair(registry, character);
    if (pair.second == nullptr) return false;
    const PairLinkObject* link = PairLinkObject::Resolve(pair.second->linkObjectHandle);
    if (link == nullptr) return false;
    // Each side is reduced to whether it is state 3. Link 3 with group 1 activates; link 3 with
    // group 3 does not, and neither does link 1 with group 2, although those two differ.
    return (link->linkState == kLinkedState) != (pair.group->state == kLinkedState);
}

bool BehaviourModule25::Update(Character* character) {
    if (stopRequested != 0 || !IsPairEligible(character) || !IsIdle(this)) return false;
    StateRunner::Sync(&runner);
    return true;
}

void BehaviourModule25::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // A stop request left over from before must not end the new run at its first Update.
    stopRequested = 0;
    // A stand-in still searching, with nothing it knows better, reports the lost search now.
    if (character->timedStatus != nullptr && TimedStatus::IsActive(character->timedStatus) &&
        Character::GetSecondaryKnowledgeRecord(character) == nullptr) {
        // A primary record holds the report back unless it allows the link event.
        const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
        if (primary == nullptr || primary->AllowsLinkEvent())
            ReportSearchLost(CharacterVariantA::Cast(character));
    }
    SwitchToSecondState(this);
}

void BehaviourModule25::End(Character* character) {
    CancelTask(character);
    const CharacterVariantC* variant = CharacterVariantC::Cast(character);
    if (PairLinkObject* link =
            variant != nullptr ? PairLinkObject::Resolve(variant->linkObjectHandle) : nullptr) {
        // Once the group has taken over the link state both sides agree, so CanActivate stays
        // false until one of them changes again.
        CharacterGroupRegistry::SetGroupStateOf(GetCharacterGroupRegistry(), character, link->linkState);
        // Out of the linked state the character takes its item up again, at once when it has
        // nothing in mind.
        EquipmentObject* equipment =
            CharacterComponentTable::GetEquipmentObject(character->GetComponentTable());
        if (link->linkState != kLinkedState && equipment != nullptr) {
            equipment->Apply(1, Character::GetPrimaryKnowledgeRecord(character) == nullptr, 0);
            equipment->Refresh();
        }
        // Only a requested stop is noted on the link object, and only as the lowest bit of its
        // state: 3 gives 1, 2 gives 0.
        if (stopRequested != 0) link->releasedState = link->linkState & 1u;
    }
    stopRequested = 0;
}

uint64_t BehaviourModule25::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 25 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule25>(25);
