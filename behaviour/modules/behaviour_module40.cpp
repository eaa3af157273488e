/*
 * Moves a character out of the way of the entity that hosts the player character. IsInPathOfHost
 * is the shared test: CanActivate uses it to start, and EvadeTick uses it to decide whether to go
 * on. The single state picks a free interaction point, pushes a move to it and picks another if
 * the move ends while the character is still in the path. kMoving tells the tick whether a move
 * was already started. Update stops on a switch request, when the host is gone or when the state's
 * last tick returned false.
 */
#include "behaviour/modules/behaviour_module40.h"

#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/shared_settings.h"
#include "engine/interaction/interaction.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

// The cone angle is a full angle in degrees; the test needs half of it in radians.
constexpr float kHalfAngleFactor = 0.5f;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// Squared lengths below this count as zero; normalising needs a square above the epsilon.
constexpr float kLengthThreshold = 1.0e-8f;
constexpr float kNormaliseEpsilon = 1.0e-12f;

struct LengthAndDirection {
    float length;
    Vec4 direction;
};

// A vector shorter than 0.0001 gets length 0 and a zero direction. This avoids dividing by zero,
// and the dot product of such a direction with another is 0.
LengthAndDirection Measure(const Vec4& v) {
    const float square = Dot3(v, v);
    const float length = square < kLengthThreshold ? 0.0f : std::sqrt(square);
    if (square <= kNormaliseEpsilon || length == 0.0f) return {length, Vec4{}};
    return {length, Vec4{v.x / length, v.y / length, v.z / length, 0.0f}};
}

Character* OwnerOf(const BehaviourModule40* module) {
    return module->owner;
}

// Null when there is no player character or it has no linked host; callers then treat the path as
// clear or stop.
WorldEntity* HostOfDistinguished() {
    const Character* player = CastToCharacter(GetPlayerCharacter());
    return player != nullptr ? LinkedHostEntityOf(player) : nullptr;
}

class EvadeStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        // Makes the first tick choose a point even if an earlier run ended in the middle of a
        // move.
        Module()->moduleFlags &= static_cast<uint8_t>(~BehaviourModule40::kMoving);
    }
    bool Tick() override {
        goOn = BehaviourModule40::EvadeTick(Module());
        return goOn;
    }
    void Exit() override {
        Character* character = OwnerOf(Module());
        // Cancelling here stops a move that is still under way when the character has left the
        // path.
        if (TaskController* controller = TaskControllerOf(character))  // null for a null character
            TaskControllerBase::CancelCurrent(controller);
    }
    bool IsIdle() const override { return goOn; }

private:
    BehaviourModule40* Module() const { return static_cast<BehaviourModule40*>(owner); }
    bool goOn = true;
};

// A missing controller or task counts as finished, so the tick is free to choose a new point.
bool HasFinished(const Character* character) {
    TaskController* controller = TaskControllerOf(character);
    const TaskNode* task = controller != nullptr ? TaskControllerBase::GetCurrentState(controller) : nullptr;
    return task == nullptr || TaskNode::HasEnded(task);
}

bool PushMoveToPoint(Character* character, const InteractionRecord& point) {
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, MoveToTaskParams::kTypeId);
    EngineObject* object = InteractionRecord::GetObject(&point);
    params.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
    Transform destination;
    InteractionRecord::GetTransform(&point, &destination);
    params.destination = LocationRef::At(destination.position);
    params.settings.moveMode = 2;
    params.settings.intSettingA = 0;
    params.settings.engineKey = BehaviourModule40::kTargetKey;
    params.limitA = BehaviourModule40::kMoveSpeed;
    params.limitB = BehaviourModule40::kMoveSpeed;
    params.controllerRequest.hasParams = 0;
    params.controllerRequest.type = BehaviourModule40::kControllerType;
    TaskController* controller = TaskControllerOf(character);
    return controller != nullptr &&
           TaskControllerBase::Push(controller, 2, MoveToTaskParams::kTypeId, &params, sizeof(params));
}

}  // namespace

const StateDescriptor BehaviourModule40::kEvadeState =
    MakeStateDescriptor<EvadeStateObject>("evade host path");

