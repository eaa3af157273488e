// The follow task's decision: where around its target a character should stand, or whether
// it should stay where it is.

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/actors/carrier_view.h"
#include "engine/interaction/interaction.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/nav_space.h"
#include "engine/navigation/occupied_points.h"
#include "engine/navigation/region_sets.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/gait_range.h"
#include "options/frame_state.h"
#include "tasks/taskd828.h"
#include "world/attached_state.h"

namespace {

constexpr float kFullTurn = 6.28318531f;
constexpr float kDirectionDivisor = 22.0f;
constexpr float kRadiansToDegrees = 57.2957795f;
constexpr Vec4 kBaseDirection{1.0f, 0.0f, 0.0f, 0.0f};
constexpr Vec4 kLocalForward{0.0f, 0.0f, 1.0f, 0.0f};
// Motion: a speed above this counts as moving; the cosines of going one way and of the
// character lying ahead of the target; the escort distance and speed scales.
constexpr float kMovingSpeed = 0.5f;
// About 45 degrees: two headings count as the same when the angle between them is smaller than
// that. The cosine of 0.5 on the next line widens the cone to 60 degrees either side.
constexpr float kSameDirCos = 0.7f;
constexpr float kAheadCos = 0.5f;
constexpr float kEscortDistance = 6.0f;
constexpr float kEscortSpeedScaleA = 0.8f;
constexpr float kEscortSpeedScaleB = 0.8f;
constexpr float kSearchLimit = 30.0f;
constexpr float kSearchLimitCarried = 40.0f;
// With a controller flag the anchor moves ahead along the target's forward.
constexpr float kForwardProbeLength = 2.0f;
// The current destination counts as the anchor's own spot within these.
constexpr float kSameSpotSq = 0.25f;
constexpr float kSameSpotHeight = 1.0f;
// Candidates: the steepest slope, how near to itself a character does not go, the travel
// estimate of an unreachable point, and the occupied-point margins.
constexpr float kMaxSlope = 1.0f;
constexpr float kTooCloseToSelfSq = 0.25f;
constexpr float kHeightWeight = 2.0f;
constexpr float kTravelScale = 1.5f;
constexpr float kOccupiedMargin = 0.5f;
constexpr float kOccupiedHeight = 2.0f;
constexpr float kNearDestinationSq = 1.0f;
// With a carrier: a path that passes the target this close (squared), or a head-on path
// toward a moving target, is rejected.
constexpr float kPathClearanceMax = 4.0f;
// Taken off the squared distances of both path ends from the target, so a path that starts or ends
// within 1 of the target has a limit of zero or less and is not rejected for passing close.
constexpr float kPathClearanceBias = 1.0f;
constexpr float kHeadOnLimit = 8.0f;
constexpr float kHeadOnLimitA = 12.0f;
constexpr float kHeadOnCosA = 0.7f;
constexpr float kHeadOnCosB = -0.5f;
constexpr float kSurfaceFactor0 = 0.5f;
constexpr float kSurfaceFactor1 = 0.8f;
// Nearby followers: no candidate within the first corner, full score beyond the last.
constexpr float kNearCurveX[3] = {0.5f, 1.5f, 3.0f};
constexpr float kNearCurveY[3] = {0.0f, 0.5f, 1.0f};
// The score's factors and ranges.
constexpr float kMoveStateBlend = 0.5f;
constexpr float kTargetDistanceScale = 1.0f;
constexpr float kTurnRange = 180.0f;
constexpr float kTurnFactorA = 0.6f;
constexpr float kTurnFactorB = 0.8f;
constexpr float kApproachAngleA = 30.0f;
constexpr float kApproachAngleB = 90.0f;
constexpr float kApproachFactor = 0.7f;
constexpr float kApproachFactorB = 0.4f;
constexpr float kClearanceFull = 0.2f;  // the stop blend's value
constexpr float kClearanceLow = 0.0f;
constexpr float kClearanceHigh = 1.0f;
constexpr float kClearanceFactorLow = 0.5f;
constexpr float kAlignThreshold = 0.3f;  // also the blocked factor
constexpr float kAlignFactor = 0.8f;
constexpr float kBlockedFactor = kAlignThreshold;
constexpr float kClosedFactor = 0.5f;
constexpr float kClosedFactorCtrl = 0.8f;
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
constexpr float kWaitBandCtrl = 1.0f;
constexpr float kStayLimitCtrl = 3.0f;
constexpr float kStayRatio = 1.5f;
constexpr float kMinMoveScale = 0.5f;
// The interaction-point retry: how many decisions a better point must win, and by how much.
constexpr float kRetryBase = 8.0f;
constexpr float kRetryPower = 2.0f;
constexpr float kRetryRatio = 1.2f;
constexpr float kRetryRatioMove = 1.5f;
constexpr float kKnownMargin = 0.2f;
constexpr float kKnownNear = 5.0f;
constexpr float kKnownTime = 3.0f;
// Near the anchor the space around the character is probed: a cramped place counts as blocked.
constexpr float kProbeBand = 4.0f;
constexpr float kProbeMin = 0.5f;
constexpr float kProbeRadius = 1.0f;
// The anchor: how far the target may stand from its own location and how far ahead of a
// moving target the anchor goes.
constexpr float kAnchorNear = 2.0f;
constexpr float kAnchorNearUnknownCarrier = 4.0f;
constexpr float kAnchorSpeed = 2.0f;
constexpr float kAnchorSpeedCarried = 4.0f;
constexpr float kAnchorStepCarried = 4.0f;
// Two unrelated uses share this value: the anchor goes ahead by at most this fraction of the
// preferred distance, and the fixed curve peaks this far after its start. Changing it moves both.
constexpr float kAnchorStep = 0.5f;  // also the fixed curve's gap
// The distance curve's corners.
constexpr float kCurveStart = 1.0f;
constexpr float kCurveStartB = 2.0f;
constexpr float kCurveGap = 0.5f;
constexpr float kCurveScaleA = 0.6f;
constexpr float kCurveOffsetB = 1.0f;
// The three caps take hold at the same preferred distance, 5: 5 * 0.5 + 1.5 = 4, 5 * 1 + 3 = 8 and
// 5 * 2 + 6 = 16. Beyond it the falling part of the curve keeps its width and just shifts outward.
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
// The heights used when the controller's approach point is off the navigation and it is near.
constexpr float kCurveYDController = 0.8f;
constexpr float kCurveYEController = 0.5f;
constexpr float kControllerNear = 5.0f;
constexpr float kFixedCurveStart = 1.0f;
constexpr float kFixedCurveStartEscort = 0.5f;
constexpr float kPathDirSpeed = 0.5f;
constexpr float kPathDirLookAhead = 1.0f;
constexpr int32_t kPositionCapacity = 1024;
constexpr float kSegmentMinSq = 0.04f;
// A squared radius, so the cylinder reaches about 0.71 to each side.
constexpr float kCylinderRadiusSq = 0.5f;
constexpr float kCylinderLow = -0.5f;
constexpr float kCylinderHigh = 2.0f;

// The default score of 0 doubles as "nothing found": a candidate must score above it to be taken,
// and the decision tests best.score against 0 before it uses the location.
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

// A vector too short to have a direction gives the zero vector, which the callers use as "no
// direction": its dot products are 0, so the cosine tests against positive limits fail. The
// negated comparison sends a NaN length the same way.
Vec4 Unit(const Vec4& v) {
    const float length = Length(v);
    if (!(length > 1.0e-4f)) return Vec4{};
    return v * (1.0f / length);
}

// The turn runs from +x toward -z: the base direction (1, 0, 0) at 90 degrees becomes (0, 0, -1).
// The heading of the kept destination is computed with -z to match this sense.
Vec4 RotateAboutUp(const Vec4& v, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vec4{v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f};
}

// The straight estimate of an unreachable travel: the height counts double, and the whole
// is scaled up.
float StraightTravel(const Vec4& from, const Vec4& to) {
    // For example, 3 across and 2 up counts as 3 across and 4 up, a length of 5, and comes out as
    // 7.5.
    Vec4 d = to - from;
    d.y *= kHeightWeight;
    return Length(d) * kTravelScale;
}

// The result is horizontal, and zero for an entity that is not a character, so such a target
// counts as standing still in the whole decision.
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

// Each point carries its own radius in w. With a radius of 1 a place closer than 1.5 horizontally
// is taken, provided the heights differ by less than 2, so a point on another floor does not
// block.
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
    // A point past the capacity is dropped without notice. The distance curve uses seven of the
    // eight places, so there is room for one more corner.
    if (count >= kCapacity) return;
    x[count] = px;
    y[count] = py;
    ++count;
}

