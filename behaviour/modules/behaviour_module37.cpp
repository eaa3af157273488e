/*
 * Decides when a group member may hold one shared role, then sends it to a free interaction point
 * and waits on the walk. CanActivate gates the start, Activate enters the single state, and that
 * state's Tick hands its two progress bytes to UsePointTick, which pushes one walking task and
 * polls it on later ticks. Update takes the role anew and passes on the state's idle answer, so a
 * tick that returned false makes the next Update return false as well. End gives the role back.
 */
#include "behaviour/modules/behaviour_module37.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/character_component2.h"
#include "engine/interaction/interaction.h"
#include "engine/spatial/volume_sources.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_targets.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule37;

// One second is 2^32 units, so whole seconds sit above the low 32 bits: kHoldOff, 0x25800000000,
// is 0x258 = 600 seconds.
constexpr double kTicksPerSecond = 4294967296.0;

// Seconds of data as clock units, the fraction dropped.
GameTime Ticks(float seconds) {
    // For example, 0.5 s becomes 2147483648 units, and a duration shorter than one unit becomes 0.
    return static_cast<GameTime>(static_cast<double>(seconds) * kTicksPerSecond);
}

// UsePointTick is static and keeps nothing itself, so its progress between ticks lives in this
// object.
class UsePointStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        // Both bytes must be zero on entry: a leftover taskPushed would make the first tick poll a
        // walk that was never pushed, and a leftover retried would skip kinds 50 and 51.
        taskPushed = 0;
        retried = 0;
        Character* c = Owner();
        // A character that casts to variant E raises no event. The bytes above are already reset,
        // so its ticks run as usual.
        if (CharacterVariantE::CastAny(c) != nullptr) return;
        EventContextWithNearby context;
        EventContext::ConstructWithNearby(&context, c->GetHandle(), 0, 1, nullptr);
        EventService::RaiseFromContext(EventService::Get(), Module::kAnnounceEvent, &context, nullptr,
                                       nullptr, 0);
    }
    bool Tick() override {
        // The result is kept as well as returned, because IsIdle reports it to the module's Update
        // later.
        goOn = Module::UsePointTick(Owner(), &taskPushed, &retried);
        return goOn;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return goOn; }

    // Set once a walk has been pushed; from then on ticks poll the task and search no more.
    uint8_t taskPushed = 0;
    // Set after a first miss, so that the next search uses kind 52.
    uint8_t retried = 0;

private:
    Character* Owner() const { return static_cast<Module*>(owner)->owner; }
    // Starts true so that an Update running before the first tick does not end the module.
    bool goOn = true;
};

// Fills one task with a move part, which goes to the point, and an action part, which is steered
// by flags. The point's object, when it has one, travels along as an id next to the plain
// position.
bool PushToPoint(Character* character, const InteractionRecord& point) {
    Task69B1Params params;
    Task69B1Params::Init(&params);
    EngineObject* object = InteractionRecord::GetObject(&point);
    params.move.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
    Transform destination;
    InteractionRecord::GetTransform(&point, &destination);
    params.move.destination = LocationRef::At(destination.position);
    params.move.settings.moveMode = 1;
    params.move.settings.intSettingA = 0;
    params.move.limitA = params.move.limitB = Module::kMoveSpeed;
    params.move.controllerRequest.hasParams = 0;
    params.move.controllerRequest.type = Module::kPointController;
    params.action.flags |= 0x01 | 0x04;
    // The flags gain 0x05 for a character that can use the feature and 0x0D for one that cannot.
    if (!Character::CanUseFeature(character)) params.action.flags |= 0x08;
    const CharacterDefinition* definition = Character::GetDefinitionRecord(character);
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    // Such definitions do not walk to the point itself: the destination is recomputed from the
    // primary record's position. Without a record the point's own position stands. The destination
    // object set above is kept in both cases.
    if (definition != nullptr && definition->positionsTowardTarget != 0 && record != nullptr) {
        HandleAndTransform place;
        record->GetPosition(&place);
        // The copy keeps the point's rotation and scale of meaning as input; just the position is
        // swapped for the record's.
        Transform wanted = destination;
        wanted.position = place.transform.position;
        Transform out;
        Character::ComputeMoveDestination(character, &out, wanted, 1);
        params.move.destination = LocationRef::At(out.position);
    }
    return ModuleSteps::PushTask(character, Task69B1Params::kTypeId, params);
}

}  // namespace

