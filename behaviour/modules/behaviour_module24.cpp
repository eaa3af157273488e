/*
 * Keeps a linked character busy around interaction points, with four states that hand over to one
 * another. The approach state is the hub: it walks to a free point, then passes to the at-point
 * state on arrival or to the requested state when an object is asked for, and both return to it
 * once their task stops. Update can break into any of them with the placement state, which moves
 * the character beside the carrier of the character it is bound to. The states share pointRecord,
 * the point being walked to, and requestedObjectId through the module.
 */
#include "behaviour/modules/behaviour_module24.h"

#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/request_value.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task4dbd.h"

namespace {

using Module = BehaviourModule24;

// False as well when there is no task, so callers treat a missing task like a finished one.
bool IsRunningOfType(const Character* c, const TaskTypeDescriptor* type) {
    const TaskNode* task = ModuleSteps::CurrentTask(c);
    return task != nullptr && TaskNode::IsOfType(task, type) && ModuleSteps::IsRunning(task);
}

// Gives up the held point by storing a freshly initialised record in its place.
void ReleasePoint(Character* c) {
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    Character::SetInteractionRecord(c, empty, false);
}

class ApproachStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        // CheckGroup measures the mates' patience from this moment, so each entry starts the wait
        // anew.
        entered = NowOf(Owner());
        TheModule()->GoToFreePoint(Owner());
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return true; }
    // The tests run in order of priority: a requested object, then a stopped walk, then a missing
    // point, then arrival, and last the group.
    bool Tick() override {
        Character* c = Owner();
        Module* module = TheModule();
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        const bool isMove = task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType());
        // The id is written straight into the module, where the requested state's Enter picks it
        // up.
        if (module->FindRequestedObject(c, &module->requestedObjectId)) {
            module->SwitchTo(&Module::kRequestedState);
            return true;
        }
        if (!isMove || !ModuleSteps::IsRunning(task)) {
            // Clearing the record makes GoToFreePoint search afresh instead of walking to the old
            // point again.
            InteractionRecord::Init(&module->pointRecord);
            // Both low status bits must be set: a status of 3 or 7 counts as arrived, while 1 or 2
            // starts a new walk.
            if (isMove && (TaskNode::GetStatus(task) & 3) == 3)
                module->SwitchTo(&Module::kAtPointState);
            else
                module->GoToFreePoint(c);
            return true;
        }
        if (!InteractionRecord::IsValid(&module->pointRecord)) {
            module->GoToFreePoint(c);
            return true;
        }
        Vec4 point;
        InteractionRecord::GetPosition(&module->pointRecord, &point);
        // Being close enough counts as arrival even while the move task is still running; leaving
        // the state then cancels that task.
        if (DistanceSquared3(point, ModuleSteps::WorldPosition(c)) <
            Module::kArrivalRadius * Module::kArrivalRadius) {
            module->SwitchTo(&Module::kAtPointState);
            return true;
        }
        CheckGroup(c, point);
        return true;
    }

    GameTime entered = 0;

private:
    // Mates of the group that stand farther than Dnear with the point behind them, for longer
    // than their patience, make the character give the point up.
    void CheckGroup(Character* c, const Vec4& point) {
        Module* module = TheModule();
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        bool giveUp = false;
        {
            // The lock covers just the member walk; the inner scope releases it before the point
            // is given up and the state is switched.
            const RwSharedHold hold(&registry->lock);
            CharacterGroup* group = nullptr;
            if (!CharacterGroupRegistry::FindGroupOf(registry, c, CharacterGroup::kPairKind, &group)) return;
            const GameTime elapsed = NowOf(c) - entered;
            CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
                if (member.memberType != Module::kMateRole) return false;
                const WorldEntity* other = member.character.Resolve();
                // The character is a member of its own group and must not count as a mate in its
                // own way.
                if (other == nullptr || other == c) return false;
                const Vec4 at = ModuleSteps::WorldPosition(other);
                const float p = Distance3(ModuleSteps::WorldPosition(c), at);
                const Vec4 forward = Transform::Forward(&other->transform);
                // Patience shrinks with distance, so a far mate triggers this sooner. The dot
                // product is negative when the point lies behind the mate: one at x = 0 facing +x
                // with the point at x = -3 gives -3.
                if (elapsed > SecondsToTime(Module::Patience(p)) && p > Module::kNear &&
                    Dot3(forward, point - at) < 0.0f)
                    giveUp = true;
                return false;  // every member is visited
            });
        }
        if (!giveUp) return;
        // With the held record emptied first, the point found next differs from it, so
        // GoToFreePoint can walk there without a second search.
        ReleasePoint(c);
        Character::FindFreeInteractionPoint(c, Module::kPointKind, &module->pointRecord, false, nullptr,
                                            false);
        module->SwitchTo(&Module::kApproachState);
    }
};

class RequestedStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Task4DBDParams params;
        Task4DBDParams::Init(&params);
        // The id is the one that the approach state's last tick accepted through
        // FindRequestedObject.
        params.objectId = static_cast<uint32_t>(TheModule()->requestedObjectId);
        params.limitA = Module::kUseFloat;
        params.flags = 0;
        ModuleSteps::PushTask(Owner(), Task4DBDParams::kTypeId, params);
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        // Success, failure and a push that did not take are handled alike: the character goes back
        // to approaching a point.
        if (!IsRunningOfType(Owner(), Task4DBD::StaticType())) TheModule()->SwitchTo(&Module::kApproachState);
        return true;
    }
};

class AtPointStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        // The target is the character's own position and the second vector its rotation, copied
        // component by component as a quaternion, so the task holds the spot and the facing it has
        // on entry.
        params.target = ModuleSteps::WorldPosition(c);
        const Quat& q = c->transform.rotation;
        params.secondVector = Vec4{q.x, q.y, q.z, q.w};
        params.requestByte = 1;
        params.options |= 0x10;
        params.requestValue = 0x4000;
        params.actionKind = 2;
        ModuleSteps::PushTask(c, TaskFC99Params::kTypeId, params);
    }
    void Exit() override {
        Character* c = Owner();
        ModuleSteps::CancelTask(c);
        Character::SetModeCode(c, 5, -1);
        // The next point is looked up on the way out, so the approach state starts with a
        // candidate. If that is the point still held, GoToFreePoint searches once more.
        Character::FindFreeInteractionPoint(c, Module::kPointKind, &TheModule()->pointRecord, false, nullptr,
                                            false);
    }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        if (!IsRunningOfType(Owner(), TaskFC99::StaticType())) TheModule()->SwitchTo(&Module::kApproachState);
        return true;
    }
};

class PlacementStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Exit() override {
        ModuleSteps::CancelTask(Owner());
        // Slot 1 is the one Tick fills through ActivateSlotOne, so the facing request must not
        // outlive the state.
        Character::ResetControllerSlot(Owner(), 1);
    }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        Character* c = Owner();
        Transform placement;
        // The placement is computed anew each tick, and the state ends as soon as the carrier or
        // either distance no longer fits.
        if (!Module::ComputePlacement(c, &placement)) {
            TheModule()->SwitchTo(&Module::kApproachState);
            return true;
        }
        // A running move keeps its destination; a changed placement is taken up only when the next
        // move is pushed.
        if (!IsRunningOfType(c, MoveToTask::StaticType())) {
            MoveToTaskParams move;
            MoveToTaskParams::Init(&move);
            move.settings.moveMode = 0;
            move.settings.intSettingA = 0;
            Transform goal;
            Character::ComputeMoveDestination(c, &goal, placement, 1);
            move.destination = LocationRef::At(goal.position);
            // The facing point lies ahead of the character along the placement's forward axis,
            // which is the carrier's, so the character ends up facing the way the carrier does.
            move.facingPoint =
                ModuleSteps::WorldPosition(c) + Transform::Forward(&placement) * Module::kFacingDistance;
            move.hasFacingPoint = 1;
            ModuleSteps::PushTask(c, MoveToTaskParams::kTypeId, move);
        }
        const Character* bound = Character::GetBoundCharacter(c);
        if (bound == nullptr) return true;
        ControllerRequest request;
        request.hasParams = 1;
        request.type = Module::kFaceController;
        Vec4 target;
        Character::GetTargetPoint(bound, &target, false, 0);
        // Copies the raw vector into the request's parameter bytes, which must have room for a
        // whole Vec4. It is renewed each tick, so the facing follows the bound character's target
        // point.
        std::memcpy(request.params, &target, sizeof target);
        ModuleSteps::ActivateSlotOne(c, request, Module::kControllerSeconds);
        return true;
    }
};

}  // namespace

