/*
 * Lets a piece of an entity break off and fly away. A DetachWatcher follows one bone of its
 * target, works out the bone's velocities frame by frame, and spawns a DetachedPartEntity at the
 * bone once a watched value reaches its threshold. The velocities travel in a DetachLaunchRecord,
 * which marks the part as launched; a part spawned without one is not launched.
 * CreateLogicComponent reads fields that SpawnInit sets, so SpawnInit has to run first. A part
 * goes when its lifetime ends, on an expire message or on its first event.
 */
#include "entities/types/detached_part.h"

#include <algorithm>
#include <cmath>

#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_lifetime.h"
#include "engine/world/messages.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "entities/events/event_message.h"
#include "entities/types/fragile_prop.h"
#include "options/game_clock.h"

ClassDescriptor DetachedPartEntity::descriptor{};
ClassDescriptor DetachWatcher::descriptor{};

namespace {

// Initialised for the side effect: the classes are registered during static initialisation.
const bool kPartRegistered =
    RegisterClass<DetachedPartEntity>(DetachedPartEntity::kTypeHash, DamageParentEntity::kTypeHash, 0x10000,
                                      ClassFactoryOf<DetachedPartEntity>);
const bool kWatcherRegistered = RegisterClass<DetachWatcher>(DetachWatcher::kTypeHash, kRegisteredObjectType,
                                                             0x10000, ClassFactoryOf<DetachWatcher>);

constexpr double kFixedOne = 4294967296.0;  // one second in 32.32 fixed point

Vec4 FromFloats(const float (&v)[3]) {
    return Vec4{v[0], v[1], v[2], 0.0f};
}

const Skeleton* SkeletonOf(const WorldEntity* entity) {
    const PoseComponent* pose = Entity::GetPoseComponent(entity);
    return pose != nullptr ? pose->skeleton : nullptr;
}

// The bone's world transform; the target's own transform when it has no such bone.
Transform BoneOf(const WorldEntity* target, uint32_t bone) {
    Transform out = target->transform;
    Skeleton::GetBoneTransform(SkeletonOf(target), static_cast<int32_t>(bone), &out);
    return out;
}

}  // namespace

// ---- the detached part ----

DetachedPartEntity::DetachedPartEntity() {
    typeRecord = ClassRecord<DetachedPartEntity>();
}

DetachedPartEntity::~DetachedPartEntity() {
    FragileParts::ReleaseTargetable(this, targetable);
    targetable = nullptr;
}

DetachedPartEntity* DetachedPartEntity::Cast(WorldEntity* entity) {
    return CheckedCast<DetachedPartEntity>(entity);
}

void DetachedPartEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    parameter = kDefaultParameter;
    definitionName = kDefinitionName;
    DamageParentEntity::SpawnInit(out, params);
    // A code of 1 or more is a failure of the base; it is passed up as it stands, before anything
    // is set up here.
    if (out->code >= 1) return;
    const auto* launch =
        params != nullptr ? static_cast<const DetachLaunchRecord*>(params->creationRecord) : nullptr;
    // The creation record decides the kind of part. Its type is not checked, so a spawner of this
    // class must pass a DetachLaunchRecord or nothing.
    if (launch != nullptr) {
        launched = 1;
        angularVelocity = FromFloats(launch->angular);
        linearVelocity = FromFloats(launch->linear);
        lifetime = kLaunchedLifetime;
    } else {
        launched = 0;
        lifetime = SpawnParameterSet::GetBool(params, kLongLifetimeKey, false) ? kLongLifetime : kNoLifetime;
        parameter = SpawnParameterSet::GetFloat(params, kParameterKey, parameter);
    }
    targetable = FragileParts::MakeTargetable(this, params);
    // Only a fallback, for when the base initialisation left no definition.
    if (definition == nullptr)
        Entity::SetDefinition(this, static_cast<const EntityDefinition*>(NameRegistry::Get(kDefinitionName)));
    Entity::EnableDamage(this, true);
    CountFragile(FragileCount::PartsSpawned);
    if (launched != 0) CountFragile(FragileCount::PartsLaunched);
    *out = SpawnResult{};
}

// Expiry and events end the part here; other messages go to the base class.
void DetachedPartEntity::HandleMessage(NamedMessage* message) {
    if (message->id == kExpireMessage) {
        CountFragile(FragileCount::PartsExpired);
        Entity::Expire(this);
        return;
    }
    if (message->id != kEventMessageId) {
        DamageParentEntity::HandleMessage(message);
        return;
    }
    // Hit once: a second event before the removal would spawn a second effect.
    if (hit != 0) return;
    hit = 1;
    CountFragile(FragileCount::PartsHit);
    const EventMessage* record = GetFirstListItem(message);
    // An event without a record still spawns the effect, with an empty snapshot and no instigator.
    const InstigatorSnapshot snapshot = record != nullptr ? record->instigator : InstigatorSnapshot{};
    WorldEntity* instigator = record != nullptr ? record->source.ResolveAndTouch() : nullptr;
    SpawnImpactEffect(this, instigator, kHitEffect, snapshot);
    Entity::MarkPlacementGone(this);
    message->result = Entity::Finish(this);
}

