// What a carrier answers about its shape and motion: seat transforms, its travel direction and
// the point ahead, aim points turned to the way it may go, its footprint, the saddle and marker
// points, the player's carrier's yaw and the follow blends.

#include <algorithm>
#include <cmath>

#include "character/variants/character_variants.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/motion_channel.h"
#include "engine/core/time.h"
#include "engine/data/curve.h"
#include "engine/players/controller_link.h"
#include "engine/spatial/collision_object.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "options/game_clock.h"

namespace {

constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kShortLength = 1.0e-4f;
constexpr float kSmallSine = 1.0e-3f;
constexpr float kLowerCosine = -0.999f;
constexpr float kCurrentSpeedFallback = 0.0f;
// The footprint's corners in the carrier's frame.
constexpr Vec4 kCorners[4] = {{-0.6f, 0.0f, 1.2f, 0.0f},
                              {0.6f, 0.0f, 1.2f, 0.0f},
                              {-0.6f, 0.0f, -1.2f, 0.0f},
                              {0.6f, 0.0f, -1.2f, 0.0f}};

Vec4 Flat(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

Vec4 Normalised(const Vec4& v, const Vec4& fallback) {
    const float length = Length3(v);
    return length > kShortLength ? v * (1.0f / length) : fallback;
}

Vec4 HorizontalForward(const CharacterVariantB* c) {
    return Normalised(Flat(Transform::Rotate(&c->transform, kForwardAxis)), kForwardAxis);
}

Vec4 Slerp(const Vec4& d1, const Vec4& d2, float t) {
    const float angle = std::acos(std::clamp(Dot3(d1, d2), kLowerCosine, 1.0f));
    const float sine = std::sin(angle);
    if (sine < kSmallSine) return Normalised(d1 * (1.0f - t) + d2 * t, d2);
    return (d1 * std::sin((1.0f - t) * angle) + d2 * std::sin(t * angle)) * (1.0f / sine);
}

// The turn the gait test allows from the forward toward the wanted direction: the wanted one
// while the navigation blocks nothing, else the forward.
Vec4 AllowedDirection(const CharacterVariantB* c, const Vec4& wanted) {
    const GaitTestObject* test = c->gaitNavHelper;
    if (test != nullptr && test->blocked != 0) return HorizontalForward(c);
    return wanted;
}

}  // namespace

Transform* CharacterVariantB::GetSeatTransform(const CharacterVariantB* carrier, Transform* out,
                                               int32_t slot) {
    return GetSeatAnchor(carrier, out, slot == 1 ? 1 : 0);
}

Vec4* CharacterVariantB::GetTravelDirection(const CharacterVariantB* carrier, Vec4* out) {
    const Vec4 forward = HorizontalForward(carrier);
    const TravelPath* path = carrier->GetCurrentPathObject();
    if (path == nullptr) {
        *out = forward;
        return out;
    }
    const float t = carrier->motionObject != nullptr ? carrier->motionObject->pathBlend : 0.0f;
    const Vec4 d1 = Normalised(Flat(path->directions[0]), forward);
    const Vec4 d2 = Normalised(Flat(path->directions[1]), d1);
    *out = Normalised(Flat(Slerp(d1, d2, std::clamp(t, 0.0f, 1.0f))), forward);
    return out;
}

Transform* CharacterVariantB::GetTravelTransform(const CharacterVariantB* carrier, Transform* out,
                                                 const Vec4* position) {
    Vec4 direction{};
    GetTravelDirection(carrier, &direction);
    out->position = position != nullptr ? *position : carrier->transform.position;
    Quat::FromDirection(&out->rotation, direction, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    return out;
}

Vec4* CharacterVariantB::GetPointAhead(const CharacterVariantB* carrier, Vec4* out) {
    Vec4 direction{};
    GetTravelDirection(carrier, &direction);
    Vec4 velocity{};
    carrier->GetVelocity(&velocity);
    const float speed = carrier->motionObject != nullptr ? Length3(velocity) : kCurrentSpeedFallback;
    *out = carrier->transform.position + direction * (speed * kPointAheadFactor);
    return out;
}

Vec4* CharacterVariantB::GetRedirectedAimPoint(const CharacterVariantB* carrier, Vec4* out,
                                               const Vec4& point) {
    const Vec4 position = carrier->transform.position;
    const Vec4 d = point - position;
    const float h = Length3(Flat(d));
    const Vec4 r = AllowedDirection(carrier, Normalised(Flat(d), HorizontalForward(carrier)));
    *out = position + Vec4{h * r.x, d.y, h * r.z, 0.0f};
    return out;
}

CharacterVariantB::AimRequest* CharacterVariantB::ResolveAimRequest(const CharacterVariantB* carrier,
                                                                    AimRequest* request) {
    Vec4 point{};
    switch (request->mode) {
        case 0:
        case 3:
            point = carrier->transform.position + HorizontalForward(carrier) * kAimDistance;
            break;
        case 1:
            point = request->pointA;
            break;
        case 2:
            point = request->pointB;
            break;
        default:
            break;
    }
    GetRedirectedAimPoint(carrier, &request->pointA, point);
    request->mode = 1;
    return request;
}

void CharacterVariantB::UpdateFootprint(CharacterVariantB* carrier) {
    if (carrier->collisionMarked == 0) return;
    for (int32_t i = 0; i < 4; ++i)
        carrier->footprint[i] =
            carrier->transform.position + Transform::Rotate(&carrier->transform, kCorners[i]);
    ++carrier->footprintUpdates;
    CollisionObjects::SetFootprint(carrier, carrier->footprint);
}

Vec4* CharacterVariantB::GetSaddlePoint(const WorldEntity* entity, Vec4* out) {
    const auto* carrier = CastAny(const_cast<WorldEntity*>(entity));
    *out = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    if (carrier == nullptr) return out;
    Vec4 point{};
    *out = carrier->Character::GetNamedPoint(kSaddleBone, &point) ? point : carrier->transform.position;
    return out;
}

bool CharacterVariantB::IsNearerSecondMarker(const CharacterVariantB* carrier) {
    Vec4 first = carrier->transform.position;
    Vec4 second = carrier->transform.position;
    carrier->Character::GetNamedPoint(kFirstMarker, &first);
    carrier->Character::GetNamedPoint(kSecondMarker, &second);
    const Vec4 position = carrier->transform.position;
    const float a = HorizontalDistance(position, first);
    const float b = HorizontalDistance(position, second);
    return a * a >= b * b;
}

Vec4* CharacterVariantB::GetPlayerCarrierYaw(const CharacterVariantB* carrier, Vec4* out) {
    const CharacterVariantB* source = carrier;
    if (const ControllerLink* link = ControllerLinks::Get(GetPlayerCharacter()))
        if (const CharacterVariantB* ridden = CastAny(link->carrier.Resolve())) source = ridden;
    const Quat& q = source->transform.rotation;
    const float length = std::sqrt(q.y * q.y + q.w * q.w);
    *out =
        length > kShortLength ? Vec4{0.0f, q.y / length, 0.0f, q.w / length} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    return out;
}

Vec4* CharacterVariantB::BlendFollowPoint(const CharacterVariantB* carrier, Vec4* out, const Vec4& p) {
    const FollowState& follow = carrier->followState;
    const double elapsed = TimeToSeconds(NowOf(carrier) - follow.lastActiveTime);
    const float g = follow.lastActiveTime == kNeverTime
                        ? 1.0f
                        : std::clamp(static_cast<float>(elapsed) / kFollowDuration, 0.0f, 1.0f);
    const float f = std::clamp(follow.ramp, 0.0f, 1.0f);
    *out = ((p + follow.lateralOffset - follow.followPoint) * g + follow.followPoint - p) * f + p;
    return out;
}

Vec4* CharacterVariantB::BlendToSettingsTarget(const CharacterVariantB* carrier, Vec4* out, const Vec4& p) {
    const Settings* settings = GetSettings(carrier);
    const Vec4 target = settings != nullptr ? settings->target : p;
    *out = p + (target - p) * std::clamp(carrier->followState.blend, 0.0f, 1.0f);
    return out;
}

bool CharacterVariantB::ShiftPathPoints(CharacterVariantB* carrier, int32_t a, const Vec4& from,
                                        const Vec4& to) {
    const Vec4 shift = Flat(to - from);
    TravelPath* path = carrier->RelocatePathObject(a);
    if (!TravelPath::IsOfKind(path)) return false;
    path->points[0] = path->points[0] + shift;
    path->points[1] = path->points[1] + shift;
    path->lastPoint = path->points[1];
    return true;
}

const CharacterVariantB::QueryRecord* CharacterVariantB::FindQueryRecord(uint64_t key) {
    return key != 0 ? static_cast<const QueryRecord*>(NameRegistry::Get(key)) : nullptr;
}

bool CharacterVariantB::GetAttachmentVector(uint64_t record, Vec4* out) const {
    const QueryRecord* found = FindQueryRecord(record);
    if (found == nullptr || found->holdsVector == 0) return false;
    *out = found->vector;
    return true;
}

int32_t CharacterVariantB::GetRecordValue(uint64_t record, int32_t index) const {
    const QueryRecord* found = FindQueryRecord(record);
    // An index outside the record's four values reads nothing.
    if (found == nullptr || index < 0 || index >= 4) return 0;
    return found->ints[index];
}

float CharacterVariantB::GetCurvedRecordFloat(uint64_t record) const {
    const float value = GetRecordFloat(record);
    const auto* curve = static_cast<const Curve*>(NamedRef::Get(&auxRecordRef));
    return curve != nullptr ? Curve::EvaluateB(value, curve) : value;
}

float CharacterVariantB::GetRecordFloat(uint64_t record) const {
    const QueryRecord* found = FindQueryRecord(record);
    return found != nullptr ? found->value : 0.0f;
}

namespace {

Vec4* ThresholdSum(const CharacterVariantB* carrier, int32_t first, Vec4* out) {
    const CharacterVariantB::Settings* settings = CharacterVariantB::GetSettings(carrier);
    const float a = settings != nullptr ? settings->values[first] : 0.0f;
    const float b = settings != nullptr ? settings->values[first + 1] : 0.0f;
    const float k = CharacterVariantB::kThresholdK;
    *out = CharacterVariantB::kFixedVectors[0] * ((a > k ? a : 0.0f) + (b > k ? b : 0.0f));
    return out;
}

}  // namespace

Vec4* CharacterVariantB::GetThresholdSumA(Vec4* out) const {
    return ThresholdSum(this, 0, out);
}

Vec4* CharacterVariantB::GetThresholdSumB(Vec4* out) const {
    return ThresholdSum(this, 2, out);
}

int32_t CharacterVariantB::GetRecordVectors(const uint64_t* records, int32_t count, Vec4* out) const {
    const int32_t n = std::clamp(count, 0, 4);
    int32_t written = 0;
    for (int32_t i = 0; i < n; ++i) {
        const QueryRecord* found = FindQueryRecord(records[i]);
        if (found == nullptr) continue;
        const Vec4& v = found->vector;
        const Vec4& none = kInvalidPosition;
        const bool sentinel = v.x == none.x && v.y == none.y && v.z == none.z && v.w == none.w;
        out[written++] = sentinel ? Vec4{} : v;
    }
    return written;
}

int32_t CharacterVariantB::GetRecordInts(const uint64_t* records, int32_t count, int32_t* out) const {
    const int32_t n = std::clamp(count, 0, 4);
    int32_t written = 0;
    for (int32_t i = 0; i < n; ++i)
        if (const QueryRecord* found = FindQueryRecord(records[i])) out[written++] = found->ints[0];
    return written;
}

const MotionChannelBoneRecord* CharacterVariantB::GetMotionChannelBoneRecord() const {
    return MotionChannel::FindBoneRecord(motionChannel, kChannelBone);
}

Vec4* CharacterVariantB::GetAnimationStateVector(Vec4* out) const {
    const AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(this));
    const AnimState* state = graph != nullptr ? graph->activeState : nullptr;
    *out = state != nullptr ? state->stateVector : Vec4{};
    return out;
}

Vec4* CharacterVariantB::GetSmoothedPosition(Vec4* out) const {
    *out = smoothedPosition.position;
    out->y = smoothedPosition.height;
    return out;
}

int32_t CharacterVariantB::GetFixedVectors(Vec4* out, int32_t count) const {
    const int32_t n = std::clamp(count, 0, 2);
    for (int32_t i = 0; i < n; ++i) out[i] = kFixedVectors[i];
    return n;
}

Character::LimitTuning* CharacterVariantB::GetLimitTuning(LimitTuning* out) const {
    *out = LimitTuning{};
    out->second = -1.25f;
    out->first = 3.0f;
    out->flag = 1;
    out->last = 0.025f;
    return out;
}

Character::TuningFloats* CharacterVariantB::GetTuningFloats(TuningFloats* out) const {
    Character::GetTuningFloats(out);
    out->values[1] = 0.2f;
    out->values[2] = 0.3f;
    out->values[3] = 0.09f;
    out->values[4] = 0.05f;
    return out;
}