const StateDescriptor BehaviourModule24::kApproachState =
    MakeStateDescriptor<ApproachStateObject>("BehaviourModule24::ApproachState");
const StateDescriptor BehaviourModule24::kRequestedState =
    MakeStateDescriptor<RequestedStateObject>("BehaviourModule24::RequestedState");
const StateDescriptor BehaviourModule24::kAtPointState =
    MakeStateDescriptor<AtPointStateObject>("BehaviourModule24::AtPointState");
// Named by the hash the placement tests compare.
const StateDescriptor BehaviourModule24::kPlacementState{&CreateStateInPlace<PlacementStateObject>,
                                                         "BehaviourModule24::PlacementState",
                                                         kPlacementStateHash, sizeof(PlacementStateObject)};

BehaviourModule24::BehaviourModule24() : BehaviourModule(kName) {
    InteractionRecord::Init(&pointRecord);
}

// A new state has to be added to this list, or the reported size may be too small for it.
size_t BehaviourModule24::GetLargestStateSize() const {
    return ModuleSteps::LargestState({kApproachState, kRequestedState, kAtPointState, kPlacementState});
}

void BehaviourModule24::SwitchTo(const StateDescriptor* state) {
    StateRunner::SwitchTo(&runner, state);
}

// Seconds to wait, falling in a straight line between kNear and kFar: at 1.5 times kNear it is
// kPatienceNear minus 1, at twice kNear minus 2. The line runs into kPatienceFar without a jump
// only if the constants agree, so change them together.
float BehaviourModule24::Patience(float distance) {
    if (distance <= kNear) return kPatienceNear;
    if (distance >= kFar) return kPatienceFar;
    return kPatienceNear - 2.0f * (distance - kNear) / kNear;
}

bool BehaviourModule24::HasLiveBoundLink(Character* character) {
    const CharacterVariantA* variant = CharacterVariantA::Cast(character);
    if (variant == nullptr || variant->linkedHandle == EntityHandle{}) return false;
    const WorldEntity* linked = variant->linkedHandle.Resolve();
    // A handle may resolve to an entity that now carries another id; such a link counts as gone.
    if (linked == nullptr || linked->GetHandle().id != variant->linkedHandle.id) return false;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    return record != nullptr && record->LinkTestA();
}

bool BehaviourModule24::CanActivate(Character* character, uint64_t* /*outValue*/) {
    if (!HasLiveBoundLink(character)) return false;
    // The record cannot be null here, since HasLiveBoundLink has just tested it. LinkTestB is
    // asked for at the start alone; Update goes on with the first test.
    return Character::GetPrimaryKnowledgeRecord(character)->LinkTestB();
}

bool BehaviourModule24::Update(Character* character) {
    if (stopRequested != 0 || !HasLiveBoundLink(character)) return false;
    Transform placement;
    // The hash test keeps a placement state already running from being entered again on each
    // update. The transform computed here is dropped, as the state works out its own.
    if (runner.GetCurrentNameHash() != kPlacementStateHash && ComputePlacement(character, &placement))
        SwitchTo(&kPlacementState);
    return IsIdle(this);
}

void BehaviourModule24::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // Starts the request that FindRequestedObject later reads as the active one; End releases it.
    Character::StartRequest(character, kRequestValue, 0);
    stopRequested = 0;
    // Forgets any point from an earlier run, so the approach state begins with a search.
    InteractionRecord::Init(&pointRecord);
    Character::SetModeCode(character, 5, -1);
    SwitchTo(&kApproachState);
}

void BehaviourModule24::End(Character* character) {
    ModuleSteps::CancelTask(character);
    Character::ReleaseActiveRequest(character);
}

uint64_t BehaviourModule24::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // The current state goes on until the next Update sees this and returns false.
    stopRequested = 1;
    return 0;
}

