/*
 * Flies one target entity along a ballistic path that the driver integrates itself. Start turns a
 * body part's velocity into a bounded launch and draws the spin; FlightStep, called from the
 * component's tick, then advances that state and writes it to the target's transform. Position is
 * the driver's own copy, so whatever else moves the target between ticks is overwritten by the
 * next one.
 */
#include "entities/types/fling_driver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/spatial/part_motion_queries.h"
#include "engine/world/messages.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"

ClassDescriptor FlingDriver::descriptor{};

namespace {

const bool kRegistered = RegisterClass<FlingDriver>(FlingDriver::kTypeHash, kRegisteredObjectType, 0x10000,
                                                    ClassFactoryOf<FlingDriver>);

const Vec4 kAxis{0.0f, 1.0f, 0.0f, 0.0f};      // A, and the up axis of the flight's facing
const Vec4 kFallback{0.0f, 0.0f, 1.0f, 0.0f};  // the side axis of an upright target
const Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
struct FlingStaticRecord {
    float maxSpeed;
    float gravity;
};
FlingStaticRecord g_staticRecord{FlingDriver::kMaxSpeed, FlingDriver::kGravity};

Vec4 Rotated(const Quat& q, const Vec4& v) {
    const Transform frame{Vec4{}, q};
    return Transform::Rotate(&frame, v);
}

// The vertical minimum of the launch for an up axis whose vertical component is y.
float VerticalMinimum(float y) {
    // The pieces join without a jump: 3 at y = 0.3, rising to 6 at y = 1. For y = 0.65 the result
    // is 3 + 0.35 / 0.7 * 3 = 4.5.
    if (y <= FlingDriver::kLowerUprightness) return FlingDriver::kUpPush;
    if (y >= 1.0f) return FlingDriver::kUprightMinimum;
    return FlingDriver::kUpPush + (y - FlingDriver::kLowerUprightness) / FlingDriver::kUprightnessSpan *
                                      FlingDriver::kUprightnessGain;
}

}  // namespace

FlingDriver::FlingDriver() {
    typeRecord = ClassRecord<FlingDriver>();
}

FlingDriver* FlingDriver::Cast(WorldEntity* entity) {
    return CheckedCast<FlingDriver>(entity);
}

void FlingDriver::Start(WorldEntity* thrown, const BodyPart* part, float blend) {
    target = EntityHandle::FromEntity(thrown);
    // With a null target the handle stays empty, and the first FlightStep asks for the driver's
    // removal.
    const Transform frame = thrown != nullptr ? thrown->transform : Transform{};
    position = frame.position;

    Vec4 v = BodyPartQueries::GetVelocityAt(part, position);
    const float speed = Length3(v);
    if (speed > kMaxSpeed) v = v * (kMaxSpeed / speed);

    const Vec4 up = Rotated(frame.rotation, kAxis);
    // The double cross product leaves the part of the vertical that is perpendicular to up. It
    // vanishes when the target stands upright or upside down, hence the fallback before the
    // division.
    Vec4 side = Cross3(up, Cross3(kAxis, up));
    const float sideSquared = Dot3(side, side);
    side = sideSquared <= kTiny ? Rotated(frame.rotation, kFallback) : side * (1.0f / std::sqrt(sideSquared));
    const float r2 = RandomFloat01();
    const float r1 = RandomFloat01();
    v = v + side * (r1 * kSidePushScale + kSidePushBase) + up * (r2 * kUpPush + kUpPush);

    // The pushes can lift the speed over the limit again, so the horizontal part is capped a
    // second time; the vertical part is not capped here.
    const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
    if (horizontal > kMaxSpeed) {
        v.x *= kMaxSpeed / horizontal;
        v.z *= kMaxSpeed / horizontal;
    }
    v.y = std::max(v.y, VerticalMinimum(up.y));
    velocity = Vec4{v.x, v.y, v.z, 0.0f};
    blendTime = blend;
    spinAngles = Vec4{};
    RandomFloat01();  // the first of the spin's three draws has no effect
    const float rPrime = RandomFloat01();
    const float r = RandomFloat01();
    // x lies between 1 and 3, y between -2 and 2, and z is fixed at 2. The flight reads only these
    // three.
    spinRates = Vec4{r * kSidePushScale + 1.0f, rPrime * kSpinScale - kSpinOffset, kSpinOffset,
                     rPrime * kSpinScale - kSpinOffset};
}

void FlingDriver::FlightStep() {
    WorldEntity* thrown = target.ResolveAndTouch();
    if (thrown == nullptr) {
        Entity::RequestRemoval(this);
        return;
    }
    const float dt = GetFrameDeltaTime();
    // Velocity changes before position, so the move uses the new value: 6 upwards with dt 0.1
    // becomes 5.02 and lifts the target by 0.502.
    velocity = velocity - kAxis * (kGravity * dt);
    position = position + velocity * dt;
    position.w = 1.0f;
    Vec4 direction = velocity;
    direction.w = 0.0f;
    const float squared = Dot3(direction, direction);
    direction = squared <= kTiny ? kDefaultDirection : direction * (1.0f / std::sqrt(squared));
    Quat facing;
    Quat::FromDirection(&facing, direction, kAxis, Quat::kAboutUp);
    spinAngles = spinAngles + spinRates * dt;
    Quat rotation = QuatMultiply(facing, QuatFromAngles(spinAngles.x, spinAngles.y, spinAngles.z));
    // Each tick closes a share of the gap that is left, 0.2 for dt 0.02 and blendTime 0.1. The cap
    // stops a long frame from overshooting.
    if (blendTime > 0.0f)
        rotation = Quat::Slerp(thrown->transform.rotation, rotation, std::min(dt / blendTime, 1.0f));
    thrown->transform = Transform{position, rotation};
    const Vec4 falling{velocity.y, velocity.y, velocity.y, velocity.y};
    // The contact test is skipped while the target rises, so the ground it leaves does not count
    // as a landing.
    if (velocity.y < 0.0f && Entity::TestGroundContact(thrown, falling))
        QueueNamedMessage(GetHandle(), GetGlobalMessageQueue(), kLandedMessage, thrown->GetHandle());
}

LogicComponent* FlingDriver::CreateLogicComponent(void* argument) {
    auto* component = new FlingComponent;
    component->argument = argument;
    return component;
}

void* FlingDriver::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &g_staticRecord);
}

void FlingComponent::Tick() {
    if (FlingDriver* driver = FlingDriver::Cast(entity)) driver->FlightStep();
}
