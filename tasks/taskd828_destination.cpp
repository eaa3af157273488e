// The follow task's decision: where around its target a character should stand, or whether
// it should stay where it is.

#include <algorithm>
#include <cmath>

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/occupied_points.h"
#include "engine/navigation/region_sets.h"
#include "engine/world/entity_targets.h"
#include "knowledge/gait_range.h"
#include "options/frame_state.h"
#include "tasks/straight_query.h"
#include "tasks/taskd828.h"

namespace {

constexpr float kFullTurn = 6.28318531f;
constexpr float kDirectionDivisor = 22.0f;
constexpr float kRadiansToDegrees = 57.2957795f;
constexpr Vec4 kBaseDirection{1.0f, 0.0f, 0.0f, 0.0f};
constexpr Vec4 kLocalForward{0.0f, 0.0f, 1.0f, 0.0f};
// Motion: a speed above this counts as moving; the cosines of going one way and of the
// character lying ahead of the target; the escort distance and speed scales.
constexpr float kMovingSpeed = 0.5f;
constexpr float kSameDirCos = 0.7f;
constexpr float kAheadCos = 0.5f;
constexpr float kEscortDistance = 6.0f;
constexpr float kEscortSpeedScaleA = 0.8f;
constexpr float kEscortSpeedScaleB = 0.8f;
constexpr float kSearchLimit = 30.0f;
// Candidates: the steepest slope, how near to itself a character does not go, the travel
// estimate of an unreachable point, and the occupied-point margins.
constexpr float kMaxSlope = 1.0f;
constexpr float kTooCloseToSelfSq = 0.25f;
constexpr float kHeightWeight = 2.0f;
constexpr float kTravelScale = 1.5f;
constexpr float kOccupiedMargin = 0.5f;
constexpr float kOccupiedHeight = 2.0f;
constexpr float kNearDestinationSq = 1.0f;
// The score's factors and ranges.
constexpr float kMoveStateBlend = 0.5f;
constexpr float kTargetDistanceScale = 1.0f;
constexpr float kTurnRange = 180.0f;
constexpr float kTurnFactorA = 0.6f;
constexpr float kApproachAngleA = 30.0f;
constexpr float kApproachAngleB = 90.0f;
constexpr float kApproachFactor = 0.7f;
constexpr float kClearanceFull = 0.2f;  // the stop blend's value
constexpr float kClearanceLow = 0.0f;
constexpr float kClearanceHigh = 1.0f;
constexpr float kClearanceFactorLow = 0.5f;
constexpr float kAlignThreshold = 0.3f;  // also the blocked factor
constexpr float kAlignFactor = 0.8f;
constexpr float kClosedFactor = 0.5f;
// The decision: the closing-speed clamp, the stay limits and the waiting band.
constexpr float kClosingMin = -2.0f;
constexpr float kClosingMax = 2.0f;
constexpr float kClosingHeight = 0.7f;
constexpr float kPointMargin = 0.1f;
constexpr float kStayLimit = 2.0f;
constexpr float kStayLimitMoving = 1.0f;
constexpr float kFollowCos = 0.5f;
constexpr float kFollowDistance = 3.0f;
constexpr float kWaitBand = 2.0f;
// The anchor: how far the target may stand from its own location and how far ahead of a
// moving target the anchor goes.
constexpr float kAnchorNear = 2.0f;
constexpr float kAnchorSpeed = 2.0f;
constexpr float kAnchorStep = 0.5f;  // also the fixed curve's gap
// The distance curve's corners.
constexpr float kCurveStart = 1.0f;
constexpr float kCurveStartB = 2.0f;
constexpr float kCurveGap = 0.5f;
constexpr float kCurveScaleA = 0.6f;
constexpr float kCurveOffsetB = 1.0f;
constexpr float kCurveCapC = 4.0f;
constexpr float kCurveScaleC = 0.5f;
constexpr float kCurveOffsetC = 1.5f;
constexpr float kCurveCapD = 8.0f;
constexpr float kCurveScaleD = 1.0f;
constexpr float kCurveOffsetD = 3.0f;
constexpr float kCurveCapE = 16.0f;
constexpr float kCurveScaleE = 2.0f;
constexpr float kCurveOffsetE = 6.0f;
constexpr float kCurveYD = 0.5f;
constexpr float kCurveYE = 0.2f;
constexpr float kFixedCurveStart = 1.0f;
constexpr float kFixedCurveStartEscort = 0.5f;
constexpr float kPathDirSpeed = 0.5f;
constexpr float kSegmentMinSq = 0.04f;
constexpr float kCylinderRadiusSq = 0.5f;
constexpr float kCylinderLow = -0.5f;
constexpr float kCylinderHigh = 2.0f;

struct Candidate {
    LocationRef location;
    float score = 0.0f;
    float travel = 0.0f;
    float angle = 0.0f;
};

Vec4 Horizontal(Vec4 v) {
    v.y = 0.0f;
    v.w = 0.0f;
    return v;
}

float Length(const Vec4& v) {
    return std::sqrt(Dot3(v, v));
}

Vec4 Unit(const Vec4& v) {
    const float length = Length(v);
    if (!(length > 1.0e-4f)) return Vec4{};
    return v * (1.0f / length);
}

Vec4 RotateAboutUp(const Vec4& v, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vec4{v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f};
}

// The straight estimate of an unreachable travel: the height counts double, and the whole
// is scaled up.
float StraightTravel(const Vec4& from, const Vec4& to) {
    Vec4 d = to - from;
    d.y *= kHeightWeight;
    return Length(d) * kTravelScale;
}

Vec4 VelocityOf(const WorldEntity* entity) {
    Vec4 v{};
    if (const Character* c = Character::Cast(const_cast<WorldEntity*>(entity))) c->GetVelocity(&v);
    return Horizontal(v);
}

bool IsVariantB(const WorldEntity* entity) {
    return entity != nullptr && CharacterVariantB::CastAny(const_cast<WorldEntity*>(entity)) != nullptr;
}

bool IsVariantA(const WorldEntity* entity) {
    return entity != nullptr && CharacterVariantA::CastAny(const_cast<WorldEntity*>(entity)) != nullptr;
}

bool NearOccupiedPoint(const Vec4* points, int32_t count, const Vec4& p) {
    for (int32_t i = 0; i < count; ++i) {
        const float dx = p.x - points[i].x;
        const float dz = p.z - points[i].z;
        const float reach = points[i].w + kOccupiedMargin;
        if (dx * dx + dz * dz < reach * reach && std::fabs(p.y - points[i].y) < kOccupiedHeight) return true;
    }
    return false;
}

}  // namespace