// Linear between the points and flat outside them: before the first point the first y holds, after
// the last point the last y. The points must be added in rising x, because the first x not below
// the argument ends the search. An empty curve gives 0.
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

// The strict comparison keeps the first of equal peaks: a curve at 1 from x = 2.4 to x = 5 gives
// 2.4. An empty curve gives 0.
float FollowCurve::QueryThreshold() const {
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i)
        if (y[i] > y[best]) best = i;
    return count > 0 ? x[best] : 0.0f;
}

// Scores how far from the anchor a candidate lies. With e = 4 and a character that is not variant
// B the corners are (1, 0), (2.4, 1), (5, 1), (7.5, 0.85), (11, 0.5), (18, 0.2) and (400, 0.001).
// The 0 at the start is a veto, as the candidate loop drops a zero distance factor; the small
// value at the end keeps a far place possible.
FollowCurve TaskD828::MakeDistanceCurve(const Character* character, float e) const {
    const float b = IsVariantB(character) ? kCurveStartB : kCurveStart;
    FollowCurve curve;
    curve.Add(b, 0.0f);
    curve.Add(std::max(b + kCurveGap, e * kCurveScaleA), 1.0f);
    curve.Add(e + kCurveOffsetB, 1.0f);
    curve.Add(e + std::min(kCurveCapC, e * kCurveScaleC + kCurveOffsetC), 0.85f);
    float yD = kCurveYD;
    float yE = kCurveYE;
    if (const AttachedStateB* controller = GetTargetController()) {
        const Vec4 approach = controller->locationTransform.position;
        const Vec4 apart = Horizontal(approach - character->transform.position);
        // Both conditions are needed: the character is within 5 of the controller's place,
        // measured horizontally, and that place fails the navigation test. The two outer corners
        // are then raised, so places farther out lose less.
        if (!Character::NavTestPoint(character, approach, 0) && Length(apart) < kControllerNear) {
            yD = kCurveYDController;
            yE = kCurveYEController;
        }
    }
    curve.Add(e + std::min(kCurveCapD, e * kCurveScaleD + kCurveOffsetD), yD);
    curve.Add(e + std::min(kCurveCapE, e * kCurveScaleE + kCurveOffsetE), yE);
    curve.Add(400.0f, 0.001f);
    return curve;
}

// Scores the travel to a candidate. An escort shifts the first two corners half a unit closer, so
// the peak is at 1 instead of 1.5; variant B has its own corners with the peak at 2.5 and ignores
// the escort flag. The curve starts at 0.01 rather than 0, so a very short travel lowers a score
// without ruling the place out.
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

// The caller's buffer must hold kCurveBytes. Without an owner the empty curve is written, whose
// count of 0 makes EvaluateAt return 0.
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

WorldEntity* TaskD828::TargetCarrier() const {
    // The handle is resolved anew on each call, so the pointer is good for the current decision
    // and is not kept in the task. A target that is not a character has no carrier here.
    const Character* target = Character::Cast(targetEntity);
    return target != nullptr ? target->carrierHandle.Resolve() : nullptr;
}

