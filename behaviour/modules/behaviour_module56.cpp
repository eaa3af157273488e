/*
 * Has a character take the group's use role and drive one use task on the entity its coordinator
 * names. CanActivate and Update both pass through CheckRole, Activate enters the single use state,
 * and that state pushes the task on entry and judges it each tick. A state that gives up returns
 * false from Tick, which IsIdle then reports, and Update ends the module. The other way out is
 * stopRequested, which OnSwitchRequest raises and End lowers again. End also has to give the role
 * back, since the coordinator is shared with the rest of the group.
 */
#include "behaviour/modules/behaviour_module56.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "entities/types/door/door_entity.h"
#include "knowledge/actor_coordinator.h"
#include "tasks/held_tasks.h"
#include "tasks/use_interactive_entity_task.h"

namespace {

using Module = BehaviourModule56;

const CharacterComponentTable* TableOf(const Character* character) {
    return static_cast<const CharacterComponentTable*>(character->componentTable);
}

// A missing entity yields 0, which lets Update compare a live role target with an empty one
// without a separate null test.
uint64_t ScriptIdOf(const WorldEntity* entity) {
    return entity != nullptr ? entity->scriptId : 0;
}

// The interactive part of the group's use target, or null while the target is gone.
InteractiveEntity* UsePartOf(const ActorCoordinator* coordinator) {
    const WorldEntity* target = coordinator->useTarget.ResolveAndTouch();
    return target != nullptr ? InteractiveEntity::FindPartOf(target) : nullptr;
}

// The door that owns the part, or null for a part owned by anything else or nothing.
DoorEntityBase* DoorOwnerOf(const InteractiveEntity* part) {
    if (part == nullptr) return nullptr;
    return static_cast<DoorEntityBase*>(CastToEntityTypeC(InteractiveEntity::GetOwnerHandle(part).Resolve()));
}

// Target and user are cleared as a pair, so the coordinator does not keep a user for a target that
// is gone.
void ClearUse(ActorCoordinator* coordinator) {
    coordinator->useTarget.Clear();
    coordinator->useUser.Clear();
}

class UseStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Module* module = TheModule();
        Character* c = Owner();
        const ActorCoordinator* coordinator = Character::GetCoordinator(c);
        InteractiveEntity* part = coordinator != nullptr ? UsePartOf(coordinator) : nullptr;
        // Without a part there is nothing to use, so no task is pushed; the request raises
        // stopRequested and the next Update ends the module.
        if (part == nullptr) {
            module->OnSwitchRequest(c, "", "");
            return;
        }
        UseInteractiveEntityTaskParams params;
        UseInteractiveEntityTaskParams::Init(&params, ObjectId::Make(part),
                                             Character::GetPrimaryKnowledgeRecord(c) != nullptr ? 1 : 0);
        // The partner comes from two places: a CharacterVariantA asks the coordinator for the
        // role's target, any other character takes the recorded user.
        if (CharacterVariantA::Cast(c) != nullptr)
            ActorCoordinator::GetRoleTarget(coordinator, Module::kRole, &params.partner, 1);
        else
            params.partner = coordinator->useUser;
        ModuleSteps::PushTask(c, UseInteractiveEntityTaskParams::kTypeId, params);
    }
    bool Tick() override {
        Module* module = TheModule();
        Character* c = Owner();
        // The stamp is moved forward on every tick, so the 1500 seconds count from the last tick
        // of the use and not from its start.
        if (CharacterVariantA* a = CharacterVariantA::Cast(c))
            a->useCooldownStamp = NowOf(c) + SecondsToTime(Module::kUseCooldownSeconds);
        if (CharacterComponentD* d = CharacterComponentTable::GetComponentD(TableOf(c));
            d != nullptr && !d->IsReady())
            d->Engage();
        const ActorCoordinator* coordinator = Character::GetCoordinator(c);
        // A target that is gone, has no interactive part or belongs to something other than a door
        // ends the state. The assignment inside the return matters, because IsIdle reads goOn
        // later.
        if (coordinator == nullptr || DoorOwnerOf(UsePartOf(coordinator)) == nullptr) return goOn = false;
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        // The task pushed by Enter must still be the current one; none, or one of another type,
        // ends the state.
        if (task == nullptr || !TaskNode::IsOfType(task, UseInteractiveEntityTask::StaticType()))
            return goOn = false;
        const uint32_t state = TaskNode::GetStatus(task);
        if (state == 2) return goOn = false;
        // Status 2 ends the state at once, while 3 only asks for a stop: this tick still counts as
        // going on, and the next Update returns false through stopRequested.
        if (state == 3) module->OnSwitchRequest(c, "", "");
        return goOn = true;
    }
    bool IsIdle() const override { return goOn; }