// ---- curves ----

void FollowCurve::Add(float px, float py) {
    if (count >= kCapacity) return;
    x[count] = px;
    y[count] = py;
    ++count;
}

float FollowCurve::EvaluateAt(float at) const {
    if (count == 0) return 0.0f;
    if (at <= x[0]) return y[0];
    for (int32_t i = 1; i < count; ++i) {
        if (at > x[i]) continue;
        const float span = x[i] - x[i - 1];
        const float t = span > 0.0f ? (at - x[i - 1]) / span : 1.0f;
        return y[i - 1] + (y[i] - y[i - 1]) * t;
    }
    return y[count - 1];
}

float FollowCurve::QueryThreshold() const {
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i)
        if (y[i] > y[best]) best = i;
    return count > 0 ? x[best] : 0.0f;
}

FollowCurve TaskD828::MakeDistanceCurve(const Character* character, float e) const {
    const float b = IsVariantB(character) ? kCurveStartB : kCurveStart;
    FollowCurve curve;
    curve.Add(b, 0.0f);
    curve.Add(std::max(b + kCurveGap, e * kCurveScaleA), 1.0f);
    curve.Add(e + kCurveOffsetB, 1.0f);
    curve.Add(e + std::min(kCurveCapC, e * kCurveScaleC + kCurveOffsetC), 0.85f);
    // Without a controller object the default pair of heights always applies.
    curve.Add(e + std::min(kCurveCapD, e * kCurveScaleD + kCurveOffsetD), kCurveYD);
    curve.Add(e + std::min(kCurveCapE, e * kCurveScaleE + kCurveOffsetE), kCurveYE);
    curve.Add(400.0f, 0.001f);
    return curve;
}