namespace {

// The occupant of the carrier's first seat (its driver), or null.
WorldEntity* FirstSeatOccupant(WorldEntity* carrier) {
    CarrierView view;
    return Entity::AsCarrier(carrier, &view) ? view.driver.Resolve() : nullptr;
}

// Where the carrier says one gets in: its first seat's reference point; the carrier's own
// place for a carrier without seats.
Vec4 EntryPoint(const WorldEntity* carrier) {
    if (const CharacterVariantB* b = CharacterVariantB::CastAny(const_cast<WorldEntity*>(carrier)))
        return CharacterVariantB::GetReferencePoint(b, 0).position;
    return carrier->transform.position;
}

// The place the carrier's controller state last stored for it; empty without one.
LocationRef StoredLocation(const WorldEntity* carrier) {
    const AttachedStateB* state = GetAttachedStateB(carrier);
    return state != nullptr ? state->location : LocationRef::Empty();
}

LocationRef GoalLocation(const Character* character, const WorldEntity* walker, const LocationRef& from,
                         float lookAhead) {
    const Character* c = Character::Cast(const_cast<WorldEntity*>(walker));
    // For a walker that is not a character VelocityOf is zero, so the point ahead is the position
    // of from itself and the goal falls on the reference.
    if (c == nullptr) {
        const Vec4 ahead = LocationRef::GetPosition(from) + Unit(VelocityOf(walker)) * lookAhead;
        return Character::ResolveLocation(character, ahead);
    }
    Transform goal;
    Character::ComputeGoalPointAndFacing(c, &goal, lookAhead, nullptr, nullptr);
    return Character::ResolveLocation(character, goal.position);
}

}  // namespace

// Builds the anchor from two places: a reference, where the target or its carrier is now, and a
// goal, where it is heading. The anchor is the reference moved toward the goal by a limited step,
// if a straight run over the navigation allows it. An empty result means there is no ground near
// the target to search around, and the decision then skips the ring. targetEntity must already be
// resolved.
LocationRef TaskD828::FindAnchorLocation(const Character* character, float distance) const {
    WorldEntity* carrier = TargetCarrier();
    LocationRef reference = LocationRef::Empty();
    LocationRef goal = LocationRef::Empty();
    if (carrier != nullptr) {
        // With a driver the anchor leads along the driver's way. Without one it leans from the
        // carrier's place toward its entry point, and if the carrier is off the navigation its
        // stored location serves as both reference and goal, which leaves no step to take.
        if (const WorldEntity* occupant = FirstSeatOccupant(carrier)) {
            reference = Character::ResolveLocation(character, occupant->transform.position);
            if (LocationRef::IsValid(reference))
                goal = GoalLocation(character, occupant, reference, kAnchorSpeedCarried);
        } else {
            reference = Character::ResolveLocation(character, carrier->transform.position);
            if (LocationRef::IsValid(reference))
                goal = Character::ResolveLocation(character, EntryPoint(carrier));
            else
                reference = goal = StoredLocation(carrier);
        }
    } else {
        reference = Character::ResolveLocation(character, targetEntity->transform.position);
        // A target that is blocked or has no path left gets its own place as the goal, so the step
        // below is exactly zero and the anchor stays at the reference.
        const bool walking =
            Locomotion::IsUnblocked(targetEntity) && Locomotion::GetRemainingPathLength(targetEntity) != 0.0f;
        goal = LocationRef::IsValid(reference) && walking
                   ? GoalLocation(character, targetEntity, reference, kAnchorSpeed)
                   : reference;
    }
    if (!LocationRef::IsValid(reference)) return LocationRef::Empty();
    CarrierView view;
    const float near =
        carrier != nullptr && !Entity::AsCarrier(carrier, &view) ? kAnchorNearUnknownCarrier : kAnchorNear;
    const Vec4 from = LocationRef::GetPosition(reference);
    // The distance includes height. A reference resolved onto a surface farther than this from the
    // target, such as the ground far below it, is refused rather than used as an anchor.
    if (Length(targetEntity->transform.position - from) > near) return LocationRef::Empty();
    if (!LocationRef::IsValid(goal)) return reference;
    Vec4 move = LocationRef::GetPosition(goal) - from;
    move.w = 0.0f;
    if (move.x == 0.0f && move.y == 0.0f && move.z == 0.0f) return reference;
    // On foot the step is half the preferred distance up to 2, with a carrier up to 4: a distance
    // of 3 allows 1.5 either way, a distance of 10 allows 2 on foot and 4 with a carrier.
    const float limit =
        std::min(distance * kAnchorStep, carrier != nullptr ? kAnchorStepCarried : kAnchorSpeed);
    if (Length(move) > limit) move = Unit(move) * limit;
    Vec4 end{};
    // A run that does not reach its end gives the unmoved reference, not the point where it
    // stopped, so the anchor is not pushed up against an obstacle.
    if (RunStraightQuery(reference, move, 0, &end) != NavRayQueries::kReached) return reference;
    return Character::ResolveLocation(character, end);
}

Vec4 TaskD828::PathDirection(const WorldEntity* entity) {
    Locomotion::Path path;
    if (entity == nullptr || !Locomotion::GetCurrentPath(entity, &path) || path.QueryCount() < 2)
        return Vec4{};
    // A slow or standing entity gives the zero vector even when it still has a path; the candidate
    // loop then leaves out the alignment factor.
    if (!(Length(VelocityOf(entity)) > kPathDirSpeed)) return Vec4{};
    // The path's points are in the walker's frame; its direction a little ahead is that of the
    // segment there, turned into the world.
    int32_t segment = 0;
    float along = kPathDirLookAhead;
    // Walks along the path until the look-ahead of 1 is used up. With segments of 0.4, 0.3 and 1.0
    // the remainder goes 1.0, 0.6, 0.3 and the third segment is taken. The bound of segment + 2
    // stops at the last segment, so a short path gives its final direction and PointAt(segment +
    // 1) stays in range.
    while (segment + 2 < path.QueryCount()) {
        const float length = Length(path.PointAt(segment + 1) - path.PointAt(segment));
        if (along <= length) break;
        along -= length;
        ++segment;
    }
    const Vec4 local = path.PointAt(segment + 1) - path.PointAt(segment);
    return Unit(Horizontal(Transform::Rotate(&entity->transform, local)));
}

