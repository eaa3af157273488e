// A ridden carrier: its motion object, fed by the rider's input, gives a desired velocity,
// heading and point; the carrier turns them into its steering request and a directional
// movement task, or a move to its stored target while the player rides it.

#include <cmath>
#include <cstring>

#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component16.h"
#include "engine/motion/movement_override.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/players/controller_link.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

// The move to the stored target aims at this offset of the target's transform.
constexpr Vec4 kTargetOffset{0.0f, 0.0f, 1.5f, 0.0f};
constexpr int32_t kSteeringSlot = 4;

bool IsAtRest(const CharacterVariantB* c) {
    const int32_t state = Locomotion::GetMoveState(c);
    return state == Locomotion::kIdle || state == Locomotion::kStopped;
}

// The default argument is evaluated where RequestStop is called, so Locomotion::Stop receives the
// caller's source location and not this helper's.
void RequestStop(CharacterVariantB* c, float blend,
                 std::source_location loc = std::source_location::current()) {
    Locomotion::Stop(c, blend, loc);
    ++c->stopRequests;
}

// v turned about the up axis by the angle.
Vec4 TurnAboutUp(const Vec4& v, float angle) {
    // A positive angle turns +Z towards +X: (0, 0, 1) turned by 90 degrees gives (1, 0, 0). The
    // height is kept and w is cleared.
    const float s = std::sin(angle);
    const float k = std::cos(angle);
    return Vec4{v.x * k + v.z * s, v.y, -v.x * s + v.z * k, 0.0f};
}

