/*
 * Makes the parts of a prop's body follow one chosen driven part, and turns push messages into
 * impulses on a body named by the message. Spawning picks the driven part and allocates the drive
 * state, activation registers a physics step callback, and from then on both the entity's update
 * step and the physics steps run the same drive. The drive compares the driven part's motion with
 * the motion stored by the previous run, so that stored state links one run to the next. A derived
 * class also springs two surface heights and sets the prop along the line between them, from probe
 * queries issued at the end of one frame and polled in a later one.
 */
#include "entities/types/body_drive_entity.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/definition_store.h"
#include "engine/memory/memory.h"
#include "engine/spatial/body_part_motion.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/relocate_pointer.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "options/spring_damper.h"

ClassDescriptor BodyDriveEntity::descriptor{};
ClassDescriptor SteeredBodyDriveEntity::descriptor{};

namespace {

const bool kBodyDriveRegistered = RegisterClass<BodyDriveEntity>(BodyDriveEntity::kTypeHash, kPropEntityType,
                                                                 0x30000, ClassFactoryOf<BodyDriveEntity>);
// Names the drive class as its parent type, where the drive class itself names the prop type.
const bool kSteeredRegistered =
    RegisterClass<SteeredBodyDriveEntity>(SteeredBodyDriveEntity::kTypeHash, BodyDriveEntity::kTypeHash,
                                          0x30000, ClassFactoryOf<SteeredBodyDriveEntity>);

const Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr uint64_t kStateBit39 = 1ull << 39;

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

float LengthSquared3(const Vec4& v) {
    return Dot3(v, v);
}

// Clears w, so that differences of points and scaled vectors stay pure directions.
Vec4 Direction(const Vec4& v) {
    return Vec4{v.x, v.y, v.z, 0.0f};
}

// Both follow bits must be set; one alone is not enough. The driven part itself may pass this
// test, so Drive excludes it separately.
bool FollowsDrivenPart(const BodyPart* part) {
    const uint32_t both = kPartFollowBitA | kPartFollowBitB;
    return part->physics != nullptr && (part->physics->partState & both) == both && !IsKinematic(part);
}

}  // namespace

// Shortens the change by the dead zone and keeps its direction. With a zone of 2, (3,4,0) of
// length 5 is scaled by 1 - 2/5 = 0.6 to (1.8,2.4,0) of length 3.
Vec4 BeyondDeadZone(const Vec4& change, float deadZone) {
    const float length = Length3(change);
    // Written as a negation so that a NaN length also gives zero. With a dead zone of 0 it catches
    // zero length too, before the division below.
    if (!(length > deadZone)) return Vec4{};
    return Direction(change * (1.0f - deadZone / length));
}

// A push straight along the vertical has no horizontal part to spread the excess over, and
// F = G no direction at all: the first pushes with the clamped vertical part alone, the second
// not at all, where the formula would divide by zero.
Vec4 BodyDrivePushImpulse(const Vec4& f, const Vec4& g, float verticalLimit, float pushScale,
                          float multiplier) {
    // The push points from g toward f; their distance does not matter, since only the unit vector
    // is used.
    const Vec4 d = Direction(f - g);
    const float length = Length3(d);
    if (!(length > 0.0f)) return Vec4{};
    const Vec4 u = d * (1.0f / length);
    const float v = Dot3(u, kUp);
    const Vec4 w{u.x, u.y - v, u.z, 0.0f};
    const float limit = Clamp01(verticalLimit);
    const float c = std::clamp(v, -limit, limit);
    const float horizontal = Length3(w);
    // Vertical excess over the limit is moved into the horizontal part. For u = (0.6,0.8,0) and a
    // limit of 0.5, v is 0.8 and c is 0.5, so w is scaled by 0.3 / 0.6 + 1 = 1.5 and the push
    // becomes (0.9,0.5,0) before scaling. The result need not have unit length.
    const Vec4 along = horizontal > 0.0f ? w * ((v - c) / horizontal + 1.0f) : Vec4{};
    return Direction((along + kUp * c) * (pushScale * multiplier));
}

BodyDriveEntity::BodyDriveEntity() {
    typeRecord = ClassRecord<BodyDriveEntity>();
}

BodyDriveEntity::~BodyDriveEntity() {
    if (driveState == nullptr) return;
    // The state was built by placement new in a MemAlloc block, so it is destroyed by hand and
    // freed with the size it was allocated with.
    driveState->~DriveState();
    MemFree(driveState, sizeof(DriveState));
    driveState = nullptr;
}

void BodyDriveEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    PropEntity::SpawnInit(out, params);
    // A result code of 1 or more means the base has given up, so no drive fields are set and no
    // state is allocated.
    if (out->code >= 1) return;
    driveStrength = SpawnParameterSet::GetFloat(params, kDriveStrengthKey, 1.0f);
    // Read as a float; any value other than 0 counts as set.
    flag = SpawnParameterSet::GetFloat(params, kFlagKey, 0.0f) != 0.0f ? 1 : 0;
    secondaryStrength = SpawnParameterSet::GetFloat(params, kSecondaryStrengthKey, 0.0f);
    tuning.x = Clamp01(SpawnParameterSet::GetFloat(params, kFractionAKey, 1.0f));
    const float tilt =
        std::clamp(SpawnParameterSet::GetFloat(params, kTiltKey, kDefaultTilt), 0.0f, kLargestTilt);
    // The tilt is kept as a sine, not an angle: 30 degrees, if the clamp lets it through, is
    // stored as 0.5.
    tuning.y = std::sin(tilt * kDegreesToRadians);
    tuning.z = Clamp01(SpawnParameterSet::GetFloat(params, kFractionBKey, kDefaultFractionB));
    verticalLimit = SpawnParameterSet::GetFloat(params, kVerticalLimitKey, kDefaultVerticalLimit);
    pushScale = SpawnParameterSet::GetFloat(params, kPushScaleKey, kDefaultPushScale);
    if (physicsParts != nullptr) ChooseDrivenPart(params);
}

// Leaves driveState null when no part is chosen, and the rest of the class takes that as "nothing
// to drive". A configured name of 0 is a silent opt-out, while a part that cannot be found is
// logged. In the main body case the logged name is 0.
void BodyDriveEntity::ChooseDrivenPart(const SpawnParameterSet* params) {
    BodyPart* part = nullptr;
    uint64_t name = 0;
    if (SpawnParameterSet::GetBool(params, kUseMainBodyKey, false)) {
        const MainBodyRecord* main = Entity::GetMainBody(this);
        part = main != nullptr ? PartRef::Get(&main->part) : nullptr;
    } else {
        name = SpawnParameterSet::GetU64(params, kDrivenPartKey, kDefaultDrivenPart);
        if (name == 0) return;
        const int32_t index = BodyPartList::FindByName(physicsParts, name);
        part = index >= 0 ? &physicsParts->parts[index] : nullptr;
    }
    if (part == nullptr) {
        Log::Begin(1);
        Log::Printf("error: body drive %s has no driven part 0x%llx", GetDebugName(),
                    static_cast<unsigned long long>(name));
        return;
    }
    void* block = MemAlloc(sizeof(DriveState));
    // A failed allocation ends like an opt-out: the prop lives on without driving.
    if (block == nullptr) return;
    driveState = new (block) DriveState{};
    PartRef::Set(&driveState->drivenPart, part);
}

void BodyDriveEntity::Activate(SpawnResult* out, const SpawnParameterSet* params) {
    PropEntity::Activate(out, params);
    if (out->code >= 1) return;
    RegisterPhysics();
}

bool BodyDriveEntity::RegisterPhysics() {
    // Having nothing to drive is not a failure, so this also reports true.
    if (driveState == nullptr) return true;
    if (PhysicsService* service = GetPhysicsService())
        PhysicsService::AddStepCallback(service, handleSlot, id, &BodyDriveEntity::OnPhysicsStep);
    return true;
}

void BodyDriveEntity::OnPhysicsStep(const PhysicsStepContext& context, float stepTime) {
    // The callback was registered with slot and id, not a pointer, so the entity is looked up anew
    // at each step and may have moved or gone in between.
    const EntityHandle handle{context.slot, context.id};
    BodyDriveEntity* entity = Cast(handle.ResolveAndTouch());
    // A step without duration is skipped, which leaves the stored motion as the previous run left
    // it.
    if (entity != nullptr && stepTime > 0.0f) entity->Drive();
}