namespace {

// Another follower as the near score sees it: where it stands and where it walks to (the same
// point when its snapshot marks no goal).
struct Neighbour {
    Vec4 at;
    Vec4 to;
};

// The other variant-D characters with a snapshot, gathered once under the world lock.
int32_t GatherNeighbours(const Character* character, Neighbour* out, int32_t capacity) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    int32_t count = 0;
    // The pool is walked under the shared world lock and plain positions are copied out, so the
    // scoring can run later without the lock or the entities.
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    while (!it.AtEnd() && count < capacity) {
        WorldEntity* entity = EntityPoolIterator::Deref(&it)->Resolve();
        // Advancing before the filters matters: each continue below would otherwise test the same
        // entity for ever while the lock is held.
        EntityPoolIterator::Advance(&it);
        if (entity == nullptr || entity == character || CharacterVariantD::CastAny(entity) == nullptr)
            continue;
        const CharacterSnapshot* snapshot = GetAttachedSnapshot(entity);
        if (snapshot == nullptr) continue;
        const Vec4 at = entity->transform.position;
        const bool walking = (snapshot->goalFlags & CharacterSnapshot::kGoalValid) != 0;
        out[count++] = Neighbour{at, walking ? snapshot->goal.position : at};
    }
    return count;
}

// Measures from the point to each neighbour's stretch from where it stands to where it walks, so a
// place on another follower's way counts as near. The nearest distance is scored: 0.5 or less
// gives 0, 1 gives 0.25, 2.25 gives 0.75, and 3 or more gives 1. Without neighbours the result is
// neutral and outDistance receives FLT_MAX.
float NearScore(const Neighbour* neighbours, int32_t count, const Vec4& point, float* outDistance) {
    float nearest = FLT_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const Vec4 ab = neighbours[i].to - neighbours[i].at;
        const float lengthSq = Dot3(ab, ab);
        const float t =
            lengthSq > 0.0f ? std::clamp(Dot3(point - neighbours[i].at, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
        nearest = std::min(nearest, Length(point - (neighbours[i].at + ab * t)));
    }
    if (outDistance != nullptr) *outDistance = nearest;
    if (nearest == FLT_MAX) return TaskD828::NeutralFactor;
    FollowCurve curve;
    for (int32_t i = 0; i < 3; ++i) curve.Add(kNearCurveX[i], kNearCurveY[i]);
    return curve.EvaluateAt(nearest);
}

// One buffer per thread, filled both by the decision and by NearestOtherCharacterScore. The
// decision reads it throughout its candidate loop, so calling that method inside the loop would
// replace the entries under the count already taken.
thread_local Neighbour t_neighbours[kPositionCapacity];

}  // namespace

float TaskD828::NearestOtherCharacterScore(const Character* character, const Vec4& point,
                                           float* outDistance) {
    const int32_t count = GatherNeighbours(character, t_neighbours, kPositionCapacity);
    return NearScore(t_neighbours, count, point, outDistance);
}

void TaskD828::UseInteractionPoint(Character* character, const InteractionRecord& record,
                                   const Vec4& /*point*/) {
    Character::SetInteractionRecord(character, record, false);
    InteractionRecord::GetLocation(&record, &destination);
    // An interaction point has no heading on the ring. Clearing the angle keeps the next decision
    // from adding this place as the extra candidate and from charging a turn against the ring
    // directions.
    chosenAngle = kNoAngle;
    hasDestination = 1;
}

float TaskD828::SquaredDistanceToPath(const NavPath* path, const Vec4& point) {
    // An unusable path gives 0, the same as one that passes straight through the point, so a
    // caller that rejects small distances rejects it too. The limit check also keeps PointAt
    // within the stored points.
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

// Segments of 0.2 or less in horizontal length are passed over, since a tiny first step says
// little about where the path leads. The zero vector means no segment was long enough. Writing the
// bound as i + 1 keeps a count of 0 from wrapping round in the unsigned arithmetic.
Vec4 TaskD828::FirstLongSegmentDirection(const NavPath* path) {
    if (path == nullptr) return Vec4{};
    for (uint32_t i = 0; i + 1 < path->count; ++i) {
        const Vec4 d = Horizontal(path->PointAt(i + 1) - path->PointAt(i));
        if (Dot3(d, d) > kSegmentMinSq) return Unit(d);
    }
    return Vec4{};
}

// Height is measured from the tested place up to the point, so the cylinder is not symmetric:
// something standing 1.5 above the place blocks it, something 1 below does not.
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

namespace {

// The character's point list of the kind was filled in the clock's current id: it is current.
bool IsSlotIdCurrent(const Character* character, int32_t kind) {
    // The range check comes first because the kind starts at -1 when no point was sought, and it
    // would index outside the stamps.
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(character->interactionListStamps))) return false;
    return character->interactionListStamps[kind] != 0 &&
           character->interactionListStamps[kind] != kNeverTime;
}

// The kind of interaction point a follower looks for: by its class, its seats' riders and the
// target's controller flag, the even kind while it walks.
int32_t InteractionKindFor(const Character* character, bool ctrlFlag, bool moving) {
    // The class is tested before the controller flag, so a variant B ignores that flag. One
    // flagged rider in either of its two seats is enough: walking it then looks for kind 42,
    // otherwise for 44.
    if (const CharacterVariantB* b = CharacterVariantB::CastAny(const_cast<Character*>(character))) {
        bool flagged = false;
        for (int32_t seat = 0; seat < 2; ++seat)
            if (const Character* rider = CharacterVariantB::GetOccupantCharacter(b, seat))
                flagged = flagged || (rider->spawnBytes[0] & 0x02) != 0;
        return flagged ? (moving ? 42 : 41) : (moving ? 44 : 43);
    }
    if (ctrlFlag) return moving ? 40 : 39;
    return moving ? 38 : 37;
}

// Collects the positions of the other entities that have a component table, the target included.
// Entities past the capacity are left out, so the result can be incomplete in a crowded world but
// does not overrun the buffer.
int32_t GatherLivePositions(const Character* character, Vec4* out, int32_t capacity) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    int32_t count = 0;
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    while (!it.AtEnd() && count < capacity) {
        const WorldEntity* entity = EntityPoolIterator::Deref(&it)->Resolve();
        EntityPoolIterator::Advance(&it);
        if (entity == nullptr || entity == character || entity->componentTable == nullptr) continue;
        out[count++] = entity->transform.position;
    }
    return count;
}