const StateDescriptor BehaviourModule37::kUsePointState =
    MakeStateDescriptor<UsePointStateObject>("BehaviourModule37::UsePointState");

// Must cover the largest state of this module, so a bigger second state has to be taken into
// account here.
size_t BehaviourModule37::GetLargestStateSize() const {
    return sizeof(UsePointStateObject);
}

void BehaviourModule37::SwitchToUsePoint(BehaviourModule37* module) {
    StateRunner::SwitchTo(&module->runner, &kUsePointState);
}

// A member that already has the role passes even if the role has since been blocked or is no
// longer wanted. A newcomer needs it both unblocked and wanted.
bool BehaviourModule37::CanHoldRole(const Character* character) {
    if (!character->IsRoleCandidate()) return false;
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr) return false;
    return ActorCoordinator::HasRole(coordinator, character, kRole) ||
           (!ActorCoordinator::IsRoleBlocked(coordinator, character, kRole) &&
            ActorCoordinator::IsRoleWanted(coordinator, character, kRole));
}

void BehaviourModule37::UpdateModeCode(Character* character) {
    const Character* tracked = Character::Cast(character->GetFallbackTrackedEntity());
    const EntityStatus* status = tracked != nullptr ? tracked->GetStatusObject() : nullptr;
    // Calm needs a tracked character with a status object whose bit 0 is clear. With either
    // missing, the action rules alone decide.
    const bool trackedCalm = tracked != nullptr && status != nullptr && !status->Test(0);
    if (trackedCalm || Character::PassesActionRules(character)) {
        // The return also covers the case where no mode was set, so the test for mode 2 below is
        // not reached from this branch.
        if (Character::IsFlaggedOrStampElapsed(character)) Character::SetModeCode(character, 3, -1);
        return;
    }
    if (Character::IsNearDistinguishedOrStale(character)) Character::SetModeCode(character, 2, -1);
}

bool BehaviourModule37::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    if (record == nullptr) return false;
    // Standing in one of the listed areas refuses the start; a character without a knowledge
    // object skips this test.
    if (character->knowledge != nullptr &&
        AreaList::AnyContains(character->knowledge->GetAreaList(), character))
        return false;
    if (!CanHoldRole(character)) return false;
    const GameTime now = NowOf(character);
    if (character->IsInStateA()) {
        const CharacterDefinition* definition = Character::GetDefinitionRecord(character);
        const GameTime engage = definition != nullptr ? Ticks(definition->engageDuration) : 0;
        // In state A the stamp must be at least engageDuration old: 3 s means 12884901888 units.
        // Without a definition the required time is 0.
        if (now - character->notInStateAStamp < engage) return false;
    } else if (!Character::PassesEngineCheckA(character)) {
        return false;
    }
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr) return false;
    // With countCheck at 0, two members on the same key and no other one ready means refusal,
    // while a count of 1 passes. A nonzero countCheck turns the test off.
    if (settings->countCheck == 0 &&
        !ActorCoordinator::AnyOtherReadyMemberWithKey(coordinator, record->Key, character->GetHandle()) &&
        ActorCoordinator::CountWithKey(coordinator, record->Key) > 1)
        return false;
    // Starts at 0, so if no elapsed time is written, a positive roleDelay of at least one unit
    // refuses the start.
    GameTime elapsed = 0;
    ActorCoordinator::GetRoleElapsed(coordinator, character, kRole, &elapsed);
    return elapsed >= Ticks(settings->roleDelay);
}