FollowCurve TaskD828::MakeFixedCurve(const WorldEntity* entity, bool escort) {
    FollowCurve curve;
    if (IsVariantB(entity)) {
        curve.Add(1.9f, 0.01f);
        curve.Add(2.5f, 1.0f);
        curve.Add(40.0f, 0.52f);
        curve.Add(60.0f, 0.25f);
        return curve;
    }
    const float x0 = escort ? kFixedCurveStartEscort : kFixedCurveStart;
    curve.Add(x0, 0.01f);
    curve.Add(x0 + kAnchorStep, 1.0f);
    curve.Add(40.0f, 0.52f);
    curve.Add(59.0f, 0.18f);
    return curve;
}

void TaskD828::BuildDistanceCurve(uint8_t* out) const {
    FollowCurve curve;
    if (const Character* c = OwnerCharacter()) curve = MakeDistanceCurve(c, PreferredDistanceFor(c));
    std::memcpy(out, &curve, sizeof curve);
}

void TaskD828::BuildFixedCurve(uint8_t* out) const {
    const FollowCurve curve = MakeFixedCurve(OwnerCharacter(), escortMatch != 0);
    std::memcpy(out, &curve, sizeof curve);
}

// ---- support operations ----

LocationRef TaskD828::FindAnchorLocation(const Character* character, float distance) const {
    // No engine carrier carries a target here, so the anchor is made from the target alone.
    const LocationRef reference = Character::ResolveLocation(character, targetEntity->transform.position);
    if (!LocationRef::IsValid(reference)) return LocationRef::Empty();
    const Vec4 from = LocationRef::GetPosition(reference);
    if (Length(targetEntity->transform.position - from) > kAnchorNear) return LocationRef::Empty();
    const bool walking =
        Locomotion::IsUnblocked(targetEntity) && Locomotion::GetRemainingPathLength(targetEntity) != 0.0f;
    if (!walking) return reference;
    // The goal: where a walking character will be a little ahead; another entity's motion stands
    // in for it.
    Vec4 goal = from + Unit(VelocityOf(targetEntity)) * kAnchorSpeed;
    if (const Character* walker = Character::Cast(targetEntity)) {
        Transform ahead;
        goal = Character::ComputeGoalPointAndFacing(walker, &ahead, kAnchorSpeed, nullptr, nullptr)->position;
    }
    Vec4 move = goal - from;
    move.w = 0.0f;
    if (move.x == 0.0f && move.y == 0.0f && move.z == 0.0f) return reference;
    const float limit = std::min(distance * kAnchorStep, kAnchorSpeed);
    if (Length(move) > limit) move = Unit(move) * limit;
    Vec4 end{};
    if (RunStraightQuery(reference, move, 0, &end) != NavRayQueries::kReached) return reference;
    return Character::ResolveLocation(character, end);
}

Vec4 TaskD828::PathDirection(const WorldEntity* entity) {
    // The engine keeps no per-entity path here: the direction the entity walks stands for it.
    const Vec4 velocity = VelocityOf(entity);
    return Length(velocity) > kPathDirSpeed ? Unit(velocity) : Vec4{};
}

