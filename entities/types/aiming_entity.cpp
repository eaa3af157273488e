/*
 * Turns a prop toward a named target by driving three animation parameters: a weight, a yaw and a
 * pitch. SpawnInit reads the names, clips and limits, then sets up the parameters and the default
 * bone. On each tick Update finds the target, measures distance and angles between two named
 * points, and springs the yaw and pitch clips to the matching normalised times. Messages change
 * the target or the enabled mark, which take effect at the next Update. Process-wide counters and
 * yaw figures gather over all these props for the run summary.
 */
#include "entities/types/aiming_entity.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/actors/parameter_set.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/base/component_base.h"
#include "options/spring_damper.h"

// When non-zero, Update draws a line between the two points it measures.
uint8_t g_aimingDebugDraw = 0;

ClassDescriptor AimingEntity::descriptor{};

namespace {

const bool kRegistered = RegisterClass<AimingEntity>(AimingEntity::kTypeHash, kPropEntityType, 0x10000,
                                                     ClassFactoryOf<AimingEntity>);

// The counters stand alone as atomics; the yaw figures below change together and therefore share
// g_yawLock.
std::atomic<int32_t> g_spawned{0};
std::atomic<int32_t> g_updates{0};
std::atomic<int32_t> g_aimedFrames{0};
std::mutex g_yawLock;
bool g_yawSeen = false;
float g_yawLow = 0.0f;
float g_yawHigh = 0.0f;
float g_lastYaw = 0.0f;
float g_lastYawTime = 0.0f;
float g_lastDistance = 0.0f;

void NoteYawTime(float yaw, float time, float distance) {
    const std::lock_guard hold(g_yawLock);
    // The first sample sets both ends. Times 0.4 and then 0.7 give 0.4 to 0.7; without the seen
    // mark the low end would stay at its initial 0.
    g_yawLow = g_yawSeen ? std::min(g_yawLow, time) : time;
    g_yawHigh = g_yawSeen ? std::max(g_yawHigh, time) : time;
    g_yawSeen = true;
    g_lastYaw = yaw;
    g_lastYawTime = time;
    g_lastDistance = distance;
}

std::string DescribeAiming() {
    const AimingCounts c = GetAimingCounts();
    if (c.spawned == 0) return {};
    char range[160];
    std::snprintf(
        range, sizeof(range), "yaw time %.3f to %.3f, last yaw %.2f degrees at time %.3f, %.2f m away",
        static_cast<double>(c.yawTimeLow), static_cast<double>(c.yawTimeHigh), static_cast<double>(c.lastYaw),
        static_cast<double>(c.lastYawTime), static_cast<double>(c.lastDistance));
    return std::to_string(c.spawned) + " spawned, " + std::to_string(c.updates) + " updates, " +
           std::to_string(c.aimedFrames) + " frames aimed, " + range;
}

const RunSummary::Registration kAimingSummary{"aiming props", &DescribeAiming};

// The prop's frame is its update, then the engine's step.
class AimingComponent : public ComponentBase {
public:
    void Tick() override {
        if (AimingEntity* prop = AimingEntity::Cast(entity)) prop->Update();
        // The step runs even when the cast fails, so the engine's part of the frame is never lost.
        EntityTicker::Step(this);
    }
};

const Skeleton* SkeletonOf(const WorldEntity* entity) {
    const PoseComponent* pose = Entity::GetPoseComponent(entity);
    return pose != nullptr ? pose->skeleton : nullptr;
}

// Writes out only on success, so a caller can preset a fallback and ignore the result, as
// NamedPoint does.
bool BonePosition(const WorldEntity* entity, int32_t bone, Vec4* out) {
    Transform at;
    if (bone < 0 || !Skeleton::GetBoneTransform(SkeletonOf(entity), bone, &at)) return false;
    *out = at.position;
    return true;
}

bool IsActive(const AnimParameter* parameter) {
    const AnimSource* source = GetAnimSource(parameter);
    return source != nullptr && source->clip != 0;
}

// One spring step of the source's time toward `target`, and the time set.
void SpringTime(AnimParameter* parameter, float target, float* velocity) {
    AnimSource* source = GetAnimSource(parameter);
    if (source == nullptr) return;
    const float now = source->normalisedTime;
    // The velocity belongs to the caller and lives across frames, so the spring carries its speed
    // on when the target time changes.
    AnimSource::SetTime(
        source, SpringDamperStep(velocity, &now, &target, GetFrameDeltaTime(), AimingEntity::kAimSpringRate));
}

}  // namespace