size_t BehaviourModule40::GetLargestStateSize() const {
    return sizeof(EvadeStateObject);
}

// True when the character is inside a cone along the host's motion and closer than a reach that
// grows with the host's speed. A missing owner or host gives false.
bool BehaviourModule40::IsInPathOfHost(const BehaviourModule40* module) {
    const Character* character = OwnerOf(module);
    const WorldEntity* host = HostOfDistinguished();
    if (character == nullptr || host == nullptr) return false;
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    // Comparing cosines avoids an arccosine. A full angle of 60 degrees gives cos 30 = 0.866, and
    // a direction passes when its dot product is at least that.
    const float cosine = std::cos(settings->evadeConeAngle * kHalfAngleFactor * kDegreesToRadians);

    Transform world;
    Transform::GetWorld(&EntityOf(character)->transform, &world);
    const Vec4 o = world.position;
    Transform::GetWorld(&host->transform, &world);
    const Vec4 q = world.position;
    // One-sided: a character too far above the host is out of the path, while one below it passes
    // this test at any depth.
    if (o.y - q.y > settings->evadeHeightLimit) return false;

    Vec4 motion;
    host->GetMotion(&motion);
    // The motion is flattened but the offset below keeps its height, so a difference in height
    // lowers the dot product and narrows the cone.
    motion.y = 0.0f;
    motion.w = 0.0f;
    const LengthAndDirection velocity = Measure(motion);
    const LengthAndDirection offset = Measure(Vec4{o.x - q.x, o.y - q.y, o.z - q.z, 0.0f});
    // A host at rest has a zero direction and a dot product of 0, so with a cone narrower than 180
    // degrees nobody is in its path.
    if (cosine > Dot3(offset.direction, velocity.direction)) return false;
    // With a minimum of 3 and a look-ahead of 2, a speed of 5 gives a reach of 10, while a speed
    // of 1 gives 2 and the minimum of 3 applies.
    const float reach = std::fmax(settings->evadeMinDistance, settings->evadeLookAhead * velocity.length);
    return offset.length < reach;
}

bool BehaviourModule40::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (IsCharacterInBlockingState(character) || IsModuleZeroActiveFor(character)) return false;
    return IsInPathOfHost(this);
}

bool BehaviourModule40::Update(Character* /*character*/) {
    if ((moduleFlags & kStopRequested) != 0 || HostOfDistinguished() == nullptr) return false;
    // The path is not tested here; EvadeTick does that, and its answer arrives through the state.
    return IsIdle(this);
}

void BehaviourModule40::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // Cleared before the state starts, or the first Update would end the module on an old request.
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    ResetControllerSlotOf(character, kControllerSlot);
    SetModeCodeOf(character, 2, -1);
    SwitchToEvade(this);
}

uint64_t BehaviourModule40::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    moduleFlags |= kStopRequested;
    return 0;
}

void BehaviourModule40::SwitchToEvade(BehaviourModule40* module) {
    StateRunner::SwitchTo(&module->runner, &kEvadeState);
}

// While a move runs, the answer is simply whether the character is still in the path. Once it has
// ended, a character out of the path is done and one still in it goes on to choose another point.
bool BehaviourModule40::EvadeTick(BehaviourModule40* module) {
    Character* character = OwnerOf(module);
    if (character == nullptr) return false;
    const bool finished = HasFinished(character);
    const bool inPath = IsInPathOfHost(module);
    if ((module->moduleFlags & kMoving) != 0) {
        if (!finished) return inPath;
        if (!inPath) return false;
    }
    if (HostOfDistinguished() == nullptr) return false;

    InteractionRecord point;
    InteractionRecord::Init(&point);
    // No free point is not a failure: the state goes on and the next tick searches again. A point
    // that was found but is not valid ends it.
    if (!FindFreeInteractionPointOf(character, kPointKind, &point, true, nullptr, false)) return true;
    if (!InteractionRecord::IsValid(&point)) return false;
    SetInteractionRecordOf(character, point, 0);
    PushMoveToPoint(character, point);
    // Sends later ticks into the branch above, so no second point is chosen while this move runs.
    module->moduleFlags |= kMoving;
    return true;
}

// Filed under its slot, so a character whose type lists slot 40 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule40>(40);
