/*
 * Each update reads the request payload afresh, so a changed track, entity or settings record
 * takes effect without a new activation. CanRun decides activation; Update repeats its test and
 * adds the stop flag. ComputeMotion works on plain vectors and never touches the character. Its
 * result goes into the running Task78BB if there is one, otherwise into a newly pushed one.
 */
#include "behaviour/modules/behaviour_module41.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_ops.h"
#include "character/class/character_flags.h"
#include "character/class/pose_values.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"

namespace {

const Vec4 kTrackForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};

float Dot(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec4 Scaled(const Vec4& v, float s) {
    return Vec4{v.x * s, v.y * s, v.z * s, 0.0f};
}

Vec4 Sum(const Vec4& a, const Vec4& b) {
    return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}

Vec4 Difference(const Vec4& a, const Vec4& b) {
    return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

Vec4 Horizontal(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

// The unit vector along v, or the fallback where v is too short to have a direction.
Vec4 UnitOr(const Vec4& v, const Vec4& fallback) {
    const float lengthSq = Dot(v, v);
    // The test is negated so that a NaN length also takes the fallback. The limit is a squared
    // length, so vectors up to about 0.001 long count as having no direction.
    if (!(lengthSq > BehaviourModule41::kTinyLengthSq)) return fallback;
    return Scaled(v, 1.0f / std::sqrt(lengthSq));
}

const TypedPayloadC226* PayloadOf(const Character* character) {
    ActionRequestHolder* slot = RequestSlotOf(character);
    return slot != nullptr ? TypedPayloadC226::Cast(slot) : nullptr;
}

Vec4 TrackPoint(const uint8_t (&value)[16]) {
    Vec4 point;
    static_assert(sizeof point == sizeof value);
    std::memcpy(&point, value, sizeof point);
    return point;
}

Vec4 VelocityOf(WorldEntity* entity) {
    Vec4 velocity;
    // Characters are read through the global function; the leading :: names that one rather than
    // this function. Other entities report through GetMotion.
    if (const Character* character = CastToCharacter(entity)) return *::VelocityOf(character, &velocity);
    return *entity->GetMotion(&velocity);
}

}  // namespace

BehaviourModule41::BehaviourModule41() : BehaviourModule(kName) {
    TrackHelper::Construct(&motionHelper);
    NamedRef::InitEmpty(&settings);
}

BehaviourModule41::~BehaviourModule41() {
    TrackHelper::Destroy(&motionHelper);
}

bool BehaviourModule41::CanRun(const Character* character) {
    const TypedPayloadC226* payload = PayloadOf(character);
    return payload != nullptr && payload->target.Resolve() != nullptr;
}

bool BehaviourModule41::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    return CanRun(character);
}

void BehaviourModule41::Activate(Character* /*character*/, uint64_t /*value*/, uint64_t /*secondValue*/) {
    lastUpdate = kNeverTime;
}

void BehaviourModule41::End(Character* character) {
    // CanActivate does not look at this flag, so if it stayed set the next activation would end at
    // its first Update.
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    SetEntityPoseScalarOne(EntityOf(character));
}

uint64_t BehaviourModule41::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    moduleFlags |= kStopRequested;
    return 0;
}

float BehaviourModule41::GetMultiplier(Character* /*character*/, int32_t /*kind*/, float value) {
    return value;
}

Vec4 BehaviourModule41::BlendDirections(const Vec4& d, const Vec4& u, float k) {
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN;
    // the clamp keeps it in range.
    const float cosine = std::clamp(Dot(d, u), kTrackCosMin, kTrackCosMax);
    const float angle = std::acos(cosine);
    const float sine = std::sin(angle);
    // Near 0 and 180 degrees the sine goes to zero and the divisions below would blow up. For
    // exactly opposite directions and k = 0.5 the linear sum is zero, so UnitOr returns u.
    if (sine < kMinSine) return UnitOr(Sum(Scaled(d, 1.0f - k), Scaled(u, k)), u);
    // The weights are formed first, so a factor of 0 gives d itself.
    const float a = std::sin((1.0f - k) * angle) / sine;
    // With d = (0, 0, 1), u = (1, 0, 0) and k = 0.5 the angle is 90 degrees, both weights are
    // about 0.707 and the result is (0.707, 0, 0.707), still of unit length.
    const float b = std::sin(k * angle) / sine;
    return Sum(Scaled(d, a), Scaled(u, b));
}