AimingCounts GetAimingCounts() {
    // The lock makes the yaw figures belong to one sample; the three counters are read one by one
    // and may already be ahead of it.
    const std::lock_guard hold(g_yawLock);
    return {g_spawned.load(), g_updates.load(), g_aimedFrames.load(), g_yawLow,
            g_yawHigh,        g_lastYaw,        g_lastYawTime,        g_lastDistance};
}

void ResetAimingCounts() {
    g_spawned = 0;
    g_updates = 0;
    g_aimedFrames = 0;
    const std::lock_guard hold(g_yawLock);
    // With the mark cleared, the next sample starts a new range instead of widening one from 0.
    g_yawSeen = false;
    g_yawLow = g_yawHigh = g_lastYaw = g_lastYawTime = g_lastDistance = 0.0f;
}

AimingEntity::AimingEntity() {
    typeRecord = ClassRecord<AimingEntity>();
}

void AimingEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    // Unlike its family, the prop reads its parameters before the base initialise.
    targetName = SpawnParameterSet::GetU64(params, kTargetNameKey, kDefaultTargetName);
    targetPointName = SpawnParameterSet::GetU64(params, kTargetPointKey, kDefaultPoint);
    ownPointName = SpawnParameterSet::GetU64(params, kOwnPointKey, kDefaultPoint);
    weightClip = SpawnParameterSet::GetU64(params, kClipKey, kDefaultWeightClip);
    yawClip = SpawnParameterSet::GetU64(params, kClipKey, kDefaultYawClip);
    pitchClip = SpawnParameterSet::GetU64(params, kPitchClipKey, kDefaultPitchClip);
    range = SpawnParameterSet::GetFloat(params, kRangeKey, kDefaultRange);
    aimBoneName = SpawnParameterSet::GetU64(params, kAimBoneKey, kDefaultAimBone);
    // Update divides by both ranges, so a floor of 1 keeps a parameter of 0 or below from giving a
    // division by zero or a flipped sign.
    yawRange = std::max(SpawnParameterSet::GetFloat(params, kYawRangeKey, kDefaultAngleRange), 1.0f);
    pitchRange = std::max(SpawnParameterSet::GetFloat(params, kPitchRangeKey, kDefaultAngleRange), 1.0f);
    enabled = 1;
    PropEntity::SpawnInit(out, params);
    // A code of 1 or more goes back to the caller as the base left it, with no animation set up
    // and the spawn not counted.
    if (out->code >= 1) return;
    // The engine sets up a spawned entity's animation, and the bone defaults of one with a model,
    // right after its initialise; ours has no such hooks, so the prop asks for them here.
    if (AnimationComponent* animation = Entity::GetAnimationComponent(this)) {
        // The set-up has its own result, which is dropped, so it cannot replace the one in out.
        SpawnResult setUp;
        SetUpAnimation(animation, &setUp);
    }
    // Testing here keeps a prop without a model from logging the skip message in
    // ApplyBoneDefaults.
    if (Entity::GetModelComponent(this) != nullptr) ApplyBoneDefaults();
    ++g_spawned;
    *out = SpawnResult{};
}

void AimingEntity::HandleMessage(NamedMessage* message) {
    uint64_t word = 0;
    switch (message->id) {
        case kEnable:
            enabled = 1;
            return;
        case kDisable:
            enabled = 0;
            return;
        case kRetarget:
            // The current name is passed as the fallback. The cache needs no clearing, because
            // Update compares the cached entity's name hash with targetName.
            if (message->argCount >= 1) targetName = *EventArg::GetInt(message->Arg(0), &word, targetName);
            if (message->argCount >= 2)
                targetPointName = *EventArg::GetInt(message->Arg(1), &word, targetPointName);
            return;
        default:
            PropEntity::HandleMessage(message);
    }
}