// Weighs a candidate by the kind of its navigation polygon: kind 0 halves the score, kind 1 takes
// a fifth off, and other kinds or no polygon leave it alone.
float SurfaceFactor(const LocationRef& location) {
    const NavPolygon* polygon = LocationRef::GetPolygon(&location, nullptr);
    if (polygon == nullptr) return TaskD828::NeutralFactor;
    if (polygon->kind == 0) return kSurfaceFactor0;
    if (polygon->kind == 1) return kSurfaceFactor1;
    return TaskD828::NeutralFactor;
}

bool SameCell(const LocationRef& a, const LocationRef& b) {
    return a.polygonRef == b.polygonRef;
}

// The navigation snap: the nearest place on the surface around the point; empty off it.
constexpr float kSnapRadius = 2.0f;
constexpr float kSnapHeight = 2.0f;
LocationRef Snap(const Vec4& point) {
    LocationRef out;
    LocationRef::FindNearest(&out, point, 1, 0.0f, Vec4{}, kSnapRadius, kSnapHeight, 0xffff);
    return out;
}

bool HasCell(const LocationRef& location) {
    return LocationRef::IsValid(location) && LocationRef::FindBaseNode(&location) != nullptr;
}

}  // namespace

// False means the target could not be resolved; the other exits return true. The answer itself is
// in hasDestination and destination. An exit that clears hasDestination says stay here, while one
// that returns without touching it, such as a failed range query or an own place off the
// navigation, leaves the previous decision in force.
bool TaskD828::ChooseDestination(Character* character) {
    if (!ResolveTarget(character)) return false;
    const GaitMoveSet* const moveSets[3] = {nullptr, nullptr, nullptr};
    // Fills modeValueA and modeValueB, which the escort test and the shortest-move test below
    // read, so it has to run before both.
    if (!ComputeTripleRange(character, settings->minMode, settings->maxMode, moveSets, modeValueA, modeValueB,
                            false))
        return true;
    unseen = Character::HasDistinguishedLookupEntry(character) && !Entity::IsInView(character) ? 1 : 0;
    // Must precede the candidate loop, where a place near a remembered position is skipped; a
    // position past its time would otherwise still block.
    ExpireRememberedPoints(character);
    const Vec4 p = character->transform.position;
    const Vec4 t = targetEntity->transform.position;
    WorldEntity* carrier = TargetCarrier();
    // True only for a carrier with someone in its first seat. Several limits below tell this apart
    // from a target riding a carrier that has no driver.
    const bool carried = carrier != nullptr && FirstSeatOccupant(carrier) != nullptr;
    const bool moduleIs36 = Character::GetActiveModuleIndex(character) == 36;
    const LocationRef own = LocationRef::FromPoint(p);
    if (!HasCell(own)) return true;
    const float e = PreferredDistanceFor(character);
    LocationRef anchor = FindAnchorLocation(character, e);
    const bool ctrlFlag = TargetControllerFlag();
    const bool special = IsTargetControllerSpecial();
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
    // The sign is turned because toTarget runs from the character to the target: this asks whether
    // the character lies within 60 degrees of the way the target is moving.
    const bool ahead = movingT && Dot3(Unit(toTarget) * -1.0f, Unit(vT)) > kAheadCos;
    // Set before the curves are built, since the escort flag moves the travel curve's peak closer.
    // It asks for both going the same way with the character ahead and within 6, while the target
    // is faster than 0.8 of the middle mode's value.
    escortMatch =
        sameDir && ahead && dist3 < kEscortDistance && moving && speedT > modeValueA[1] * kEscortSpeedScaleA;
    escortFast = escortMatch != 0 && speedT > modeValueA[2] * kEscortSpeedScaleB;

    // Without a search no ring place can win, and the choice is left to an interaction point or to
    // staying. A variant B searches only for a target that is itself variant B or is carried.
    const bool search = LocationRef::IsValid(anchor) && e <= (carried ? kSearchLimitCarried : kSearchLimit) &&
                        (!charIsB || IsVariantB(targetEntity) || carried);
    float anchorDist = kUnreachable;
    if (LocationRef::IsValid(anchor)) {
        anchor = Snap(LocationRef::GetPosition(anchor));
        if (HasCell(anchor)) {
            const Vec4 anchorPoint = LocationRef::GetPosition(anchor);
            anchorDist = Character::NavDistanceTo(character, anchor);
            // A clear straight run to the anchor's cell is never longer than the path.
            Vec4 end{};
            if (RunStraightQuery(own, anchorPoint - p, 0, &end) == NavRayQueries::kReached &&
                SameCell(Character::ResolveLocation(character, end), anchor))
                anchorDist = std::min(anchorDist, Length(anchorPoint - p));
            // After this anchorDist has a finite value whenever the snapped anchor has a cell. If
            // it still equals kUnreachable further down, there was no usable anchor, and the tests
            // for being close to it fail by themselves.
            if (anchorDist == kUnreachable) anchorDist = StraightTravel(p, anchorPoint);
        }
    }

    Candidate best;
    if (search && HasCell(anchor)) {
        const Vec4 forward = Unit(Horizontal(Transform::Rotate(&targetEntity->transform, kLocalForward)));
        const Vec4 targetForward = Dot3(forward, forward) > 0.0f ? forward : kLocalForward;
        const Vec4 back = targetForward * -1.0f;
        // Moves the anchor up to 2 ahead of the target for the ring search. anchorDist was
        // measured before this, so the stay and wait tests still refer to the unshifted anchor.
        if (ctrlFlag) {
            Vec4 end{};
            if (RunStraightQuery(anchor, targetForward * kForwardProbeLength, 0, &end) ==
                NavRayQueries::kReached)
                anchor = Snap(end);
        }
        Vec4 occupied[OccupiedPoints::kCapacity];
        const int32_t occupiedCount = OccupiedPoints::Copy(occupied, OccupiedPoints::kCapacity);
        static thread_local Vec4 positions[kPositionCapacity];
        const int32_t positionCount =
            carrier != nullptr ? GatherLivePositions(character, positions, kPositionCapacity) : 0;
        // The other followers are gathered once for the decision, not once a candidate.
        const int32_t neighbourCount =
            carrier != nullptr ? GatherNeighbours(character, t_neighbours, kPositionCapacity) : 0;
        const FollowCurve distanceCurve = MakeDistanceCurve(character, e);
        const FollowCurve travelCurve = MakeFixedCurve(character, escortMatch != 0);
        const float u = travelCurve.QueryThreshold();
        probeIndex %= kDirections;
        // At most two clearance probes are spent on a decision, and probeIndex carries on from
        // where the last decision stopped, so the results in directionClearance build up over
        // several decisions.
        int32_t probesLeft = 2;
        const Vec4 pathDir = PathDirection(character);
        const Vec4 anchorPoint = LocationRef::GetPosition(anchor);
        const Vec4 targetHeading = Unit(vT);
        const Vec4 towardTarget = Unit(toTarget);
        const bool withDestination =
            carrier != nullptr && chosenAngle != kNoAngle && LocationRef::IsValid(destination);
        // With a carrier the destination already held competes as a 23rd candidate, so the
        // character can keep a place that lies between the ring's directions.
        const int32_t n = withDestination ? kDirections + 1 : kDirections;
        for (int32_t i = 0; i < n; ++i) {
            const bool ring = i < kDirections;
            float theta = 0.0f;
            Vec4 direction{};
            Vec4 point{};
            if (ring) {
                // The steps are about 16.4 degrees: i = 0 is +x, i = 11 is -x. The ring is fixed
                // in the world and does not turn with the target, so an index means the same
                // direction in each decision and the stored clearances and angles stay comparable.
                theta = static_cast<float>(i) * kFullTurn / kDirectionDivisor;
                direction = RotateAboutUp(kBaseDirection, theta);
                point = anchorPoint + direction * e;
            } else {
                point = LocationRef::GetPosition(destination);
                const Vec4 flat = Horizontal(point - anchorPoint);
                // The held place is on the anchor itself, so it has no direction from it to score.
                if (Dot3(flat, flat) < kSameSpotSq && std::fabs(point.y - anchorPoint.y) < kSameSpotHeight)
                    continue;
                direction = Unit(flat);
                // The heading in the ring's own sense (it turns from +x toward -z) and range, so
                // the turn from the last heading compares like with like.
                theta = std::atan2(-direction.z, direction.x);
                if (theta < 0.0f) theta += kFullTurn;
            }
            // Reachability: a straight probe from the anchor toward the candidate.
            const Vec4 rise = point - anchorPoint;
            const float horizontal = Length(Horizontal(rise));
            Vec4 end{};
            const int32_t probe = RunStraightQuery(anchor, rise, 0, &end);
            // A ring point may be cut short: when the run is stopped, the place where it stopped
            // becomes the candidate. The held destination has to be reached in full, but failing
            // that it is not dropped, just scored as closed. Ring points lie at the anchor's
            // height, so the slope test matters only for the held one.
            bool open = horizontal > 0.0f && std::fabs(rise.y) / horizontal < kMaxSlope &&
                        ((ring && probe == NavRayQueries::kStopped) || probe == NavRayQueries::kReached);
            if (ring && !open) continue;
            const LocationRef location = ring ? Snap(end) : Snap(point);
            if (!HasCell(location)) continue;
            const Vec4 at = LocationRef::GetPosition(location);
            float spread = Length(Horizontal(at - anchorPoint));
            float travel = Character::NavDistanceTo(character, location);
            if (travel == kUnreachable) {
                if (!ring) open = false;
                const Vec4 self = Horizontal(at - p);
                // A ring place with no path to it that lies within 0.5 of the character would
                // amount to staying put, and its estimated travel would look attractively short.
                if (ring && Dot3(self, self) < kTooCloseToSelfSq) continue;
                travel = StraightTravel(p, at);
            }
            // Ring candidates that are not open have been dropped, so this concerns the held
            // destination. Its distance from the anchor is replaced by the length of the way
            // between carrier and character, which the distance curve then judges.
            if (!open && carrier != nullptr) {
                const LocationRef carrierAt =
                    Character::ResolveLocation(character, carrier->transform.position);
                NavPath between;
                spread = NavPath::Request(LocationRef::GetPosition(carrierAt), p, &between)
                             ? NavPath::GetLength(&between)
                             : StraightTravel(p, anchorPoint);
            }
            float turn = 0.0f;
            if (chosenAngle != kNoAngle) {
                const float d = std::fabs(theta - chosenAngle);
                // Takes the shorter way round the circle. From 6.1 to 0.2 the plain difference is
                // 5.9, but the turn is 6.28 - 5.9 = 0.38, about 22 degrees.
                turn = std::min(kFullTurn - d, d) * kRadiansToDegrees;
            }
            NavPath path;
            Character::NavQueryInto(character, &path, location);
            const Vec4 pathDir2 = FirstLongSegmentDirection(&path);
            // A path through a restricted region is one the walk is penalised on.
            const bool pathFlag =
                RegionSets::LengthInside(RegionSets::Set::kRestricted, path.points, path.count) > 0.0f;

            float near = NeutralFactor;
            if (NearOccupiedPoint(occupied, occupiedCount, at)) continue;
            if (carrier != nullptr) {
                // Applies just with a carrier, since the positions are gathered only then.
                // Variants A and B may stand close to other entities and skip it.
                if (!charIsA && !charIsB && AnyPointInCylinder(positions, positionCount, at)) continue;
                if (RegionSets::Contains(RegionSets::Set::kMarked, location) ||
                    (path.count >= 2 &&
                     RegionSets::LengthInside(RegionSets::Set::kMarked, path.points, path.count) != 0.0f))
                    continue;
                if (ring) {
                    while (probesLeft > 0 && i >= probeIndex) {
                        float clearance = 0.0f;
                        const bool blockedHere = NavSpace::Probe(location, kProbeRadius, &clearance);
                        directionClearance[i] = blockedHere ? 0.0f : clearance;
                        probeIndex = (probeIndex + 1) % kDirections;
                        --probesLeft;
                    }
                    // Zero stands both for blocked and for not probed yet, as the array starts out
                    // zeroed. With a carrier a ring direction therefore cannot win until a probe
                    // has stored a clearance for it.
                    if (directionClearance[i] == 0.0f) continue;
                    near = NearScore(t_neighbours, neighbourCount, at, nullptr);
                    if (near == 0.0f) continue;
                }
                if ((ring || movingC) && path.count >= 2) {
                    const Vec4 fromCandidate = at - t;
                    // The limit shrinks when either end is near the target. With the candidate 2
                    // away and the character 1.5 away it is min(4, 3, 1.25) = 1.25, so a path
                    // passing closer than about 1.12 is dropped. A held destination is exempt
                    // while the character stands.
                    const float limit =
                        std::min({kPathClearanceMax, Dot3(fromCandidate, fromCandidate) - kPathClearanceBias,
                                  dist3 * dist3 - kPathClearanceBias});
                    if (SquaredDistanceToPath(&path, t) < limit) continue;
                    const bool headOnRange = anchorDist < (charIsA ? kHeadOnLimitA : kHeadOnLimit);
                    // Rejects a path that leads toward the target while the target moves the
                    // opposite way, when the two would meet head-on. A path without a usable first
                    // direction is let through.
                    if (Dot3(pathDir2, pathDir2) > 0.0f && movingT && headOnRange &&
                        Dot3(pathDir2, towardTarget) > kHeadOnCosA &&
                        Dot3(pathDir2, targetHeading) < kHeadOnCosB)
                        continue;
                }
                near *= SurfaceFactor(location);
            }
            if (IsNearRememberedPoint(at)) continue;

            float travelFactor = NeutralFactor;
            const Vec4 fromDestination = at - LocationRef::GetPosition(destination);
            const bool nearDestination = LocationRef::IsValid(destination) &&
                                         Dot3(fromDestination, fromDestination) < kNearDestinationSq;
            // Within the curve's peak, travel costs nothing if the character stands and the flag
            // is off, or if the candidate is close to the held destination. Elsewhere the curve
            // applies, at half strength while moving: a travel of 40 scores 0.52 standing but 0.5
            // * 0.52 + 0.5 = 0.76 moving, so a walking character is less drawn to nearer places.
            if (!(travel <= u && ((!moving && !ctrlFlag) || nearDestination))) {
                const float k = moving ? kMoveStateBlend : NeutralFactor;
                travelFactor = k * travelCurve.EvaluateAt(travel) + (NeutralFactor - k);
            }
            const float distanceFactor = distanceCurve.EvaluateAt(spread * kTargetDistanceScale);
            // The curve is 0 up to its first corner, so a place within 1 of the anchor, or 2 for
            // variant B, is ruled out here.
            if (distanceFactor == 0.0f) continue;
            const float turnEnd = carried || carrier == nullptr ? kTurnFactorA : kTurnFactorB;
            const float turnFactor = RemapClamped(0.0f, kTurnRange, NeutralFactor, turnEnd, turn);
            // The clamp keeps rounding from pushing the value past 1, where acos has no result,
            // and limits the angle to about 78 degrees. Places within 30 degrees of straight
            // behind the target get the low factor f; the factor rises toward the sides, so a
            // place beside the target beats one directly behind it.
            const float approachDot = std::clamp(Dot3(direction, back), kClearanceFull, NeutralFactor);
            const float approachAngle = std::acos(approachDot) * kRadiansToDegrees;
            const float f =
                carrier != nullptr && !carried && !moduleIs36 ? kApproachFactorB : kApproachFactor;
            const float approachFactor =
                RemapClamped(kApproachAngleA, kApproachAngleB, f, NeutralFactor, approachAngle);
            float clearanceFactor = NeutralFactor;
            if (ring && directionClearance[i] != kClearanceFull)
                clearanceFactor = RemapClamped(kClearanceLow, kClearanceHigh, kClearanceFactorLow,
                                               NeutralFactor, directionClearance[i]);
            const float blockedFactor = pathFlag ? kBlockedFactor : NeutralFactor;
            float alignFactor = NeutralFactor;
            // While walking, a candidate whose path begins more than about 73 degrees off the
            // present path, or has no clear beginning, loses a fifth. This damps changes of
            // course.
            if (moving && ring && Dot3(pathDir, pathDir) > 0.0f)
                alignFactor =
                    Dot3(pathDir2, pathDir2) == 0.0f || Dot3(Horizontal(pathDir), pathDir2) <= kAlignThreshold
                        ? kAlignFactor
                        : NeutralFactor;
            const float closedFactor = open ? NeutralFactor : (ctrlFlag ? kClosedFactorCtrl : kClosedFactor);
            // A product, so any factor can pull a place down and none can make up for another. The
            // factors are at most 1, which keeps the score comparable with the interaction point's
            // weight below.
            const float score = near * travelFactor * distanceFactor * turnFactor * approachFactor *
                                clearanceFactor * blockedFactor * alignFactor * closedFactor;
            // The strict comparison leaves a tie with the earlier candidate. The held destination
            // comes last, so it must beat the best ring place outright.
            if (score > best.score) best = Candidate{location, score, travel, theta};
        }
    }

    // An interaction point is sought only around a carried target, and not by variant A.
    InteractionRecord point;
    InteractionRecord::Init(&point);
    int32_t quality = 0;
    float pointScore = 0.0f;
    int32_t kind = -1;
    if (carrier != nullptr && !charIsA) {
        kind = InteractionKindFor(character, ctrlFlag, moving);
        // A failed search ends the decision and leaves the previous one in force, even if a ring
        // place was found. A search that succeeds without a valid point just leaves pointScore at
        // 0.
        if (!Character::FindFreeInteractionPoint(character, kind, &point, false, &quality, false))
            return true;
        if (!InteractionRecord::IsValid(&point))
            TaskNode::SetStatusText(this, "no free point");
        else
            pointScore = point.weight;
    }
    if (best.score <= 0.0f && pointScore <= 0.0f) {
        hasDestination = 0;
        return true;
    }
    // Placed after the test for nothing found: losing every place clears the destination at once,
    // while changing to a new one waits until replanning is allowed.
    if (!CanReplan(character)) return true;
    float closing = 0.0f;
    const Vec4 direction = Unit(toTarget);
    // Positive while the gap to the target shrinks. When the target is almost straight above or
    // below, horizontal speeds say nothing about the gap and the value stays 0.
    if (std::fabs(direction.y) < kClosingHeight)
        closing = std::clamp(Dot3(vC - vT, direction), kClosingMin, kClosingMax);
    // The point has to win by more than 0.1: against a ring score of 0.5 a weight of 0.6 still
    // leaves the ring place chosen. Without a carrier pointScore is 0, so a ring place that got
    // this far is preferred.
    const bool preferRing = best.score != 0.0f && pointScore <= best.score + kPointMargin;
    bool blocked = RegionSets::Contains(RegionSets::Set::kMarked, own);
    // The space is probed only when the character is already near the anchor, between 0.5 and e +
    // 4 away, since only then do the tests below consider staying. A blocked place mostly
    // overrules them.
    if (!blocked && e + kProbeBand > anchorDist && anchorDist > kProbeMin) {
        float clearance = 0.0f;
        blocked = NavSpace::Probe(own, kProbeRadius, &clearance);
    }
    // The target is coming closer by itself, so the character may let it arrive. With e = 4 it
    // stays when the anchor is nearer than 6 while standing or 5 while walking; a walking variant
    // B gets no extra. With the controller flag the range is from above 6 to below 7.
    if (!sameDir && movingT && closing > 0.0f && (!charIsA || carrier == nullptr)) {
        bool stayTest = true;
        float limit = kStayLimit;
        if (ctrlFlag) {
            stayTest = anchorDist > e * kStayRatio;
            limit = kStayLimitCtrl;
        } else if (movingC) {
            limit = charIsB ? 0.0f : kStayLimitMoving;
        }
        if (stayTest && anchorDist < e + limit && !blocked) {
            hasDestination = 0;
            return true;
        }
    }
    if (!moving) {
        const bool awayT = Dot3(Unit(vT), direction) > kFollowCos;
        const bool awayF = Dot3(Unit(Horizontal(Transform::Rotate(&targetEntity->transform, kLocalForward))),
                                direction) > kFollowCos;
        // Skips the waiting band when the target has begun to walk off: it moves and faces away,
        // is more than 3 away, and a ring place is ready.
        const bool earlyAccept =
            movingT && !movingC && !ctrlFlag && preferRing && awayT && awayF && dist3 > kFollowDistance;
        if (!earlyAccept && (!blocked || (charIsA && carrier != nullptr))) {
            const bool pastAnchor = (!ctrlFlag && !special) || anchorDist > e + NeutralFactor;
            // The band keeps a standing character from setting off for small shifts. With e = 4
            // and no controller flag it stays while the anchor is nearer than 6; for a special
            // controller that holds only from above 5.
            if (pastAnchor && e + (ctrlFlag ? kWaitBandCtrl : kWaitBand) > anchorDist) {
                hasDestination = 0;
                return true;
            }
        }
    }
    if (preferRing) {
        // A standing character does not start for a travel shorter than the lowest mode's value,
        // or half of it with the controller flag. One already walking finishes the short
        // remainder.
        if (!moving && modeValueB[0] * (ctrlFlag ? kMinMoveScale : NeutralFactor) > best.travel) {
            hasDestination = 0;
            return true;
        }
        // Setting an empty record gives up the interaction point held so far; otherwise the
        // character would keep it while walking to a ring place.
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(character, empty, false);
        chosenAngle = best.angle;
        destination = best.location;
        hasDestination = 1;
        return true;
    }
    // The interaction point is better.
    const bool current = IsSlotIdCurrent(character, kind);
    const float q = static_cast<float>(quality);
    if (current &&
        (!(q > 0.0f) || (!moving && !Character::IsInteractionPointInRange(character, InteractionRange)))) {
        TaskNode::SetStatusText(this, "take point");
        UseInteractionPoint(character, point, t);
        return true;
    }
    const float score = pointScore;
    // The more the point wins by, the fewer decisions it must win (none while walking).
    int32_t n = 0;
    // A point twice as good needs 8 / 4 = 2 wins, one 1.5 times as good needs 4, and the cap holds
    // it at 8. While walking n stays 0, so the first win is enough, but the ratio it has to beat
    // is higher.
    if (!moving && q > 0.0f && score > 0.0f)
        n = static_cast<int32_t>(
            std::nearbyint(std::min(kRetryBase / std::pow(score / q, kRetryPower), kRetryBase)));
    n = std::max(n, 0);
    float margin = 0.0f;
    const Vec4 apart = Horizontal(t - p);
    // Without a usable anchor, a target that is close or known within the last 3 raises the bar:
    // the point must then also lead by more than 0.2.
    if (anchorDist == kUnreachable &&
        (Length(apart) < kKnownNear || Character::IsEntityKnownWithin(character, targetEntity, kKnownTime)))
        margin = kKnownMargin;
    const bool differs = !InteractionRecord::Equals(&point, Character::GetInteractionRecord(character));
    // The point must differ from the record already held, or the character would take the same
    // point again and again. A decision that gets here without a win resets the count, so the wins
    // are not spoiled by the decisions that return earlier but are lost at the first failed
    // comparison.
    if (score > q * (moving ? kRetryRatioMove : kRetryRatio) && score - q > margin && differs) {
        ++retryCount;
        TaskNode::SetStatusText(this, "better point");
        if (current && retryCount >= n) UseInteractionPoint(character, point, t);
    } else {
        if (retryCount > 0) TaskNode::SetStatusText(this, "point lost");
        retryCount = 0;
    }
    return true;
}
