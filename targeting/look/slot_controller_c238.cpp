/*
 * Moves a point toward a chosen target with a spring and reports it as the controller's output.
 * Attach seeds target and output from the owner and switches the runner to the drift state. Each
 * state tick measures the gap between output and target, picks a new target once the output has
 * stayed close for the hold span, and then steps the output. Timing and rate belong to the state,
 * while target, output and velocity live in the controller, so GetOutput needs nothing from the
 * state.
 */
#include "targeting/look/slot_controller_c238.h"
#include "options/spring_damper.h"

#include <cmath>

#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/world/entity_now.h"
#include "entities/base/class_registry.h"
#include "tasks/character_reads.h"

namespace {

constexpr StateDescriptor kDriftState = MakeStateDescriptor<DriftState>("Drift");
// The runner is set up with kStateBlockSize bytes for its state, so new fields that push
// DriftState past 64 bytes stop the build here.
static_assert(sizeof(DriftState) <= SlotControllerC238::kStateBlockSize);

// The output counts as arrived within this distance of the target.
constexpr float kArrivalDistance = 0.1f;
// Without a behaviour target, the point this far ahead of the owner at eye height.
constexpr float kAheadDistance = 3.0f;
constexpr float kEyeHeight = 1.6f;

GameTime OwnerNow(const SlotControllerC238* controller) {
    return NowOf(controller->owner.Resolve());
}

const bool kRegistered =
    RegisterClass<SlotControllerC238>(SlotControllerC238::kTypeHash, 0, sizeof(SlotControllerC238),
                                      CreateSlotController<SlotControllerC238>, "SlotControllerC238");

}  // namespace

ClassDescriptor SlotControllerC238::descriptor{};

SlotControllerC238::SlotControllerC238(const void* /*params*/) {
    SlotController::Construct(this, kTypeHash);
    Reset(this);
    StateRunner::Init(&runner, this, kStateBlockSize, 0);
    // The controller's update steps the state; the scheduler's pass leaves it alone.
    StateRunner::SetOwnerTicks(&runner, true);
}

void SlotControllerC238::Attach(const EntityHandle& handle) {
    owner = handle;
    if (const WorldEntity* entity = owner.ResolveAndTouch()) {
        target.position = entity->transform.position;
        target.rotation = entity->transform.rotation;
    }
    output = target;
    // Comes after the seeding, because ChooseTarget falls back to target.position when the owner
    // is not a character.
    StateRunner::SwitchTo(&runner, &kDriftState);
}

void SlotControllerC238::GetOutput(ControllerOutput* out) {
    *out = ControllerOutput{};
    out->point0 = output.position;
    out->point1 = output.position;
    out->kind = kOutputValid;
}

void DriftState::Enter(const void* /*argument*/) {
    pathPosition = -1.0f;
    rate = 0.0f;
    arrivedAt = OwnerNow(Controller());
    holdSpan = 0;
    firstFrame = 1;
    PickNextTarget(this);
    Controller()->velocity = Vec4{};
}

bool DriftState::Tick() {
    SlotControllerC238* controller = Controller();
    const GameTime now = OwnerNow(controller);
    const float distance =
        std::sqrt(DistanceSquared3(controller->output.position, controller->target.position));
    // Every tick spent outside the radius moves arrivedAt up to now, so the hold counts from the
    // last such tick, and drifting out again restarts it. With a holdSpan of 0 the first tick
    // inside picks again.
    if (distance >= kArrivalDistance) {
        arrivedAt = now;
    } else if (now - arrivedAt >= holdSpan) {
        PickNextTarget(this);
    }
    const WorldEntity* owner = controller->owner.Resolve();
    const Quat rotation = owner != nullptr ? owner->transform.rotation : controller->target.rotation;
    controller->target.rotation = rotation;
    // Rotation is copied straight from the owner; only the position is smoothed.
    controller->output.rotation = rotation;
    if (firstFrame != 0) {
        firstFrame = 0;
        // The first tick snaps to the target, so the point does not glide in from where Attach put
        // it.
        controller->output.position = controller->target.position;
        return true;
    }
    const float dt = GetFrameDeltaTime();
    const Vec4 change = controller->output.position - controller->target.position;
    controller->output.position =
        CubicSpringStep(&controller->velocity, change, controller->target.position, rate, dt);
    return true;
}

Vec4 DriftState::ChooseTarget(DriftState* state) {
    const SlotControllerC238* controller = state->Controller();
    const Character* character = CastToCharacter(controller->owner.ResolveAndTouch());
    if (character == nullptr) return controller->target.position;
    const BehaviourStateRecord* record = BehaviourStateOf(character);
    if (record != nullptr && record->targetObject != nullptr) return record->targetObject->transform.position;
    if (record != nullptr && record->targetPoint.w > 0.0f) {
        // Uniform in the disc of that radius around the point, on the ground plane.
        const float angle = RandomFloat01() * 6.2831853f;
        const Vec4& centre = record->targetPoint;
        // The square root evens out the area: with w at 4, a draw of 0.25 gives radius 2, so a
        // quarter of the draws fall in the inner quarter of the disc. Without it points would
        // crowd the centre.
        const float radius = centre.w * std::sqrt(RandomFloat01());
        return Vec4{centre.x + radius * std::cos(angle), centre.y, centre.z + radius * std::sin(angle), 1.0f};
    }
    const Transform& frame = EntityOf(character)->transform;
    const Vec4 ahead = Transform::Rotate(&frame, Vec4{0.0f, 0.0f, kAheadDistance, 0.0f});
    // The y of the rotated offset is dropped, so an owner that pitches does not raise or lower the
    // point.
    return Vec4{frame.position.x + ahead.x, frame.position.y + kEyeHeight, frame.position.z + ahead.z, 1.0f};
}
