/*
 * Walks a carrier to the target point that its component gives and hands over the pending object
 * once that move has ended. Activate clears the stop flag and enters the move state, whose Enter
 * pushes the move and whose Step polls it. An ended move is marked in moveDone and the state is
 * entered again, so that Exit does the hand-over and Enter asks for the next move. A stop request
 * or the loss of the carried occupant makes the tick return false, and End drops what is still
 * pending.
 */
#include "behaviour/modules/behaviour_module47.h"

#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "components/character_component16.h"
#include "engine/actors/parameter_set.h"
#include "engine/bodies/entity_parts.h"
#include "engine/tasks/task_node.h"
#include "engine/world/location_ref.h"
#include "options/game_clock.h"
#include "tasks/move_to_task.h"

namespace {

using Module = BehaviourModule47;

// Game time counts 1/2^32 of a second, so 1.5 s gives 6442450944 ticks.
GameTime Ticks(float seconds) {
    return static_cast<GameTime>(static_cast<double>(seconds) * 4294967296.0);
}

// Without the component no task is pushed; Step then finds no component either and enters the
// state again on the next tick.
void PushHandOverMove(Character* character) {
    CharacterComponent16* component = Character::GetComponent16(character);
    if (component == nullptr) return;
    Vec4 point;
    Vec4 direction;
    CharacterComponent16::GetTargetPoint(component, &point);
    CharacterComponent16::GetTargetDirection(component, &direction);
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, Module::kMoveType);
    params.destination = LocationRef::FromPoint(point);
    params.settings.direction = direction;
    params.settings.hasDirection = 1;
    params.settings.engineKey = Module::kMoveKey;
    params.limitA = params.limitB = Module::kMoveLimit;
    // Puts the facing point ahead of the destination along the target direction, so the carrier
    // ends the walk looking that way: point (4, 0, 1) with direction (0, 0, 1) gives (4, 0, 3).
    params.facingPoint =
        Vec4{point.x + direction.x * Module::kLookDistance, point.y + direction.y * Module::kLookDistance,
             point.z + direction.z * Module::kLookDistance, 1.0f};
    params.hasFacingPoint = 1;
    ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId, params);
}

class MoveStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        // Cleared before the new move is pushed, or a mark from an earlier move would let Exit
        // hand over an object before the carrier arrived.
        moveDone = 0;
        startedAt = GetGameClock().now;
        PushHandOverMove(Owner());
    }
    bool Tick() override {
        goOn = Step();
        return goOn;
    }
    // Hands the object over just for a move that Step saw end. Leaving on a stop request or a lost
    // occupant finds moveDone at 0 and merely cancels the task.
    void Exit() override {
        Character* c = Owner();
        if (moveDone != 0) {
            if (CharacterComponent16* component = Character::GetComponent16(c))
                CharacterComponent16::HandOverObject(component, 0, 0, 0);
        }
        ModuleSteps::CancelTask(c);
    }
    bool IsIdle() const override { return goOn; }

    uint8_t moveDone = 0;

private:
    Module* Self() const { return static_cast<Module*>(owner); }
    Character* Owner() const { return Self()->owner; }
    // False ends the state's work; true keeps it going, also on the paths that enter the state
    // anew.
    bool Step() {
        Character* c = Owner();
        if (Self()->stopRequested != 0 || !Module::IsCarrying(c)) return false;
        const CharacterComponent16* component = Character::GetComponent16(c);
        if (component != nullptr && CharacterComponent16::HasPendingObject(component)) {
            if (GetGameClock().now - startedAt > Ticks(Module::kRestartSeconds))
                Module::EnterMoveState(Self());
            if (const TaskNode* task = Character::GetCurrentMoveToTask(c)) {
                if (!ModuleSteps::IsRunning(task)) {
                    // Set before the switch below, because the Exit of this state reads it to
                    // decide on the hand-over.
                    moveDone = 1;
                } else {
                    return true;
                }
            }
        }
        // Reached with nothing pending, with no current move-to task, or with a move that has just
        // ended. Entering the same state again pushes a move to the target point as the component
        // gives it now.
        Module::EnterMoveState(Self());
        return true;
    }
    GameTime startedAt = 0;
    bool goOn = true;
};