TrackMotion BehaviourModule41::ComputeMotion(const Vec4& position, const Vec4& forward, const Vec4& velocity,
                                             const Vec4& p0, const Vec4& p1,
                                             const TrackFollowSettings& settings) {
    const float speed = std::sqrt(Dot(velocity, velocity));
    const Vec4 d = UnitOr(Difference(p1, position), forward);
    const Vec4 u = UnitOr(velocity, forward);
    const Vec4 trackDirection = UnitOr(Difference(p1, p0), forward);

    TrackMotion out{};
    out.along = BlendDirections(d, u, settings.blend);
    out.track = BlendDirections(trackDirection, u, settings.blend);

    // Projects the character onto the track line, measured horizontally. With p0 = (0, 0, 0), N =
    // (0, 0, 1) and position (2, 0, 5), alongTrack is 5, nearest is (0, 0, 5) and offset is (-2,
    // 0, 0), pointing from the character back to the line.
    const float alongTrack = Dot(Horizontal(Difference(position, p0)), out.track);
    const Vec4 nearest = Sum(p0, Scaled(out.track, alongTrack));
    const Vec4 offset = Horizontal(Difference(nearest, position));
    // Removing the part of the offset that lies along E leaves a purely sideways pull, so the
    // correction does not alter the speed along E.
    const Vec4 lateral = Difference(offset, Scaled(out.along, Dot(out.along, offset)));

    const float alignWeight = Curve::EvaluateB(Dot(forward, out.track), &settings.alignment);
    const float correctWeight = Curve::EvaluateB(std::sqrt(Dot(lateral, lateral)), &settings.trackCorrection);
    const Vec4 correction = std::sqrt(Dot(offset, offset)) > kTrackTolerance
                                ? Scaled(lateral, alignWeight * correctWeight)
                                : Vec4{};

    // The entity's speed along E is shifted by the curve's value at this distance. The comparisons
    // are strict: 4.0 still gives kBriskKey, 2.0 gives key 0 with mode 2, and 0.3 gives key 0 with
    // mode 1.
    const float value = Curve::EvaluateB(alongTrack, &settings.speedValue) + Dot(out.along, velocity);
    if (value > kFastValue) {
        out.speedKey = kFastKey, out.mode = 2;
    } else if (value > kBriskValue) {
        out.speedKey = kBriskKey, out.mode = 2;
    } else {
        out.speedKey = 0, out.mode = value < kSlowValue ? 1 : 2;
    }
    out.motion = Sum(Scaled(out.along, speed), correction);
    return out;
}

bool BehaviourModule41::Update(Character* character) {
    if ((moduleFlags & kStopRequested) != 0) return false;
    const TypedPayloadC226* payload = PayloadOf(character);
    WorldEntity* target = payload != nullptr ? payload->target.Resolve() : nullptr;
    if (target == nullptr) return false;

    if (!NamedRef::IsSet(&settings) || settings.id != payload->valueC) {
        NamedRef named;
        NamedRef::Init(&named, payload->valueC, kSettingsGroup);
        NamedRef::Assign(&settings, named);
    }
    const auto* record = static_cast<const TrackFollowSettings*>(NamedRef::Data(&settings));
    // Without a record these zeroed settings apply; their blend of 0 leaves both directions
    // unturned.
    const TrackFollowSettings none{};
    const Vec4 forward = Transform::Rotate(&EntityOf(character)->transform, kTrackForwardAxis);
    const TrackMotion motion = ComputeMotion(EntityOf(character)->transform.position, forward,
                                             VelocityOf(target), TrackPoint(payload->valueB),
                                             TrackPoint(payload->valueA), record != nullptr ? *record : none);
    lastUpdate = GetOwnerClock(this)->now;

    MovementFlagsOf(character)[0] |= kMovementHandedOver;
    auto* running = dynamic_cast<Task78BB*>(ModuleSteps::CurrentTask(character));
    if (running != nullptr && ModuleSteps::IsRunning(running)) {
        // The task's target position carries the motion vector here, not a place in the world.
        running->SetTargetPosition(motion.motion);
        running->SetMoveMode(motion.mode);
        running->SetGroupStateHash(motion.speedKey);
        return true;
    }
    Task78BBParams params;
    Task78BBParams::Init(&params);
    params.targetPosition = motion.motion;
    params.settings.moveMode = motion.mode;
    params.settings.groupStateHash = motion.speedKey;
    params.settings.floatSetting = kTrackTaskValue;
    ModuleSteps::PushTask(character, Task78BBParams::kTypeId, params);
    TrackFlagsOf(character) |= kTrackTaskHandedOver;
    return true;
}

// Filed under its slot, so a character whose type lists slot 41 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule41>(41);