LogicComponent* AimingEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<AimingComponent>(argument);
}

void* AimingEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

SpawnResult* AimingEntity::SetUpAnimation(AnimationComponent* component, SpawnResult* out) {
    *out = SpawnResult{};
    // Update looks the parameters up by these same names, so the two places must stay in step.
    AnimationComponent::EnsureParameter(component, kWeightParameter, 1, 1);
    AnimationComponent::EnsureParameter(component, kYawParameter, 2, 1);
    AnimationComponent::EnsureParameter(component, kPitchParameter, 2, 1);
    for (const uint64_t name : {kWeightParameter, kYawParameter, kPitchParameter})
        AnimationComponent::AddClipParameter(component, name);
    return out;
}

void AimingEntity::ApplyBoneDefaults() {
    // Without a model the defaults have nothing to name: reported and skipped, not a stop.
    if (Entity::GetModelComponent(this) == nullptr) {
        LogToChannel(1, "aiming prop %d: bone defaults without a model component are skipped", id);
        return;
    }
    ParameterSet* set = Entity::GetPointParameterSet(this);
    // Mode 1 marks the stored values as bone indices, which is what NamedPoint tests before it
    // reads one.
    ParameterSet::SetMode(set, 1);
    // Own and target point names default to this same key, so a prop spawned without point names
    // measures from this bone.
    ParameterSet::Store(set, kDefaultPoint, Skeleton::FindBone(SkeletonOf(this), kDefaultsBone));
}

Vec4 AimingEntity::NamedPoint(const WorldEntity* entity, uint64_t name) const {
    Vec4 out = transform.position;
    const ParameterSet* set = Entity::GetPointParameterSet(entity);
    uint8_t slot = ParameterSet::kNoIndex;
    Vec4 values[2];
    // An entry in the entity's point set wins; without a usable one, the name is tried as a bone
    // name further down.
    if (ParameterSet::TryGet(set, name, &slot) && ParameterSet::GetVector(set, slot, values)) {
        // A set marked with bones holds a bone index where others hold a place.
        if (set->mode != 1) return values[0];
        // The index travels in the x component as a float: 7.0 names bone 7.
        BonePosition(entity, static_cast<int32_t>(values[0].x), &out);
        return out;
    }
    BonePosition(entity, Skeleton::FindBone(SkeletonOf(entity), name), &out);
    return out;
}