float TaskD828::SquaredDistanceToPath(const NavPath* path, const Vec4& point) {
    if (path == nullptr || path->count < 2 || path->count > path->PointLimit()) return 0.0f;
    float best = FLT_MAX;
    for (uint32_t i = 0; i + 1 < path->count; ++i) {
        const Vec4 a = path->PointAt(i);
        const Vec4 ab = path->PointAt(i + 1) - a;
        const float lengthSq = Dot3(ab, ab);
        const float t = lengthSq > 0.0f ? std::clamp(Dot3(point - a, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
        const Vec4 d = point - (a + ab * t);
        best = std::min(best, Dot3(d, d));
    }
    return best;
}

Vec4 TaskD828::FirstLongSegmentDirection(const NavPath* path) {
    if (path == nullptr) return Vec4{};
    for (uint32_t i = 0; i + 1 < path->count; ++i) {
        const Vec4 d = Horizontal(path->PointAt(i + 1) - path->PointAt(i));
        if (Dot3(d, d) > kSegmentMinSq) return Unit(d);
    }
    return Vec4{};
}

bool TaskD828::AnyPointInCylinder(const Vec4* points, int32_t count, const Vec4& point) {
    for (int32_t i = 0; i < count; ++i) {
        const float dx = points[i].x - point.x;
        const float dz = points[i].z - point.z;
        const float height = points[i].y - point.y;
        if (dx * dx + dz * dz < kCylinderRadiusSq && height > kCylinderLow && height < kCylinderHigh)
            return true;
    }
    return false;
}

// ---- the decision ----

bool TaskD828::ChooseDestination(Character* character) {
    if (!ResolveTarget(character)) return false;
    const GaitMoveSet* const moveSets[3] = {nullptr, nullptr, nullptr};
    if (!ComputeTripleRange(character, settings->minMode, settings->maxMode, moveSets, modeValueA, modeValueB,
                            false))
        return true;
    unseen = Character::HasDistinguishedLookupEntry(character) && !Entity::IsInView(character) ? 1 : 0;
    ExpireRememberedPoints(character);
    const Vec4 p = character->transform.position;
    const Vec4 t = targetEntity->transform.position;
    const LocationRef own = Character::ResolveLocation(character, p);
    if (!LocationRef::IsValid(own)) return true;
    const float e = PreferredDistanceFor(character);
    LocationRef anchor = FindAnchorLocation(character, e);
    const bool charIsA = IsVariantA(character);
    const bool charIsB = IsVariantB(character);
    const bool moving = InMoveState();

    const Vec4 vT = VelocityOf(targetEntity);
    const Vec4 vC = VelocityOf(character);
    const float speedT = Length(vT);
    const bool movingT = speedT > kMovingSpeed;
    const bool movingC = Length(vC) > kMovingSpeed;
    const Vec4 toTarget = t - p;
    const float dist3 = Length(toTarget);
    const bool sameDir = movingT && movingC && Dot3(Unit(vT), Unit(vC)) > kSameDirCos;
    const bool ahead = movingT && Dot3(Unit(toTarget) * -1.0f, Unit(vT)) > kAheadCos;
    escortMatch =
        sameDir && ahead && dist3 < kEscortDistance && moving && speedT > modeValueA[1] * kEscortSpeedScaleA;
    escortFast = escortMatch != 0 && speedT > modeValueA[2] * kEscortSpeedScaleB;

    const bool search =
        LocationRef::IsValid(anchor) && e <= kSearchLimit && (!charIsB || IsVariantB(targetEntity));
    float anchorDist = kUnreachable;
    if (LocationRef::IsValid(anchor)) {
        anchorDist = Character::NavDistanceTo(character, anchor);
        if (anchorDist == kUnreachable) anchorDist = StraightTravel(p, LocationRef::GetPosition(anchor));
    }

    Candidate best;
    if (search) {
        const Vec4 forward = Unit(Horizontal(Transform::Rotate(&targetEntity->transform, kLocalForward)));
        const Vec4 back = (Dot3(forward, forward) > 0.0f ? forward : kLocalForward) * -1.0f;
        Vec4 occupied[OccupiedPoints::kCapacity];
        const int32_t occupiedCount = OccupiedPoints::Copy(occupied, OccupiedPoints::kCapacity);
        const FollowCurve distanceCurve = MakeDistanceCurve(character, e);
        const FollowCurve travelCurve = MakeFixedCurve(character, escortMatch != 0);
        const float u = travelCurve.QueryThreshold();
        probeIndex %= kDirections;
        const Vec4 pathDir = PathDirection(character);
        const Vec4 anchorPoint = LocationRef::GetPosition(anchor);
        // Without a carrier the 23rd candidate, the current destination, is never considered.
        for (int32_t i = 0; i < kDirections; ++i) {
            const float theta = static_cast<float>(i) * kFullTurn / kDirectionDivisor;
            const Vec4 ring = RotateAboutUp(kBaseDirection, theta);
            const Vec4 point = anchorPoint + ring * e;
            const Vec4 rise = point - anchorPoint;
            const float horizontal = Length(Horizontal(rise));
            if (!(horizontal > 0.0f) || std::fabs(rise.y) / horizontal >= kMaxSlope) continue;
            const LocationRef location = Character::ResolveLocation(character, point);
            if (!LocationRef::IsValid(location)) continue;
            const Vec4 at = LocationRef::GetPosition(location);
            const float spread = Length(Horizontal(at - anchorPoint));
            float travel = Character::NavDistanceTo(character, location);
            if (travel == kUnreachable) {
                const Vec4 self = Horizontal(at - p);
                if (Dot3(self, self) < kTooCloseToSelfSq) continue;
                travel = StraightTravel(p, at);
            }
            float turn = 0.0f;
            if (chosenAngle != kNoAngle) {
                const float d = std::fabs(theta - chosenAngle);
                turn = std::min(kFullTurn - d, d) * kRadiansToDegrees;
            }
            NavPath path;
            Character::NavQueryInto(character, &path, location);
            const Vec4 pathDir2 = FirstLongSegmentDirection(&path);
            if (NearOccupiedPoint(occupied, occupiedCount, at) || IsNearRememberedPoint(at)) continue;
            float travelFactor = NeutralFactor;
            const Vec4 fromDestination = at - LocationRef::GetPosition(destination);
            const bool nearDestination = LocationRef::IsValid(destination) &&
                                         Dot3(fromDestination, fromDestination) < kNearDestinationSq;
            if (!(travel <= u && (!moving || nearDestination))) {
                const float k = moving ? kMoveStateBlend : NeutralFactor;
                travelFactor = k * travelCurve.EvaluateAt(travel) + (NeutralFactor - k);
            }
            const float distanceFactor = distanceCurve.EvaluateAt(spread * kTargetDistanceScale);
            if (distanceFactor == 0.0f) continue;
            const float turnFactor = RemapClamped(0.0f, kTurnRange, NeutralFactor, kTurnFactorA, turn);
            const float approachDot = std::clamp(Dot3(ring, back), kClearanceFull, NeutralFactor);
            const float approachAngle = std::acos(approachDot) * kRadiansToDegrees;
            const float approachFactor =
                RemapClamped(kApproachAngleA, kApproachAngleB, kApproachFactor, NeutralFactor, approachAngle);
            const float clearance = directionClearance[i];
            const float clearanceFactor = clearance == kClearanceFull
                                              ? NeutralFactor
                                              : RemapClamped(kClearanceLow, kClearanceHigh,
                                                             kClearanceFactorLow, NeutralFactor, clearance);
            float alignFactor = NeutralFactor;
            if (moving && Dot3(pathDir, pathDir) > 0.0f)
                alignFactor =
                    Dot3(pathDir2, pathDir2) == 0.0f || Dot3(Horizontal(pathDir), pathDir2) <= kAlignThreshold
                        ? kAlignFactor
                        : NeutralFactor;
            const float score = NeutralFactor * travelFactor * distanceFactor * turnFactor * approachFactor *
                                clearanceFactor * alignFactor;
            if (score > best.score) best = Candidate{location, score, travel, theta};
        }
        (void)kClosedFactor;
    }

    // Without a carrier no interaction point is sought.
    const float pointScore = 0.0f;
    if (best.score <= 0.0f && pointScore <= 0.0f) {
        hasDestination = 0;
        return true;
    }
    if (!CanReplan(character)) return true;
    float closing = 0.0f;
    const Vec4 direction = Unit(toTarget);
    if (std::fabs(direction.y) < kClosingHeight)
        closing = std::clamp(Dot3(vC - vT, direction), kClosingMin, kClosingMax);
    const bool preferRing = best.score != 0.0f && pointScore <= best.score + kPointMargin;
    const bool blocked = RegionSets::Contains(RegionSets::Set::kMarked, own);
    if (!sameDir && movingT && closing > 0.0f) {
        const float limit = movingC ? (charIsB ? 0.0f : kStayLimitMoving) : kStayLimit;
        if (anchorDist < e + limit && !blocked) {
            hasDestination = 0;
            return true;
        }
    }
    if (!moving) {
        const bool awayT = Dot3(Unit(vT), direction) > kFollowCos;
        const bool awayF = Dot3(Unit(Horizontal(Transform::Rotate(&targetEntity->transform, kLocalForward))),
                                direction) > kFollowCos;
        const bool earlyAccept =
            movingT && !movingC && preferRing && awayT && awayF && dist3 > kFollowDistance;
        if (!earlyAccept && !blocked && e + kWaitBand > anchorDist) {
            hasDestination = 0;
            return true;
        }
    }
    (void)charIsA;
    if (preferRing) {
        if (!moving && modeValueB[0] * NeutralFactor > best.travel) {
            hasDestination = 0;
            return true;
        }
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(character, empty, false);
        chosenAngle = best.angle;
        destination = best.location;
        hasDestination = 1;
    }
    return true;
}