private:
    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule56::kUseState =
    MakeStateDescriptor<UseStateObject>("BehaviourModule56::UseState");

size_t BehaviourModule56::GetLargestStateSize() const {
    return kUseState.size;
}

bool BehaviourModule56::EnterUseState(BehaviourModule56* module) {
    return StateRunner::SwitchTo(&module->runner, &kUseState);
}

// Tries TakeRole first, so asking is also an attempt to take the role. When that is refused, the
// character still passes if it is the coordinator's recorded user, matched by scriptId, and its
// role is confirmed.
bool BehaviourModule56::CheckRole(BehaviourModule56* module, Character* character) {
    if (module->stopRequested != 0) return false;
    const CharacterComponentB* engagement = CharacterComponentTable::GetComponentB(TableOf(character));
    if (engagement != nullptr && engagement->IsEngaged()) return false;
    ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr) return false;
    if (ActorCoordinator::TakeRole(coordinator, character, kRole, 1)) return true;
    const WorldEntity* user = coordinator->useUser.Resolve();
    return user != nullptr && user->scriptId == character->scriptId &&
           ActorCoordinator::IsRoleConfirmed(coordinator, character, kRole);
}

bool BehaviourModule56::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return CheckRole(this, character);
}

bool BehaviourModule56::Update(Character* character) {
    if (stopRequested != 0 || !CheckRole(this, character)) return false;
    if (ActorCoordinator* coordinator = Character::GetCoordinator(character)) {
        const EntityHandle useTarget = coordinator->useTarget;
        EntityHandle roleTarget;
        EntityHandle ownTarget;
        ActorCoordinator::GetRoleTarget(coordinator, kRole, &roleTarget, 1);
        ActorCoordinator::GetMemberRoleTarget(coordinator, character, kRole, &ownTarget, 1);
        const WorldEntity* moved = roleTarget.Resolve();
        // A live role target that differs from this member's own means the group has moved on.
        // With role target id 7 and no own target the test is 7 against 0, so the use is cleared;
        // a role target that no longer resolves changes nothing.
        if (moved != nullptr && moved->scriptId != ScriptIdOf(ownTarget.Resolve())) {
            ClearUse(coordinator);
            return false;
        }
        const WorldEntity* target = useTarget.ResolveAndTouch();
        const InteractiveEntity* part = target != nullptr ? InteractiveEntity::FindPartOf(target) : nullptr;
        if (const DoorEntityBase* door = DoorOwnerOf(part)) {
            CharacterComponentD* d = CharacterComponentTable::GetComponentD(TableOf(character));
            // Engage stands last in the condition, so it runs only for a door that is available;
            // if it succeeds, the module ends here.
            if (door->IsAvailableForUse() && d != nullptr && d->Engage()) return false;
            const UseBarrier* barrier = door->GetUseBarrier();
            if (barrier != nullptr && barrier->IsBusy()) return false;
        }
    }
    // The state's last verdict is checked before Sync, so a state that has given up is not run
    // again.
    if (!IsIdle(this)) return false;
    StateRunner::Sync(&runner);
    return true;
}

void BehaviourModule56::Activate(Character* /*character*/, uint64_t /*value*/, uint64_t /*secondValue*/) {
    EnterUseState(this);
}

void BehaviourModule56::End(Character* character) {
    // Lowered here so that CheckRole can pass again; left raised, it would refuse each later
    // activation.
    stopRequested = 0;
    ActorCoordinator* coordinator = Character::GetCoordinator(character);
    // Use data is cleared only by a character that still holds the role, so one that has lost it
    // cannot wipe the use of its successor. The task is cancelled in both cases.
    if (coordinator != nullptr && ActorCoordinator::HasRole(coordinator, character, kRole)) {
        ClearUse(coordinator);
        ActorCoordinator::DropRole(coordinator, character, kRole);
    }
    ModuleSteps::CancelTask(character);
}

uint64_t BehaviourModule56::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 56 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule56>(56);
