/*
 * Turns one candidate point into a set of factors and multiplies them into its position score.
 * ReadPositionCandidate fills the candidate, which ComputeNearFactors then measures against the
 * run's parameters and the snapshot's surroundings, near points and spheres. A single pass over
 * the surroundings gives both the coverage factor and the nearest distances that the ground,
 * near-surroundings and level-curve factors use. Some conditions end a candidate early with a
 * fixed score in place of a product. MultiplyPositionFactors also takes factors such as walked and
 * route, which nothing here sets, so they must be filled before it runs.
 */
#include "targeting/pointquery/position_factors.h"

#include <algorithm>
#include <cmath>

#include "character/class/character_snapshot.h"
#include "engine/points/candidate_set.h"
#include "engine/points/point_object.h"
#include "engine/points/point_table.h"
#include "engine/points/world_query_registry.h"
#include "options/frame_state.h"
#include "targeting/pointquery/position_test.h"
#include "targeting/pointquery/position_test_constants.h"
#include "targeting/pointquery/surroundings_record.h"

namespace {

using namespace PositionTestConstants;

// With this bit set, surroundings are weighed even when closeRange is on; without it, only when
// closeRange is off.
constexpr uint8_t kAlwaysWeighSurroundings = 0x40;  // flag byte F1
constexpr uint8_t kLocationFlag = 0x02;

bool IsZero(const Vec4& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A ramp held at `low` up to `from` and at 1.0 from `from + span` on.
float RampToOne(float low, float x, float from, float to, float span) {
    // Both ends return before the division, so x equal to `from` never divides by the span. With
    // low 0.5, from 1, to 3 and span 2, x = 2 gives 0.5 + 0.5 * 0.5 = 0.75.
    if (x <= from) return low;
    if (x >= to) return 1.0f;
    return low + (x - from) / span * (1.0f - low);
}

float HorizontalLength(const Vec4& d) {
    return std::sqrt(d.x * d.x + d.z * d.z);
}

// The slope of a ring record seen from G, or false for one straight above or below G.
bool Slope(const Vec4& from, const Vec4& g, Vec4* d, float* h, float* slope) {
    *d = from - g;
    *h = HorizontalLength(*d);
    // Written as a negation so that a NaN length is refused along with zero. On false, d and h are
    // already set but slope is not, so callers must test the result before reading it.
    if (!(*h > 0.0f)) return false;
    *slope = std::fabs(d->y) / *h;
    return true;
}

// The cap matters to MeasureCoverage, whose sector arrays hold kCapacity entries and are indexed
// up to this count less one.
int32_t RingCount(const CharacterSnapshot* s) {
    if (s->surroundings == nullptr) return 0;
    return std::min<int32_t>(s->surroundingsCount, CharacterSnapshot::kCapacity);
}

// Squared distance from p to the nearest point of segment ab; a segment of no length counts as the
// point a. For a at the origin, b at x = 10 and p = (13, 0, 4), t is 1.3, clamped to 1, giving 9 +
// 16 = 25.
float SegmentSquared(const Vec4& p, const Vec4& a, const Vec4& b) {
    const Vec4 ab = b - a;
    const float squared = Dot3(ab, ab);
    const float t = squared > 0.0f ? std::clamp(Dot3(p - a, ab) / squared, 0.0f, 1.0f) : 0.0f;
    return DistanceSquared3(a + ab * t, p);
}

// The height difference is scaled by kHeightWeight before squaring, so height counts differently
// from horizontal distance.
float WeightedDistance(const Vec4& a, const Vec4& b) {
    const Vec4 d = a - b;
    return std::sqrt(d.x * d.x + kHeightWeight * kHeightWeight * d.y * d.y + d.z * d.z);
}

// Factor 1: which way the surroundings lie, seen in the frame of the point's object. False
// ends the candidate (the surroundings lie behind the object).
bool SurroundingsDirection(const PositionTestRun* run, const CharacterSnapshot* s, const PositionCandidate* c,
                           float* factor) {
    Vec4 acc{};
    const int32_t count = RingCount(s);
    for (int32_t i = 0; i < count; ++i) {
        const SurroundingsRecord& record = s->surroundings[i];
        const int32_t level = record.level & SurroundingsRecord::kLevelMask;
        // Level 0 is skipped separately because a threshold of zero or below would otherwise let
        // it through.
        if (level == 0 || level < run->snapshotLevelThreshold) continue;
        Vec4 d;
        float h;
        float slope;
        if (!Slope(record.farPoint, c->g, &d, &h, &slope) || !(slope < kSlopeLimit)) continue;
        const float w = (record.level & SurroundingsRecord::kSoft) != 0 ? 1.0f
                        : std::fabs(d.y) > kSteepHeight                 ? kSteepWeight
                                                                        : kFlatWeight;
        // The exponent applies to the squared distance, so an e of 1 would make the pull fall with
        // the square of h. The far exponent needs both closeRange and a ring at kFarRingDistance
        // or beyond.
        const float e = run->params.closeRange != 0 && h >= kFarRingDistance ? kFarExponent : kNearExponent;
        const float scale = w / std::pow(h * h, e);
        acc = acc + Vec4{d.x * scale, 0.0f, d.z * scale, 0.0f};
    }
    // The sum is exactly zero when no record contributed or the pulls cancelled. Returning here
    // also keeps the normalisation below from dividing by zero.
    if (IsZero(acc)) {
        *factor = kNoSurroundings;
        return true;
    }
    const Vec4 n = acc * (1.0f / Length3(acc));
    // In the object's own frame, z near 1 means the surroundings lie along its local z axis and
    // near -1 the opposite way. The object is not null here, because weighSurroundings requires
    // one.
    const float along = Transform::InverseRotate(&c->object->transform, n).z;
    const float* p = run->params.surroundings;  // value, start, end, floor
    if (along < p[3]) return false;
    const float low = run->snapshotLevelThreshold <= 1 ? kBlend * p[0] + kBlend : p[0];
    *factor = RemapClamped(p[1], p[2], low, 1.0f, along);
    return true;
}

// Factor 3 and the nearest surroundings distances that factors 4, 5 and 13 read.
struct Coverage {
    // Distances are horizontal and stay kBig when no record qualifies. nearAny takes far points of
    // any non-zero level; nearLevel takes far and near points at or above the run's level
    // threshold.
    float factor;
    float nearAny;
    float nearLevel;
};

// Finds the widest angular gap between surroundings without sorting. Angles go into n equal
// sectors that keep only their lowest and highest angle. Gaps inside a sector can be ignored: at
// most n angles on a circle always leave some gap at least one sector wide.
Coverage MeasureCoverage(const PositionTestRun* run, const CharacterSnapshot* s, const PositionCandidate* c) {
    const int32_t n = RingCount(s);
    float sectorMin[CharacterSnapshot::kCapacity];
    float sectorMax[CharacterSnapshot::kCapacity];
    std::fill(sectorMin, sectorMin + CharacterSnapshot::kCapacity, kBig);
    std::fill(sectorMax, sectorMax + CharacterSnapshot::kCapacity, kSectorLow);
    float mn = kPi;
    float mx = kAngleLow;
    Coverage out{1.0f, kBig, kBig};
    // This limit governs only which records count toward the angular coverage; the nearest
    // distances below keep kSlopeLimit in both modes.
    const float slopeLimit = run->params.closeRange != 0 ? kCloseSlopeLimit : kSlopeLimit;
    for (int32_t i = 0; i < n; ++i) {
        const SurroundingsRecord& record = s->surroundings[i];
        const int32_t level = record.level & SurroundingsRecord::kLevelMask;
        Vec4 d;
        float h;
        float slope;
        if (Slope(record.farPoint, c->g, &d, &h, &slope)) {
            if (slope < slopeLimit && level != 0 && h < kCoverageReach) {
                const float angle = std::atan2(d.z, d.x);
                mx = std::max(mx, angle);
                mn = std::min(mn, angle);
                // Maps -pi..pi onto 0..n. With n = 8, angle 0 lands in sector 4, while angle pi
                // gives 8 and is clamped to the last sector, 7.
                const float at =
                    std::max(0.0f, std::min(static_cast<float>(n - 1), (angle + kPi) * n / kTwoPi));
                const int32_t sector = static_cast<int32_t>(at);
                sectorMax[sector] = std::max(angle, sectorMax[sector]);
                sectorMin[sector] = std::min(angle, sectorMin[sector]);
            }
            if (slope < kSlopeLimit) {
                if (level != 0) out.nearAny = std::min(h, out.nearAny);
                if (level >= run->levelThreshold) out.nearLevel = std::min(h, out.nearLevel);
            }
        }
        // The near point is tested even when the far point was refused, and it affects nearLevel
        // alone.
        if (Slope(record.nearPoint, c->g, &d, &h, &slope) && slope < kSlopeLimit &&
            level >= run->levelThreshold)
            out.nearLevel = std::min(h, out.nearLevel);
    }
    float previous = mn;
    float gap = 0.0f;
    for (int32_t i = 0; i < CharacterSnapshot::kCapacity; ++i) {
        // A minimum still at kBig marks an empty sector, which includes all those from n upward.
        if (sectorMin[i] == kBig) continue;
        gap = std::max(gap, sectorMin[i] - previous);
        previous = sectorMax[i];
    }
    // The gap that wraps past pi back to the lowest angle. Angles -1, 0 and 1.5 give 1.5 as the
    // widest inner gap and about 3.78 here, leaving 2.5 radians covered before scaling. A single
    // angle leaves a full-circle gap and covers nothing.
    gap = std::max(gap, mn + kTwoPi - mx);
    const float covered = (kTwoPi - gap) * kCoverageScale;

    const PositionTestParams& p = run->params;
    const float yK = c->kindSix ? p.coverageKindSix : p.coverageOtherKinds;
    // The end value starts from this scaled base at P1 and moves to yK in proportion to squared
    // distance, so half the far distance is only a quarter of the way.
    float far = yK * kFarScale + kFarBase;
    if (c->fromP1Squared > 0.0f)
        far = c->fromP1Squared >= kFarSquared ? yK : far + c->fromP1Squared / kFarSquared * (yK - far);
    out.factor = RemapClamped(p.coverageStart, p.coverageEnd, 1.0f, far, covered);
    return out;
}

float Facing(const PositionTestRun* run, const PositionCandidate* c) {
    const float a = run->params.facingValue;
    if (c->kindSix || IsZero(run->v1) || a == 1.0f) return 1.0f;
    const Vec4 toOwn = run->own - c->g;
    const float squared = Dot3(toOwn, toOwn);
    // Too close to the own position there is no dependable direction, so a zero vector makes
    // `along` 0 and avoids dividing by a tiny length.
    const Vec4 u = squared >= kFacingMinimumSquared ? toOwn * (1.0f / std::sqrt(squared)) : Vec4{};
    const float along = Dot3(run->v1, u);
    const float mid = a * kBlend + kBlend;
    float factor;
    // Two ramps meet at mid: the lower climbs from a, the upper holds mid until kFacingPlateauEnd
    // and then climbs to 1.
    if (along < kFacingMiddle) {
        factor = along <= kFacingLow ? a : a + (mid - a) * (along - kFacingLow) / kFacingStep;
    } else {
        factor = RampToOne(mid, along, kFacingPlateauEnd, kFacingHigh, kFacingStep);
    }
    // Points near P1 or p0 are never scored below mid, whichever way they lie.
    if (c->fromP1Squared < kFacingNearSquared || DistanceSquared3(c->g, run->p0) < kFacingNearSquared)
        factor = std::max(factor, mid);
    return factor;
}

float ReferenceFactor(bool set, const Vec4& x, const Vec4& g, const KnotCurve& curve) {
    if (!set) return 1.0f;
    return KnotCurve::Evaluate(WeightedDistance(x, g), &curve);
}

float NearPoints(const PositionTestRun* run, const CharacterSnapshot* s, const PositionCandidate* c) {
    float m = kBig;
    for (int32_t i = 0; s->nearPoints != nullptr && i < s->nearPointCount; ++i) {
        const Vec4 d = s->nearPoints[i] - c->g;
        if (std::fabs(d.y) < kNearPointHeight) m = std::min(m, d.x * d.x + d.z * d.z);
    }
    // The minimum is kept squared, so one root is enough for the whole list.
    const float r = std::sqrt(m);
    const float value = run->params.nearPointValue;
    if (r < kNearPointInner) return value - kExclusionScore;
    return RampToOne(value, r, kPathNearRadius, kNearPointFar, kNearPointFar - kPathNearRadius);
}

// Height and horizontal distance are tested separately, so each sphere acts as an upright
// cylinder. One hit decides the factor and further overlaps do not stack. With radius 2 and margin
// 1, an offset of (2, 2) is inside, as 9 > 8.
float Spheres(const PositionTestRun* run, const CharacterSnapshot* s, const PositionCandidate* c) {
    const float extra = !run->directional && c->atCurrentPoint ? kOwnPointSphereMargin : kSphereMargin;
    for (int32_t i = 0; s->spheres != nullptr && i < s->sphereCount; ++i) {
        const Vec4& sphere = s->spheres[i];
        const float dx = sphere.x - c->g.x;
        const float dz = sphere.z - c->g.z;
        const float reach = sphere.w + extra;
        if (std::fabs(sphere.y - c->g.y) < kSphereHeight && reach * reach > dx * dx + dz * dz)
            return run->params.sphereValue;
    }
    return 1.0f;
}

// Bounds are fixed coordinates and exclusive; height has a lower limit only.
bool InTrackedBox(const Vec4& g) {
    return g.y > kBoxLowY && kBoxLowZ < g.z && g.z < kBoxHighZ && 0.0f < g.x && g.x < kBoxHighX;
}

// Factor 12; false ends the candidate (a low-grade object at a flagged location, close range).
bool KindFactor(const PositionTestRun* run, const PositionCandidate* c, float* factor) {
    const PositionTestParams& p = run->params;
    if (c->kind != 0) {
        *factor = c->kindSix                               ? p.kindSixValue
                  : run->trackedKind && InTrackedBox(c->g) ? kBoxValue
                                                           : p.otherKindsValue;
    } else {
        // A kind-0 point without an object is taken as one of the lowest grade.
        const int32_t grade = c->object != nullptr ? c->object->grade : 0;
        if (grade > 1) {
            *factor = c->locationFlag ? p.kindZeroFlagSet : p.kindZeroFlagClear;
        } else {
            if (c->locationFlag && p.closeRange != 0) return false;
            *factor = p.kindZeroLowGrade;
        }
    }
    // Objects are looked up only for kind 0, so every other kind is unweighed and gets this floor
    // too, as does a kind-0 point without an object.
    if (!c->weighSurroundings) *factor = std::max(kUnweighedKindFloor, *factor);
    return true;
}

}  // namespace

// False means the iterator had no point data; the candidate is then reset and must not be scored.
bool ReadPositionCandidate(const PositionTestRun* run, const CharacterSnapshot* s,
                           const CandidateIterator* it, PositionCandidate* out) {
    *out = PositionCandidate{};
    out->data = CandidateIterator::GetPointData(it);
    if (out->data == nullptr) return false;
    out->record = CandidateIterator::GetPointRecord(it);
    out->location = PointData::GetNavLocation(out->data);
    out->index = it->index;
    out->g = out->data->position;
    out->kind = CandidateIterator::GetKind(it);
    out->kindSix = out->kind == 6;
    if (out->kind == 0) out->object = PointObjects::Find(CandidateIterator::GetObject(it));
    out->locationFlag = out->location != nullptr && (out->location->flags & kLocationFlag) != 0;
    // SurroundingsDirection dereferences the object without a check, so the null test here has to
    // stay part of this condition.
    out->weighSurroundings = out->object != nullptr &&
                             ((s->flagsF1 & kAlwaysWeighSurroundings) != 0 || run->params.closeRange == 0);
    out->atCurrentPoint = out->index == s->currentPoint;
    out->fromP1 = out->g - run->p1;
    out->fromP1Squared = Dot3(out->fromP1, out->fromP1);
    out->segmentSquared = SegmentSquared(run->p1, run->own, out->g);
    return true;
}

// On false, `ended` holds the candidate's score and f is only partly filled; on true, `ended` is
// untouched. nearSurroundings, surroundings and levelCurve are written only under their conditions
// and otherwise keep what f came in with, so f needs neutral values beforehand.
bool ComputeNearFactors(const PositionTestRun* run, const CharacterSnapshot* s, const PositionCandidate* c,
                        PositionFactors* f, float* ended) {
    const PositionTestParams& p = run->params;
    if (c->weighSurroundings && !SurroundingsDirection(run, s, c, &f->surroundings)) {
        *ended = kExclusionScore;
        return false;
    }

    // Flag slots are read by position: slot 2 ends the candidate, while 0, 1 and 3 choose flag
    // values. Reordering the options means reordering those reads.
    const uint8_t options[4] = {p.registryOptionOne, 1, p.registryOptionThree, 2};
    uint8_t flags[4];
    WorldQueryRegistry::QueryPoint(c->data->key, options, flags);
    if (flags[2] != 0) {
        *ended = kRejectedScore;
        return false;
    }
    f->flagA = flags[0] != 0 ? p.flagAValue : 1.0f;
    f->flagB = flags[1] != 0 ? p.flagBValue : 1.0f;
    f->flagC = flags[3] != 0 ? p.flagCValue : 1.0f;

    const Coverage coverage = MeasureCoverage(run, s, c);
    f->coverage = coverage.factor;

    // Expresses the nearest distance in multiples of the ring radius scale, so 6 against a scale
    // of 2 gives 3. A scale of zero or less yields kBig instead of a division.
    const float ratio = s->ringRadiusScale > 0.0f ? coverage.nearAny / s->ringRadiusScale : kBig;
    const float groundLow = c->kindSix ? kGroundLowScale * p.groundValue + kGroundLowBase : p.groundValue;
    f->ground = RampToOne(groundLow, ratio, kGroundNear, kGroundFar, kGroundFar - kGroundNear);

    const bool nearSurroundings = !c->locationFlag && c->object != nullptr && c->record != nullptr &&
                                  kNearSurroundingsBound > c->record->value;
    if (nearSurroundings)
        f->nearSurroundings = RampToOne(p.nearSurroundingsValue, coverage.nearAny, kNearSurroundingsNear,
                                        kNearSurroundingsFar, kNearSurroundingsFar - kNearSurroundingsNear);

    const uint8_t grade = c->record != nullptr ? c->record->grade : 0;
    // Grade 2 is where the limits differ: it takes levelValue when ownCurves is set and 1
    // otherwise. A point without a record counts as grade 0 and is not reduced.
    f->level = grade < (run->ownCurves ? 2 : 3) ? 1.0f : p.levelValue;
    f->facing = Facing(run, c);
    f->referenceX1 = ReferenceFactor(run->x1Set, run->x1, c->g, c->kindSix ? p.c2 : p.c1);
    f->referenceX2 = ReferenceFactor(run->x2Set, run->x2, c->g, c->kindSix ? p.c4 : p.c3);
    f->nearPoints = NearPoints(run, s, c);
    f->spheres = Spheres(run, s, c);
    if (!KindFactor(run, c, &f->kind)) {
        *ended = kCloseLowGradeScore;
        return false;
    }
    if (c->kindSix || p.levelCurveKindSixOnly == 0)
        f->levelCurve = KnotCurve::Evaluate(coverage.nearLevel, &p.c7);
    return true;
}

// A factor of 1 leaves the score alone and a finite product with any zero factor is zero. A factor
// missing from this list has no effect on the score.
float MultiplyPositionFactors(const PositionFactors* f) {
    // Floating-point products depend on the order of multiplication, so rearranging this list can
    // change the last bits of a score.
    const float order[] = {
        f->walked,       f->route,       f->nearSurroundings,
        f->level,        f->layers[0],   f->layers[1],
        f->layers[2],    f->layers[3],   f->flagC,
        f->walkLink,     f->routeLink,   f->heading,
        f->surroundings, f->alignment,   f->lineOne,
        f->nearPoints,   f->spheres,     f->ground,
        f->facing,       f->coverage,    f->flagA,
        f->flagB,        f->kind,        f->levelCurve,
        f->gapBlend,     f->referenceX1, f->referenceX2,
        f->lineTwo,      f->pathNear,    f->gate,
    };
    float score = 1.0f;
    for (const float factor : order) score *= factor;
    return score;
}