// Claims a point and pushes a walk to it, searching first if needed. It returns true without a
// walk when the search finds nothing, and false when the search leaves an invalid record.
bool BehaviourModule24::GoToFreePoint(Character* character) {
    // A switch still waiting counts before the running state, because the walk is meant for the
    // state about to begin.
    const StateDescriptor* target =
        runner.HasPendingSwitch() ? runner.GetPendingSwitch() : runner.GetCurrentDescriptor();
    const bool keeps = target != nullptr && target->nameHash == kKeepPointStateHash;
    const bool valid = InteractionRecord::IsValid(&pointRecord);
    // A valid point not yet held is used as it stands. One that is already held is replaced by a
    // new search, unless the target state is the one that keeps its point.
    if (!valid ||
        (!keeps && InteractionRecord::Equals(Character::GetInteractionRecord(character), &pointRecord))) {
        if (!Character::FindFreeInteractionPoint(character, kPointKind, &pointRecord, true, nullptr, false))
            return true;
    }
    if (!InteractionRecord::IsValid(&pointRecord)) return false;
    Character::SetInteractionRecord(character, pointRecord, false);
    MoveToTaskParams move;
    MoveToTaskParams::Init(&move);
    move.settings.moveMode = 0;
    move.settings.intSettingA = 0;
    Transform at;
    InteractionRecord::GetTransform(&pointRecord, &at);
    move.destination = LocationRef::At(at.position);
    move.controllerRequest = ControllerRequest{};
    move.controllerRequest.type = kMoveController;
    ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId, move);
    return true;
}

// Tells whether the active request names an object worth leaving the current point for. outId is
// written before the later tests, so its value means something only when the result is true.
bool BehaviourModule24::FindRequestedObject(Character* character, int32_t* outId) const {
    const CharacterComponentA* component =
        CharacterComponentTable::GetComponentA(character->GetComponentTable());
    if (component == nullptr || component->IsBusy()) return false;
    const PooledRecord* request = Character::GetActiveRequest(character);
    if (request == nullptr) return false;
    CopyBlockAndGetValue(request, outId);
    if (*outId == -1) return false;
    const EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(*outId));
    if (object == nullptr) return false;
    if (const CharacterVariantA* variant = CharacterVariantA::Cast(character)) {
        if (const WorldEntity* linked = variant->linkedHandle.Resolve()) {
            const float d = Character::NavDistanceTo(character, ModuleSteps::WorldPosition(linked), 0);
            // A negative distance is refused along with one that is too long. Characters of
            // another variant, or with a link that does not resolve, skip this test.
            if (d < 0.0f || d > kNavigationLimit) return false;
        }
    }
    InteractionRecord record;
    InteractionRecord::InitForObject(&record, object, kPointKind, kInteractionRadius);
    if (!InteractionRecord::IsValid(&record)) return false;
    const InteractionRecord* held = Character::GetInteractionRecord(character);
    // With no point held there is nothing to compare, so the object is accepted at once.
    if (!InteractionRecord::IsValid(held)) return true;
    Vec4 a;
    Vec4 b;
    InteractionRecord::GetPosition(held, &a);
    InteractionRecord::GetPosition(&record, &b);
    // An object whose point is nearly the held one is no reason to move; a distance of exactly
    // kMinSeparation is enough.
    return DistanceSquared3(a, b) >= kMinSeparation * kMinSeparation;
}

bool BehaviourModule24::ComputePlacement(Character* character, Transform* out) {
    *out = Transform{};
    // The output has already been reset, so each failing path leaves a default transform rather
    // than an old one.
    if (character == nullptr) return false;
    Character* bound = Character::GetBoundCharacter(character);
    if (bound == nullptr) return false;
    const Character::CarrierRecord* carrier = Character::GetCarrierRecord(bound);
    if (carrier == nullptr || (carrier->mode != 1 && carrier->mode != 2)) return false;
    const WorldEntity* vehicle = carrier->carrier.Resolve();
    if (vehicle == nullptr) return false;
    // Beside the carrier's point on the side its offset lies: the bound character near it and
    // this one not too far from it.
    const Vec4 reference = Transform::TransformPoint(&vehicle->transform, kCarrierOffset);
    const Vec4 forward = Transform::Forward(&vehicle->transform);
    // The sign follows the offset's z, with zero counting as positive: a z of -1 moves the point
    // kLateral back along the carrier's forward axis, a z of 0 or more moves it ahead.
    const float side = kCarrierOffset.z >= 0.0f ? 1.0f : -1.0f;
    const Vec4 point = reference + forward * (side * kLateral);
    // Both limits are squared distances and inclusive: a character exactly at its limit still gets
    // the placement.
    if (DistanceSquared3(ModuleSteps::WorldPosition(bound), point) > kLimitBoundSq) return false;
    if (DistanceSquared3(ModuleSteps::WorldPosition(character), point) > kLimitSelfSq) return false;
    out->position = point;
    out->rotation = vehicle->transform.rotation;
    return true;
}

// Filed under its slot, so a character whose type lists slot 24 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule24>(24);