// The forward with its height removed, at unit length. When the carrier points almost straight up
// or down the flat part is too short to normalise, so world +Z stands in and no division by a tiny
// length happens.
Vec4 HorizontalForward(const CharacterVariantB* c) {
    const Vec4 forward = Transform::Rotate(&c->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    const Vec4 flat{forward.x, 0.0f, forward.z, 0.0f};
    const float length = Length3(flat);
    return length > CharacterVariantB::kHeadingThreshold ? flat * (1.0f / length)
                                                         : Vec4{0.0f, 0.0f, 1.0f, 0.0f};
}

// The heading the carrier steers along: the desired one, or the forward turned by a fixed angle
// when the motion object asks for a turn or the desired heading lies too far off the forward.
Vec4 SteeringHeading(const CharacterVariantB* c, const CarrierMotionObject* motion) {
    const Vec4 h = motion->heading;
    // With practically no desired heading the carrier keeps steering straight ahead. The threshold
    // is compared with a squared length here.
    if (Dot3(h, h) <= CharacterVariantB::kHeadingThreshold) return HorizontalForward(c);
    const Vec4 f = Transform::Rotate(&c->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    // A requested turn wins over the desired heading, whose direction is not looked at in this
    // case.
    if ((motion->steerFlags & CarrierMotionObject::kTurnBits) != 0)
        return TurnAboutUp(f, (motion->steerFlags & CarrierMotionObject::kTurnSecondSide) != 0
                                  ? CharacterVariantB::kTurnAngleB
                                  : CharacterVariantB::kTurnAngleA);
    // The heading need not have unit length, so the dot product is divided by both lengths:
    // heading (0, 0, 2) against forward (0, 0, 1) gives 2 / 2 = 1, straight ahead. A zero length
    // counts as straight ahead too.
    const float lengths = Length3(h) * Length3(f);
    const float cosine = lengths > 0.0f ? Dot3(h, f) / lengths : 1.0f;
    if (cosine >= std::cos(CharacterVariantB::kTurnAngleB)) return h;
    // Too far off the forward, only the side of the heading matters. A positive dot with the right
    // axis selects angle B; zero, as for a heading directly behind, selects angle A.
    const Vec4 right = Transform::Rotate(&c->transform, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    return TurnAboutUp(
        f, Dot3(h, right) > 0.0f ? CharacterVariantB::kTurnAngleB : CharacterVariantB::kTurnAngleA);
}

// A stuck report reaches the front riders once, as it starts.
void ReportStuck(CharacterVariantB* c, bool stuck) {
    // The latch still holds the previous step's answer here, so this block runs only on the change
    // from free to stuck.
    if (stuck && (c->carrierFlags & CharacterVariantB::kBrakeLatchFlag) == 0) {
        if (ControllerLink* link = ControllerLinks::Get(CharacterVariantB::GetOccupantOfTypeX(c, 0)))
            ControllerLink::Tell(link, CharacterVariantB::kStuckEvent);
        const Character* rider = CharacterVariantB::GetOccupantCharacter(c, 0);
        auto* ride = rider != nullptr && rider->componentTable != nullptr
                         ? dynamic_cast<CharacterComponent15*>(
                               ComponentTable::Get(rider->componentTable, CharacterComponent15::kSlot))
                         : nullptr;
        if (ride != nullptr) ride->TellCarrierEvent(CharacterVariantB::kStuckEvent);
    }
    // Written after the test above, on each call. For the steps stuck, stuck, free, stuck the
    // riders are told twice, at the first and at the fourth.
    c->carrierFlags = stuck ? c->carrierFlags | CharacterVariantB::kBrakeLatchFlag
                            : c->carrierFlags & ~CharacterVariantB::kBrakeLatchFlag;
}

// The engine's movement mode for a gait level: levels 0 to 2 move in their own mode, any other
// level does not move (3); the value is the level's speed.
void MovementModeFor(const CharacterVariantB* c, int32_t* mode, int32_t* value) {
    *mode = c->gaitLevel >= 0 && c->gaitLevel <= 2 ? c->gaitLevel : 3;
    *value = *mode < 3 ? c->gaitLevel : 0;
}

// A carrier without a component table or without this component counts as not engaged.
// RiddenControlStep leaves a running directional task and the final stop alone while this is true.
bool ComponentEngaged(const CharacterVariantB* c) {
    const auto* component = c->componentTable != nullptr
                                ? dynamic_cast<const CharacterComponent16*>(
                                      ComponentTable::Get(c->componentTable, CharacterComponent16::kSlot))
                                : nullptr;
    return component != nullptr && (component->startedThisFrame != 0 || component->pointHeld != 0);
}

Task78BB* RunningDirectionalTask(const CharacterVariantB* c) {
    TaskNode* node =
        c->taskController != nullptr ? TaskControllerBase::GetCurrentState(c->taskController) : nullptr;
    // The type test has to come before the static_cast, since the current task can be of another
    // type; such a task gives null, just as no task does.
    return node != nullptr && TaskNode::IsOfType(node, Task78BB::StaticType()) ? static_cast<Task78BB*>(node)
                                                                               : nullptr;
}

// The point travels as raw bytes in the request's parameter block, so whoever reads this request
// type must copy out a Vec4 again. The assertion stops the build if the block becomes too small
// for it.
ControllerRequest SteeringRequest(const Vec4& point) {
    ControllerRequest request;
    request.hasParams = 1;
    request.type = CharacterVariantB::kSteeringRequest;
    static_assert(sizeof(Vec4) <= kControllerParamsSize, "the steering point fits the params");
    std::memcpy(request.params, &point, sizeof point);
    return request;
}

}  // namespace

bool CharacterVariantB::IsPlayerRidingActive(const CharacterVariantB* carrier) {
    const WorldEntity* player = GetPlayerCharacter();
    return player != nullptr && ControllerLink::IsRidingActive(ControllerLinks::Get(player), carrier);
}

bool CharacterVariantB::IsPlayerSteeringTarget(const CharacterVariantB* carrier) {
    const ControllerLink* link = ControllerLinks::Get(GetPlayerCharacter());
    if (link == nullptr || link->kind != kSteeringKind) return false;
    const WorldEntity* steered = link->steering.Resolve();
    // The match is by script id and not by address, so another entity with the same id would count
    // as this carrier.
    return steered != nullptr && steered->scriptId == carrier->scriptId;
}

// One control step. Being the player's steering target ends it early with cleared steering;
// otherwise the steering request goes out first, and then one of three things moves the carrier:
// the stored target, the directional task already running, or a new one. If none applies, the
// carrier is stopped.
void CharacterVariantB::RiddenControlStep(CharacterVariantB* carrier, uint64_t moduleId) {
    (void)moduleId;
    CharacterVariantB* c = carrier;
    GetMessageCounts().controlSteps.fetch_add(1, std::memory_order_relaxed);
    // The gate is called ahead of the early returns, so it runs on each step, even on those that
    // do not use its answer.
    const bool gate = c->ControlGate();
    const bool engaged = ComponentEngaged(c);
    if (IsPlayerSteeringTarget(c)) {
        c->steeringWords[0] = c->steeringWords[1] = 0;
        c->steeringOutput = Vec4{};
        ClearSteeringLists(c);
        if (IsPlayerSteeringTarget(c) && !IsAtRest(c)) RequestStop(c, kStopBlend);
        return;
    }
    CarrierMotionObject* motion = c->motionObject;
    if (motion == nullptr) return;
    int32_t mode = 3, value = 0;
    MovementModeFor(c, &mode, &value);
    Vec4 v = motion->desiredVelocity;
    const bool stuck = CarrierMotionObject::IsStuck(motion);
    ReportStuck(c, stuck);
    // Only the velocity is dropped. The heading is still worked out below, so a stuck or held
    // carrier goes on steering, and keepMoving can still ask for movement.
    if (stuck || CarrierMotionObject::IsHeld(motion) || c->steerHold != 0) v = Vec4{};
    Task78BB* task = RunningDirectionalTask(c);
    const Vec4 heading = SteeringHeading(c, motion);
    Vec4 origin = c->transform.position;
    // The origin starts as the carrier's position, which stands if the call leaves it unwritten.
    c->GetAimCentre(&origin);
    c->steeringPoint = origin + heading * kLookAhead;
    // Built whether or not the slot can be used, because the directional task further down takes
    // the same request.
    const ControllerRequest request = SteeringRequest(c->steeringPoint);
    if (c->controllerSlots != nullptr && c->CanUseControllerSlot(kSteeringSlot, request)) {
        ControllerSlots::ActivateInBothBanks(c->controllerSlots, kSteeringSlot, request, kSteerDuration);
        ++c->steeringRequests;
    }
    // This comes after the steering request, so a carrier on its way to the stored target is
    // steered as well, but its directional task is not updated here.
    if (IsPlayerRidingActive(c)) {
        MoveToTarget(c);
        return;
    }
    const Vec4 desired = motion->point;
    const bool wants = Dot3(v, v) > kMotionThreshold || motion->keepMoving != 0;
    // A task whose status has bit 0x02 set is not updated; control then falls through and may push
    // a new one.
    if (task != nullptr && (TaskNode::GetStatus(task) & 0x02) == 0) {
        if (gate || engaged) return;
        // Mode 3 is not handed to the task. Gait level 2 sets mode 2 and value 2, while gait level
        // -1 leaves the task's mode as it was and sets value 0.
        if (mode < 3) task->SetMoveMode(mode);
        task->SetIntSettingA(value);
        if (wants)
            task->SetTargetPosition(desired);
        else if (!IsAtRest(c))
            RequestStop(c, kStopBlend);
        task->ApplyControllerRequest(request);
        return;
    }
    // A new task needs both a wish to move and a gait that moves. In mode 3 control goes on to the
    // stop below, even when movement is wanted.
    if (wants && mode != 3) {
        if (c->taskController == nullptr) return;
        Task78BBParams params;
        Task78BBParams::Init(&params, 0);
        params.targetPosition = desired;
        params.controllerRequest = request;
        params.settings.moveMode = mode;
        params.settings.intSettingA = value;
        params.hasFacingPoint = 0;
        TaskControllerBase::Push(c->taskController, 2, Task78BBParams::kTypeId, &params, sizeof params);
        return;
    }
    if (!IsAlternateLocomotion(c) && !gate && !engaged) {
        // The current task is cancelled before the stop is requested, whatever its type.
        if (c->taskController != nullptr) TaskControllerBase::CancelCurrent(c->taskController);
        RequestStop(c, kStopBlend);
    }
}

// Sends the carrier to its stored target with a move task, pushed once and then left to run.
// Without a stored target the carrier is asked to stop.
void CharacterVariantB::MoveToTarget(CharacterVariantB* carrier) {
    CharacterVariantB* c = carrier;
    if (c->moveTargetSet == 0) {
        RequestStop(c, kStopBlend);
        return;
    }
    Transform offset = c->moveTargetOffset;
    // The offset is turned with the target's transform before it is added. With no rotation and
    // position (10, 0, 5) the point is (10, 0, 6.5).
    const Vec4 point = offset.position + Transform::Rotate(&offset, kTargetOffset);
    TaskNode* current =
        c->taskController != nullptr ? TaskControllerBase::GetCurrentState(c->taskController) : nullptr;
    // A move that is already running is not pushed again, which would restart it on each step. The
    // flag set here is cleared by the frame update once the player is far away or there is none.
    if (current != nullptr && TaskNode::IsOfType(current, MoveToTask::StaticType())) {
        c->carrierFlags |= kSuspendedFlag;
        return;
    }
    if (c->taskController == nullptr) return;
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, 0);
    params.destination = Character::ResolveLocation(c, c->moveTargetPoint);
    params.arrivalRadius = kArrivalRadius;
    params.startPoint = point;
    // The four options the move to the target asks for.
    params.hasStartPoint = 1;
    params.useArrivalRadius = 1;
    params.waitWhenBlocked = 1;
    params.setHint20 = 1;
    // The parameters are complete before the running task is cancelled, so the cancel and the push
    // follow each other directly.
    TaskControllerBase::CancelCurrent(c->taskController);
    TaskControllerBase::Push(c->taskController, 2, MoveToTaskParams::kTypeId, &params, sizeof params);
}

// Tells whether the carrier can go one step in a direction, by a straight navigation query. The
// step is the direction times the first tuning value: direction (0, 0, 1) with a tuning of 2 tests
// a move of (0, 0, 2). A start that resolves to no valid location counts as blocked.
bool CharacterVariantB::IsStepClear(CharacterVariantB* carrier, const Vec4& from, const Vec4& direction) {
    // Cleared ahead of all the returns, so no earlier result outlives this call.
    carrier->gateResult = 0;
    // With an occupant in slot 0 and movement overridden, the step is allowed without a query.
    if (GetOccupantOfTypeX(carrier, 0) != nullptr && IsMovementOverridden()) return true;
    const LocationRef start = Character::ResolveLocation(carrier, from);
    if (!LocationRef::IsValid(start)) return false;
    const Vec4 move = direction * carrier->movementTuning[0];
    return RunStraightQuery(start, move, carrier->GetProbeCollisionMask(), nullptr) ==
           NavRayQueries::kReached;
}

uint8_t CharacterVariantB::QueryAheadPoint(CharacterVariantB* carrier, float distance, float radius,
                                           bool requireReady, bool skipFront) {
    auto* component = carrier->componentTable != nullptr
                          ? dynamic_cast<CharacterComponent16*>(
                                ComponentTable::Get(carrier->componentTable, CharacterComponent16::kSlot))
                          : nullptr;
    if (component == nullptr) return 0;
    // The forward is flat, so the point keeps the carrier's height: from (4, 1, 0), facing +Z, a
    // distance of 3 gives (4, 1, 3).
    const Vec4 point = carrier->transform.position + HorizontalForward(carrier) * distance;
    return CharacterComponent16::FindEdgeToward(component, point, true, radius, requireReady, skipFront, true)
               ? 1
               : 0;
}

// Adds one refusal to the character's own answer: for the linked kind, while the global record is
// flagged, the player's linked entity is turned down. All other questions go to the base class.
bool CharacterVariantB::QueryEntityKind(const WorldEntity* entity, int32_t kind) const {
    if (kind == kLinkedEntityKind && entity != nullptr && GlobalLinkedRecord::IsEntityFlagged()) {
        const Character* player = Character::Cast(GetPlayerCharacter());
        if (player != nullptr && player->GetLinkedEntity() == entity) return false;
    }
    return Character::QueryEntityKind(entity, kind);
}