// Flight and expiry are handled only in the timed component, so a launched part needs it and so
// does a resting one with a lifetime above zero.
LogicComponent* DetachedPartEntity::CreateLogicComponent(void* argument) {
    if (launched != 0 || lifetime > 0.0f) return ComponentBase::Create<DetachedPartTimedComponent>(argument);
    return ComponentBase::Create<DetachedPartStepComponent>(argument);
}

void DetachedPartEntity::SetBodyState(int32_t state) {
    if (state == 1) {
        LogToChannel(1, "detached part %d: body state 1 is not a detached part's", id);
        return;
    }
    if (state == 0) return;
    // The velocities can only be handed over once there is a physics part to take them; a part
    // that was not launched keeps its body as it is.
    if (launched != 0 && physicsParts != nullptr && physicsParts->count > 0)
        BodyPart::SetVelocities(&physicsParts->parts[0], linearVelocity, angularVelocity);
    EntityDamageRecord::SetLimit(&damage, 3, 0.0f);
}

bool DetachedPartEntity::GetParameterPoint(Transform* out, uint64_t key) const {
    // Both keys give the same point. For other keys the output is left untouched.
    if (key != kPointKeys[0] && key != kPointKeys[1]) return false;
    out->position = FragileParts::ReferencePoint(this, kPointOffset, kPointScale, 1.0f);
    out->rotation = Quat{};
    return true;
}

// Moves and turns the part by one frame. The position step uses the velocity from before this
// frame's gravity, so the two lines must keep their order.
void DetachedPartEntity::Fly(float dt) {
    transform.position = transform.position + linearVelocity * dt + kGravityVector * (dt * dt);
    linearVelocity.y -= dt * kGravity;
    const float w = Length3(angularVelocity);
    const float a = dt * w * kHalfAngleFactor;
    // Without spin the axis stays zero, which avoids dividing by 0; the sine is then 0 and the
    // cosine 1, so q turns nothing.
    const Vec4 axis = w > 0.0f ? angularVelocity * (1.0f / w) : Vec4{};
    const float s = std::sin(a);
    const Quat q{axis.x * s, axis.y * s, axis.z * s, std::cos(a)};
    // The new turn is multiplied on the left, matching Watch, which measures a turn as new
    // rotation times conjugate of the old one.
    transform.rotation = QuatMultiply(q, transform.rotation);
}

void DetachedPartTimedComponent::Tick() {
    auto* part = DetachedPartEntity::Cast(entity);
    if (part == nullptr) return;
    if (activated == 0) {
        activated = 1;
        Entity::Sync(this);
        // The lifetime counts from the first tick, not from the spawn.
        startTime = GetGameClock().now;
    }
    DamageParentEntity::Step(this);
    if (part->launched != 0) part->Fly(GetFrameDeltaTime());
    // Zero means no expiry, and it is also what the expiry below leaves behind, so later ticks
    // stop here.
    if (part->lifetime <= 0.0f) return;
    const int64_t elapsed = GetGameClock().now - startTime;
    // The clock runs in 32.32 fixed point: a lifetime of 2 seconds becomes 8589934592, and the
    // part expires on the first tick whose elapsed time is greater than that.
    if (static_cast<int64_t>(static_cast<double>(part->lifetime) * kFixedOne) < elapsed) {
        CountFragile(FragileCount::PartsExpired);
        Entity::Expire(part);
        part->lifetime = 0.0f;  // once: the removal comes at the next flush
    }
}

void DetachedPartStepComponent::Tick() {
    if (activated == 0) {
        activated = 1;
        Entity::Sync(this);
        // Done once, on the first tick, so that a mode set later, as by ApplyPhysicsArgument, is
        // not overwritten every frame.
        Entity::SetPhysicsMode(entity, 3, 0);
    }
    DamageParentEntity::Step(this);
}

void DetachedPartStepComponent::ApplyPhysicsArgument(float argument) {
    Entity::SetPhysicsMode(entity, 0, 0, argument);
}

// ---- the watcher ----

DetachWatcher::DetachWatcher() {
    typeRecord = ClassRecord<DetachWatcher>();
}

DetachWatcher::~DetachWatcher() = default;

DetachWatcher* DetachWatcher::Cast(WorldEntity* entity) {
    return CheckedCast<DetachWatcher>(entity);
}