// The queries, the setter and the push are answered here and go no further. Event messages are
// only noted in passing and still reach the base, as do unknown ones.
void BodyDriveEntity::HandleMessage(NamedMessage* message) {
    switch (message->id) {
        case kFlagQuery:
            message->result = TypedValue::MakeBool(flag != 0);
            return;
        case kDriveStrengthQuery:
            message->result = TypedValue::MakeFloat(driveStrength);
            return;
        case kSecondaryStrengthQuery:
            message->result = TypedValue::MakeFloat(secondaryStrength);
            return;
        case kTuningQuery:
            message->result = TypedValue::MakeVector(tuning);
            return;
        case kSetFractionA:
            tuning.x = EventArg::GetFloat(message->Arg(1), 0.0f);
            return;
        case kPush:
            Push(message);
            return;
        case kEventMessageId:
            // A message without a first item keeps the previous source.
            if (const EventMessage* record = GetFirstListItem(message)) lastEventSource = record->source;
            break;
        default:
            break;
    }
    PropEntity::HandleMessage(message);
}

// The body pushed is the one the message names, not this prop's own. Argument 0 is not read here.
void BodyDriveEntity::Push(const NamedMessage* message) {
    if (message->argCount < 4) return;
    const auto* body = static_cast<const MainBodyRecord*>(message->Arg(1).GetRecord());
    BodyPart* part = body != nullptr ? PartRef::Get(&body->part) : nullptr;
    if (part == nullptr) return;
    Vec4 f;
    Vec4 g;
    EventArg::GetVector(message->Arg(2), &f, Vec4{});
    EventArg::GetVector(message->Arg(3), &g, Vec4{});
    // The multiplier sits after the four required arguments and defaults to 1.
    const float m = EventArg::GetFloat(message->Arg(4), 1.0f);
    const Vec4 impulse = BodyDrivePushImpulse(f, g, verticalLimit, pushScale, m);
    // The exact comparison is enough for f equal to g, where the impulse function returns a
    // literal zero vector.
    if (LengthSquared3(impulse) == 0.0f) return;
    BodyPart::AddImpulseAt(part, g, impulse, 0);
}

void BodyDriveEntity::UpdateStep() {
    DriveEntry();
}

void BodyDriveEntity::DriveEntry() {
    PropEntity::UpdateStep();
    // The base step runs first, so the drive sees the parts as that step leaves them.
    if (driveState != nullptr) Drive();
}

// Runs from both the update step and the physics callback. Outside carry mode a second run with
// unchanged motion finds no difference from the stored velocities and adds nothing, so a change is
// not applied twice.
void BodyDriveEntity::Drive() {
    DriveState* state = driveState;
    BodyPart* driven = state != nullptr ? PartRef::Get(&state->drivenPart) : nullptr;
    if (driven == nullptr || physicsParts == nullptr) return;
    Vec4 linear;
    Vec4 angular;
    BodyPart::GetMotion(driven, &linear, &angular);
    const Vec4 origin = driven->transform.position;
    // Chooses between two ways of following. A kinematic or fast driven part carries the others
    // rigidly to its target pose; otherwise they only receive the change in its motion as
    // velocity. The limits are squared to match the squared lengths.
    const bool carry = IsKinematic(driven) || LengthSquared3(linear) > kCarryLinearSquared ||
                       LengthSquared3(angular) > kCarryAngularSquared;
    Transform carried;
    if (carry) {
        Transform target;
        BodyPart::GetTargetPose(driven, &target);
        // The step from the driven part's present pose to its target pose. Applying the same step
        // to each follower keeps their placement relative to it.
        carried = TransformBetween(*BodyPart::GetPose(driven), target);
    }
    // The angular change is the same for each follower, so it is worked out once before the loop.
    const Vec4 spin = BeyondDeadZone(angular - state->lastAngular, state->angularDeadZone);
    for (int32_t i = 0; i < physicsParts->count; ++i) {
        BodyPart* part = &physicsParts->parts[i];
        if (part == driven || !FollowsDrivenPart(part)) continue;
        if (carry) {
            BodyPart::SetTargetPose(part, ApplyTransform(carried, *BodyPart::GetPose(part)));
            // The target pose already does the moving, so leftover velocity would add to it.
            BodyPart::SetVelocities(part, Vec4{}, Vec4{});
            continue;
        }
        const Vec4 r = Direction(part->transform.position - origin);
        // The velocity a point at offset r has when it moves rigidly with the driven part. With
        // angular (0,2,0), r (1,0,0) and linear (1,0,0) the cross product is (0,0,-2) and the sum
        // (1,0,-2).
        const Vec4 now = Cross3(angular, r) + linear;
        // Uses the present offset with the stored velocities, so a follower drifting relative to
        // the driven part does not register as a change in motion.
        const Vec4 before = Cross3(state->lastAngular, r) + state->lastLinear;
        const Vec4 push = BeyondDeadZone(Direction(now - before), state->linearDeadZone);
        Vec4 partLinear;
        Vec4 partAngular;
        BodyPart::GetMotion(part, &partLinear, &partAngular);
        // The change is added to the follower's own velocity, so motion it has from elsewhere is
        // kept.
        BodyPart::SetVelocities(part, Direction(partLinear + push), Direction(partAngular + spin));
    }
    // Carrying sets the followers' velocities to zero, so zero is stored to match. The first run
    // after it then sees the driven part's whole motion as change and hands it on, less the dead
    // zone.
    state->lastLinear = carry ? Vec4{} : Direction(linear);
    state->lastAngular = carry ? Vec4{} : Direction(angular);
}