void AimingEntity::Update() {
    ++g_updates;
    AnimationComponent* animation = Entity::GetAnimationComponent(this);
    AnimParameter* weight = AnimationComponent::FindParameter(animation, kWeightParameter);
    AnimParameter* yawParameter = AnimationComponent::FindParameter(animation, kYawParameter);
    AnimParameter* pitchParameter = AnimationComponent::FindParameter(animation, kPitchParameter);

    // The cache is refreshed when it went stale or names another entity than the target name.
    const WorldEntity* cached = targetCache.ResolveAndTouch();
    if (cached == nullptr || cached->nameHash != targetName)
        targetCache = EntityHandle::FromEntity(World::FindEntityByName(targetName));
    // Resolved again because the line above may have replaced the handle, possibly with one for no
    // entity.
    const WorldEntity* target = targetCache.ResolveAndTouch();

    // Without a target the distance stays at this value, while yaw and pitch keep their last
    // angles, so the springs still settle toward the last aim.
    distance = kFarDistance;
    if (target != nullptr) {
        const Vec4 a = NamedPoint(this, ownPointName);
        const Vec4 b = NamedPoint(target, targetPointName);
        Vec4 d = b - a;
        d.w = 0.0f;
        distance = Length3(d);
        if (g_aimingDebugDraw != 0) {
            DebugDrawStyle style;
            DebugDraw::InitParams(&style);
            // Uses the same limit as the aim value below: a distance equal to range already counts
            // as out of reach.
            style.colour = distance >= range ? kDebugColourRed : kDebugColourGreen;
            DebugDraw::DrawLine(style, a, b);
        }
        Vec4 forward = Transform::Rotate(&transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        Vec4 side = Transform::Rotate(&transform, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
        const Skeleton* skeleton = SkeletonOf(this);
        Transform bone;
        // With no bone name, or a bone that is not found, the axes of the prop's own transform
        // stay in use.
        if (aimBoneName != 0 &&
            Skeleton::GetBoneTransform(skeleton, Skeleton::FindBone(skeleton, aimBoneName), &bone)) {
            forward = Transform::Rotate(&bone, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
            side = Transform::Rotate(&bone, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
        }
        const float h = std::sqrt(d.x * d.x + d.z * d.z);
        yaw = 0.0f;
        pitch = 0.0f;
        // A target straight above or below has h of 0 and leaves both angles at 0. The test also
        // guards the divisions, since distance is at least h.
        if (h > 0.0f) {
            // For d of (3, 4, 0) the distance is 5 and asin(0.8) is about 0.927 radians; the minus
            // makes pitch negative for a higher target. The clamp keeps a ratio rounded past 1
            // from giving NaN.
            pitch = -(std::asin(std::clamp(d.y / distance, -1.0f, 1.0f)) * kDegreeFactor);
            const Vec4 across{d.x / h, 0.0f, d.z / h, 0.0f};
            Vec4 level{forward.x, 0.0f, forward.z, 0.0f};
            const float levelSquared = Dot3(level, level);
            // A forward axis pointing almost straight up has next to no level part, and scaling
            // that to length 1 would magnify noise, so the unlevelled axis is used.
            level = levelSquared > kSmallThreshold ? level * (1.0f / std::sqrt(levelSquared)) : forward;
            yaw = std::acos(std::clamp(Dot3(level, across), -1.0f, 1.0f)) * kDegreeFactor;
            // acos gives no sign, so the side axis supplies it. With forward along z, side along x
            // and a target along x, the angle is a quarter turn and yaw becomes negative.
            if (side.x * across.x + side.z * across.z > 0.0f) yaw = -yaw;
        }
    }

    AnimPlaySettings settings;
    AnimPlaySettings::Init(&settings, 1.0f, 0.5f, 0.0f);
    const uint64_t clips[3] = {weightClip, yawClip, pitchClip};
    AnimParameter* parameters[3] = {weight, yawParameter, pitchParameter};
    // Clips start only where none is playing; starting them every frame would keep restarting
    // them. This comes before the springs, which need a source to act on.
    for (int32_t i = 0; i < 3; ++i)
        if (parameters[i] != nullptr && !IsActive(parameters[i]))
            PlayAnimParameter(parameters[i], clips[i], settings);
    if (IsActive(yawParameter)) {
        // Maps the angle to a clip time with straight ahead in the middle. For a yawRange of 90,
        // yaw -45 gives 0.25, 0 gives 0.5, 90 gives 1, and 120 is clamped to 1.
        SpringTime(yawParameter, std::clamp((yaw / yawRange + 1.0f) * 0.5f, 0.0f, 1.0f), &yawVelocity);
        // Read after the spring step, so the summary records the time reached, not the time aimed
        // for.
        NoteYawTime(yaw, GetAnimSource(yawParameter)->normalisedTime, distance);
    }
    if (IsActive(pitchParameter))
        SpringTime(pitchParameter, std::clamp((pitch / pitchRange + 1.0f) * 0.5f, 0.0f, 1.0f),
                   &pitchVelocity);

    // All three parameters share this value. With a range of 10, a distance of 9.9 gives 1 and 10
    // gives 0. Disabling the prop lowers the value but does not stop the angle springs above.
    const float value = enabled != 0 && distance < range ? 1.0f : 0.0f;
    if (value == 1.0f) ++g_aimedFrames;
    for (AnimParameter* parameter : parameters)
        if (parameter != nullptr) AnimParameter::SetFloat(parameter, value, kBlendTime, 1);
}