void DetachWatcher::SpawnInit(SpawnResult* out, const SpawnParameterSet* record) {
    RegisteredObject::SpawnInit(out, record);
    if (out->code >= 1) return;
    const auto* given = static_cast<const DetachWatchRecord*>(record->creationRecord);
    if (given == nullptr) {
        *out = SpawnResult{kMissingSpawnRecordCode, nullptr};
        return;
    }
    // Copied, so the watcher does not depend on the spawner's record after this call.
    watched = *given;
    const WorldEntity* target = watched.target.Resolve();
    if (target == nullptr) {
        *out = SpawnResult{kStaleTargetCode, nullptr};
        return;
    }
    const Transform bone = BoneOf(target, watched.boneIndex);
    // Starts the history at the present pose; otherwise the first Watch would measure a jump from
    // whatever these fields held.
    lastPosition = bone.position;
    lastRotation = bone.rotation;
    linearVelocity = Vec4{};
    angularVelocity = Vec4{};
    CountFragile(FragileCount::Watchers);
    *out = SpawnResult{};
}

LogicComponent* DetachWatcher::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<DetachWatcherComponent>(argument);
}

// Runs once per tick until done is set. The velocities are updated before the value is checked, so
// a launch uses the motion of the very frame in which the threshold is reached.
void DetachWatcher::Watch() {
    if (done != 0) return;
    WorldEntity* target = watched.target.Resolve();
    if (target == nullptr) {
        done = 1;
        CountFragile(FragileCount::WatchersDone);
        RegisteredObject::Finish(this);
        return;
    }
    const Transform bone = BoneOf(target, watched.boneIndex);
    DebugDraw::DrawMarker(DebugDrawOptions{}, bone.position, kMarkerColour, kMarkerRadius, nullptr);

    // A paused frame has no step to divide by: the velocities of the last frame stand.
    const float dt = GetFrameDeltaTime();
    if (dt > 0.0f) {
        // A bone that moved 0.1 units in a frame of 0.02 seconds gets a speed of 5 units per
        // second.
        linearVelocity = (bone.position - lastPosition) * (1.0f / dt);
        const Quat m = QuatMultiply(bone.rotation, QuatConjugate(lastRotation));
        const Vec4 axis{m.x, m.y, m.z, 0.0f};
        const float squared = Dot3(axis, axis);
        // With almost no turn the axis has no usable length, and dividing by it would give huge or
        // undefined values.
        if (squared < kTiny) {
            angularVelocity = Vec4{};
        } else {
            // Rounding can push w just past 1, where acos gives NaN. A turn of 0.2 radians has w =
            // cos 0.1, so the angle comes out as 0.2; over 0.02 seconds that is 10 radians per
            // second along the normalised axis.
            const float angle = 2.0f * std::acos(std::clamp(m.w, -1.0f, 1.0f));
            angularVelocity = axis * (angle / (dt * std::sqrt(squared)));
        }
    }
    lastPosition = bone.position;
    lastRotation = bone.rotation;

    float value = 0.0f;
    if (!GetDirectQueryFlag()) {
        TypedValue reply;
        SendNamedMessage(&reply, EntityHandle{}, kValueQuery, watched.target);
        target->touched = 1;
        // An untagged reply means nobody answered the query, so there is no value to wait for and
        // the watcher ends without a launch.
        if (reply.tag == ValueTag::None) {
            done = 1;
            CountFragile(FragileCount::WatchersDone);
            Entity::Finish(this);
            return;
        }
        value = EventArg::GetFloat(reply, 0.0f);
    } else {
        value = Entity::GetWatchedValue(target, 0, 0);
    }
    // Reaching the threshold is enough: with a threshold of 10, a value of 9.9 waits and 10
    // launches.
    if (value < watched.threshold) return;

    // Angular comes first, then linear, in the record's field order. The record and the bone
    // transform are locals passed by address, so the spawn has to stay within this scope.
    const DetachLaunchRecord launch{{angularVelocity.x, angularVelocity.y, angularVelocity.z},
                                    {linearVelocity.x, linearVelocity.y, linearVelocity.z}};
    SpawnParams params;
    SpawnParams::Construct(&params, DetachedPartEntity::kTypeHash, 0, &bone, &launch);
    SpawnParams::Init(&params);
    SpawnEntity(&params);
    // The removal is only requested here; done keeps a further tick before it from launching a
    // second part.
    done = 1;
    CountFragile(FragileCount::WatchersFired);
    Entity::RequestRemoval(this);
}

void DetachWatcherComponent::Tick() {
    if (DetachWatcher* watcher = DetachWatcher::Cast(entity)) watcher->Watch();
    EntityTicker::Step(this);
}

void* DetachedPartEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

void* DetachWatcher::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}