void BodyDriveEntity::CountParts(int32_t* total, int32_t* active) const {
    *total = 0;
    *active = 0;
    // Both outputs are already zero here, so a prop without parts reports 0 and 0.
    if (physicsParts == nullptr) return;
    for (int32_t i = 0; i < physicsParts->count; ++i) {
        const BodyPart* part = &physicsParts->parts[i];
        const PhysicsBody* body = part->physics;
        if (body == nullptr) continue;
        const uint32_t state = body->partState;
        // A simulated part adds exactly 1 to the total, and 1 to active if the active bit, both
        // follow bits or a count word of 1 says so.
        if (BodyPart::IsSimulated(part)) {
            *total += 1;
            const uint32_t both = kPartFollowBitA | kPartFollowBitB;
            if ((state & kPartActiveBit) != 0 || (state & both) == both || body->countWord == 1) *active += 1;
            continue;
        }
        const bool counted =
            (body->partKind & kPartKindCounted) != 0 && (body->partKind & kPartKindExcluded) == 0;
        // A part that is not simulated adds its count word instead and never counts as active:
        // with a count word of 3 the total grows by 3.
        if (counted && (state & kPartActiveBit) == 0) *total += static_cast<int32_t>(body->countWord);
    }
}

void* BodyDriveEntity::GetAnchor() const {
    // Without an owner the anchor is given only when state bit 39 is set.
    if (owner == nullptr && (stateFlags & kStateBit39) == 0) return nullptr;
    return PropEntity::GetAnchor();
}

void BodyDriveEntity::Remove() {
    // Uses the same slot and id as the registration, and comes before the base removal so that no
    // step callback stays behind for a removed entity.
    if (PhysicsService* service = GetPhysicsService())
        PhysicsService::RemoveStepCallbacks(service, handleSlot, id);
    PropEntity::Remove();
}

void BodyDriveEntity::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // The state lives in its own block, so its pointer has to follow when the memory that holds it
    // is moved by delta.
    MoveIfInside(driveState, delta, oldBegin, oldEnd);
    PropEntity::Relocate(delta, oldBegin, oldEnd);
}

void* BodyDriveEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

SteeredBodyDriveEntity::SteeredBodyDriveEntity() {
    typeRecord = ClassRecord<SteeredBodyDriveEntity>();
    SurfacePointQuery::Construct(&probeA);
    SurfacePointQuery::Construct(&probeB);
}

SteeredBodyDriveEntity::~SteeredBodyDriveEntity() {
    // Destroyed in the reverse of the order in which the constructor built them.
    SurfacePointQuery::Destroy(&probeB);
    SurfacePointQuery::Destroy(&probeA);
}

namespace {

constexpr float kRadiansToDegrees = 180.0f / 3.14159265f;

// The pitch of the entity's third axis, in degrees within [-180, 180].
float TiltOf(const Transform& transform) {
    const Vec4 f = Transform::Rotate(&transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    // A third axis pointing upward gives a negative tilt: (0,0.5,0.866) gives about -30. Using the
    // horizontal length keeps the result defined for a vertical axis too.
    const float tilt = -std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z)) * kRadiansToDegrees;
    const float x = std::fmod(tilt, 360.0f);
    return x < -180.0f ? x + 360.0f : x > 180.0f ? x - 360.0f : x;
}

float SurfaceTarget(const SurfacePointQuery* probe) {
    const SurfacePointQuery::Half& half = SurfacePointQuery::Current(probe);
    // Without a valid result whose first condition is set, the target is a height of 0.
    return half.valid != 0 && half.conditions[0] != 0 ? half.result.y : 0.0f;
}

}  // namespace