class WaitStateObject : public RunnerState {
public:
    bool Tick() override {
        Module* self = static_cast<Module*>(owner);
        goOn = self->stopRequested == 0 && Module::IsCarrying(self->owner);
        return goOn;
    }
    bool IsIdle() const override { return goOn; }

private:
    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule47::kMoveState =
    MakeStateDescriptor<MoveStateObject>("BehaviourModule47::MoveState");
const StateDescriptor BehaviourModule47::kWaitState =
    MakeStateDescriptor<WaitStateObject>("BehaviourModule47::WaitState");

// A further state class has to join this comparison, or the result is no longer the largest size.
size_t BehaviourModule47::GetLargestStateSize() const {
    return sizeof(MoveStateObject) > sizeof(WaitStateObject) ? sizeof(MoveStateObject)
                                                             : sizeof(WaitStateObject);
}

// The one rule behind activation, PermitsAction and both states. A character that is not a variant
// B gives false.
bool BehaviourModule47::IsCarrying(Character* character) {
    const CharacterVariantB* carrier = CharacterVariantB::CastAny(character);
    return carrier != nullptr && CharacterVariantB::IsCarryingTypeX(carrier);
}

bool BehaviourModule47::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return IsCarrying(character);
}

bool BehaviourModule47::PermitsAction() {
    return owner != nullptr && IsCarrying(owner);
}

bool BehaviourModule47::Update(Character* /*character*/) {
    return IsIdle(this);
}

void BehaviourModule47::Activate(Character* /*character*/, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // Cleared before the state is entered; a stop left from an earlier run would make the first
    // Step return false.
    stopRequested = 0;
    EnterMoveState(this);
}

void BehaviourModule47::End(Character* character) {
    Character::RequestFaceDefault(character, Ticks(kFaceSeconds));
    ModuleSteps::CancelTask(character);
    // Drops an object that was not handed over, so that a later activation does not find it still
    // pending.
    if (CharacterComponent16* component = Character::GetComponent16(character))
        CharacterComponent16::ClearPendingObject(component);
}

uint64_t BehaviourModule47::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Just leaves a mark: the current state reads it on its next tick and returns false there, and
    // its Exit does the cleaning up.
    stopRequested = 1;
    return 0;
}

bool BehaviourModule47::EnterMoveState(BehaviourModule47* module) {
    return StateRunner::SwitchTo(&module->runner, &kMoveState);
}

bool BehaviourModule47::EnterWaitState(BehaviourModule47* module) {
    return StateRunner::SwitchTo(&module->runner, &kWaitState);
}

// Starts from the entity's own transform and lets the placement parameter replace it. With
// position (2, 1, 5) and forward (0, 0.6, 0.8) the flattened direction is (0, 0, 1) and the result
// (2, 1, 6.5).
Vec4* BehaviourModule47::PointInFrontOf(Vec4* out, const WorldEntity* entity) {
    Transform place = entity->transform;
    const ParameterSet* set = Entity::GetPointParameterSet(entity);
    uint8_t index = ParameterSet::kNoIndex;
    Vec4 values[2];
    if (ParameterSet::TryGet(set, kPlacementParameter, &index) &&
        ParameterSet::GetVector(set, index, values)) {
        const Vec4& position = values[0];
        const Quat rotation{values[1].x, values[1].y, values[1].z, values[1].w};
        const bool identity =
            rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 1.0f;
        const bool zero = position.x == 0.0f && position.y == 0.0f && position.z == 0.0f;
        // A placement of exactly zero position and identity rotation counts as not set, and the
        // entity's own transform stays in use.
        if (!(zero && identity)) {
            place.position = position;
            place.rotation = rotation;
        }
    }
    Vec4 forward = Transform::Rotate(&place, kForwardAxis);
    forward.y = 0.0f;
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    // An entity that faces straight up or down has no horizontal direction. The division is
    // skipped, forward stays zero and the result is the place itself.
    if (length > 0.0f) forward = Vec4{forward.x / length, 0.0f, forward.z / length, 0.0f};
    *out = Vec4{place.position.x + forward.x * kFrontDistance, place.position.y,
                place.position.z + forward.z * kFrontDistance, 1.0f};
    return out;
}

// Filed under its slot, so a character whose type lists slot 47 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule47>(47);