bool BehaviourModule37::Update(Character* character) {
    if (!CanHoldRole(character)) return false;
    UpdateModeCode(character);
    ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr) return false;
    // Activate does not take the role; it happens here, after CanHoldRole has agreed, and even on
    // the update that then stops for a request.
    ActorCoordinator::TakeRole(coordinator, character, kRole, 0);
    if (stopRequested != 0) return false;
    return IsIdle(this);
}

void BehaviourModule37::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    Character::ResetControllerSlot(character, kControllerSlot);
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, true);
    if (character->behaviourState != nullptr) character->behaviourState->flags |= 0x02;
    Character::SetArmedState(character, 1, false);
    Character::EquipFirstItemOfKind4(character, 0);
    // Drops a request left from before, which would otherwise make the first Update return false.
    stopRequested = 0;
    SwitchToUsePoint(this);
}

void BehaviourModule37::End(Character* character) {
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, false);
    Character::ResetNavAgentMode(character);
    Character::SetModeCode(character, 2, -1);
    stopRequested = 0;
    // Releases the role that Update kept taking, so that the coordinator can grant it to another
    // member.
    if (ActorCoordinator* coordinator = Character::GetCoordinator(character))
        ActorCoordinator::DropRole(coordinator, character, kRole);
}

uint64_t BehaviourModule37::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Nothing is torn down here; the next Update sees the flag and returns false.
    stopRequested = 1;
    return 0;
}

// Works in two phases: search until a walk is pushed, then poll it. Returns false when the state
// is finished.
bool BehaviourModule37::UsePointTick(Character* character, uint8_t* taskPushed, uint8_t* retried) {
    Character::SetModeCode(character, 2, -1);
    const GameTime now = NowOf(character);
    if (*taskPushed != 0) {
        const TaskNode* task = ModuleSteps::CurrentTask(character);
        // A task that is gone counts as failed: nothing is left to wait for.
        const uint32_t bits = task != nullptr ? (TaskNode::GetStatus(task) & 3) : 2;
        // Values 0 and 1 mean the walk is still under way, 2 means it failed, and 3 goes on to the
        // stay test below.
        if (bits < 2) return true;
        if (bits == 2) {
            // The stamp lies in the future: it is the moment the 600 s end, not the moment of the
            // failure.
            character->pointHoldOffStamp = now + kHoldOff;
            return false;
        }
        const auto* component =
            dynamic_cast<const CharacterComponent2*>(Character::GetComponentOfOwner(character, 2));
        // After the walk the character stays until it is in state A and component 2 passes its
        // test. A missing component keeps it there.
        return !(character->IsInStateA() && component != nullptr && component->StateTest());
    }
    const int32_t kind = *retried != 0              ? kRetryPointKind
                         : character->IsIdleState() ? kIdlePointKind
                                                    : kBusyPointKind;
    if (Character::GetPrimaryKnowledgeRecord(character) != nullptr) {
        InteractionRecord point;
        InteractionRecord::Init(&point);
        // A search that returns false leaves both bytes alone, so the next tick repeats it with a
        // kind chosen afresh. The retry path below is for a search that returned an invalid point,
        // or for a missing primary record.
        if (!Character::FindFreeInteractionPoint(character, kind, &point, false, nullptr, false)) return true;
        if (InteractionRecord::IsValid(&point)) {
            Character::SetInteractionRecord(character, point, false);
            PushToPoint(character, point);
            *taskPushed = 1;
            return true;
        }
    }
    // For example, an idle character misses with kind 50 and sets retried; the next tick misses
    // with kind 52, sets the hold-off and ends the state.
    if (kind == kRetryPointKind) {
        character->pointHoldOffStamp = now + kHoldOff;
        return false;
    }
    *retried = 1;
    return true;
}

// Filed under its slot, so a character whose type lists slot 37 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule37>(37);