void SteeredBodyDriveEntity::FrameUpdate() {
    BodyDriveEntity::FrameUpdate();
    Vec4 a = Transform::TransformPoint(&transform, pointA);
    Vec4 b = Transform::TransformPoint(&transform, pointB);
    const float tilt = TiltOf(transform);
    // Both probes must hold a valid current half; until then neither height moves, so the two ends
    // stay consistent with each other.
    if (SurfacePointQuery::Current(&probeA).valid != 0 && SurfacePointQuery::Current(&probeB).valid != 0) {
        SurfacePointQuery::Poll(&probeA);
        SurfacePointQuery::Poll(&probeB);
        const float targetA = SurfaceTarget(&probeA);
        const float targetB = SurfaceTarget(&probeB);
        const float dt = GetFrameDeltaTime();
        heightA = SpringDamperStep(&heightVelocityA, &heightA, &targetA, dt, kHeightSpringRate);
        heightB = SpringDamperStep(&heightVelocityB, &heightB, &targetB, dt, 1.0f);
    }
    // Each end contributes its height error by its weight. If heightA is 1 above a and heightB
    // equals b.y, the prop rises by kWeightA. Both a and b are the places from before this shift.
    transform.position.y += (heightB - b.y) * kWeightB + (heightA - a.y) * kWeightA;
    // Runs from point B to point A, with the smoothed heights in place of the points' own.
    const Vec4 line = Vec4{a.x, heightA, a.z, 0.0f} - Vec4{b.x, heightB, b.z, 0.0f};
    const Vec4 side = Transform::Rotate(&transform, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    Vec4 forward;
    RotateAboutAxis(&forward, line, side, tilt / kRadiansToDegrees);
    // Along the line between the surface points exactly: the prop pitches with the surface.
    Quat::FromDirection(&transform.rotation, forward, Cross3(forward, side), Quat::kLookAlong);
    // Position and rotation have both changed, so the points are worked out again before the
    // probes are sent to them.
    a = Transform::TransformPoint(&transform, pointA);
    b = Transform::TransformPoint(&transform, pointB);
    SurfacePointQuery::Update(&probeA, this, __FILE__, 153, __func__, a, kQueryRadius, kQueryFlags);
    SurfacePointQuery::Update(&probeB, this, __FILE__, 154, __func__, b, kQueryRadius, kQueryFlags);
    if (WorldEntity* linked = linkedEntity.ResolveAndTouch()) {
        // Aims the linked entity at the third point, turning it about the vertical only.
        const Vec4 direction = Transform::TransformPoint(&transform, pointC) - linked->transform.position;
        Quat::FromDirection(&linked->transform.rotation, direction, Vec4{0.0f, 1.0f, 0.0f, 0.0f},
                            Quat::kAboutUp);
        Entity::NotifyChanged(linked);
        return;
    }
    // Reached only when the handle did not resolve, so the lookup by id is not repeated while the
    // link holds. An entity found here is first turned in the next frame.
    linkedEntity = EntityHandle::FromEntity(World::FindEntityById(kLinkedEntityId));
}

void SteeredBodyDriveEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    BodyDriveEntity::SpawnInit(out, params);
    if (out->code >= 1) return;
    interfaceFlags &= static_cast<uint16_t>(~kInterfaceDisabledBit);
    const DefinitionLocator* a = DefinitionStore::Find(kLocatorA);
    const DefinitionLocator* b = DefinitionStore::Find(kLocatorB);
    // The first two locators are required, and the spawn fails without either one, after the base
    // part has already run.
    if (a == nullptr || b == nullptr) {
        *out = SpawnResult{kMissingLocator, nullptr};
        return;
    }
    const DefinitionLocator* c = DefinitionStore::Find(kLocatorC);
    // The third is optional; the linked entity then aims at point B.
    if (c == nullptr) c = b;
    // Turns a locator's world position into an offset in the prop's own axes, which FrameUpdate
    // transforms back to world space as the prop moves.
    const auto local = [this](const DefinitionLocator* locator) {
        return Direction(
            Transform::InverseRotate(&transform, locator->transform.position - transform.position));
    };
    pointA = local(a);
    pointB = local(b);
    pointC = local(c);
    // Starting from the locators' own heights means the height correction is zero while the prop
    // stays at its spawn place, until the probes move the heights.
    heightA = a->transform.position.y;
    heightB = b->transform.position.y;
}

void* SteeredBodyDriveEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}
