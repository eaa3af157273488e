/*
 * Scores the candidates of a point query with tests that are looked up by hash. A typical test
 * casts its parameter block and the attached state, then checks conditions that concern the whole
 * set; if one fails it gives all candidates the same score and returns, otherwise ScoreEach walks
 * the set and scores them one by one. The cover tests share the weights from
 * CoverWeights::Normaliser and the packed cover codes of the status table. The table at the end
 * pairs the test functions with their hashes and files them during static initialisation, before
 * main can use them.
 */
#include "targeting/pointquery/point_tests.h"

#include <algorithm>
#include <cmath>

#include "character/class/character_snapshot.h"
#include "character/class/path_geometry.h"
#include "character/variants/character_variant_c_snapshot.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/points/candidate_set.h"
#include "engine/points/direction_quadrant.h"
#include "engine/points/keyed_collection.h"
#include "engine/points/point_data_lock.h"
#include "engine/points/point_data_test.h"
#include "engine/points/point_object.h"
#include "engine/points/point_status_table.h"
#include "engine/points/point_table.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/zone.h"
#include "engine/sync/sync.h"
#include "navigation/area_pool.h"
#include "navigation/area_record_log.h"
#include "options/frame_state.h"
#include "options/sphere_volumes.h"
#include "targeting/pointquery/actor_point_query.h"

namespace {

using namespace PointTestParams;

constexpr Vec4 kForwardAxis = {0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kSideAxis = {1.0f, 0.0f, 0.0f, 0.0f};
constexpr Vec4 kUpAxis = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kDefaultDirection = {0.0f, 0.0f, 1.0f, 0.0f};
// Compared with squared lengths, so a vector shorter than 0.0001 counts as having no direction.
constexpr float kDirectionEpsilon = 1e-8f;
constexpr float kConeFactor = 0.5f;
constexpr float kBehindMargin = 1.0f;
constexpr float kAngleScale = 57.2957795f;  // radians to degrees
constexpr float kLogRecordDistance = 5.0f;
constexpr float kLogDirectionThreshold = 0.5f;
constexpr float kProjectionTolerance = 0.5f;
constexpr float kReadinessThreshold = 0.5f;
constexpr float kAgeRadius = 5.0f;
// Seconds, about eleven and a half days: it puts points that were never used at the far end of an
// age curve.
constexpr float kNeverUsedAge = 1.0e6f;
constexpr float kInsideFactor = -1.0f;
constexpr float kMinimumReferenceDistance = 0.01f;
constexpr float kMinimumApproach = 1.0f;
constexpr float kCoverFloor = 1.0f;
constexpr int32_t kCollectionTag = 7;
constexpr uint32_t kCoverArrowColour = 0xff007fff;
constexpr float kCoverArrowRise = 0.5f;
constexpr float kCoverArrowLength = 1.0f;
constexpr int32_t kReferenceSix = 6;
constexpr int32_t kReferenceSeven = 7;
constexpr int32_t kReferenceEleven = 11;
constexpr int32_t kReferenceThirteen = 13;

// Returns the unit vector with w cleared, so (3, 0, 4) becomes (0.6, 0, 0.8, 0). A vector that is
// nearly zero gives the +z axis, which avoids dividing by zero.
Vec4 Direction(const Vec4& v) {
    const float squared = Dot3(v, v);
    if (squared < kDirectionEpsilon) return kDefaultDirection;
    const Vec4 d = v * (1.0f / std::sqrt(squared));
    return {d.x, d.y, d.z, 0.0f};
}

Vec4 Rotate(const Quat& rotation, const Vec4& axis) {
    Transform frame{};
    frame.rotation = rotation;
    return Transform::Rotate(&frame, axis);
}

float Now() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? static_cast<float>(TimeToSeconds(clock->time)) : 0.0f;
}

// Subtracts in GameTime and converts only the difference, so a short interval keeps its precision
// in a float even when the clock has run for long.
float SecondsSince(GameTime stamp) {
    const FrameState* clock = GetFrameState();
    const GameTime now = clock != nullptr ? clock->time : 0;
    return static_cast<float>(TimeToSeconds(now - stamp));
}

const CharacterSnapshot* SnapshotOf(const AttachedState* state) {
    return CharacterSnapshot::CastAny(state);
}

bool TargetValid(const CharacterSnapshot* s) {
    return CharacterSnapshot::HasReferencePoint(s, CharacterSnapshot::kTargetPoint);
}

Vec4 Target(const CharacterSnapshot* s) {
    return s->referencePoints[CharacterSnapshot::kTargetPoint];
}

// The querier's area as the boundary tests use it: its centre sphere and shape.
struct ResolvedArea {
    const Area* area;
    Vec4 sphere;
    const Area* shape;
};

// The sphere and shape may be used only after a true result; an area the pool does not know, or
// one whose position cannot be resolved, gives false.
bool ResolveArea(const CharacterSnapshot* s, ResolvedArea* out) {
    out->area = AreaPool::Get(GetAreaPool(), s->area);
    out->shape = nullptr;
    return out->area != nullptr && Area::ResolvePosition(out->area, &out->sphere, &out->shape);
}

bool BoundaryDirection(const ResolvedArea& area, const Vec4& point, Vec4* direction, float* distance) {
    return ComputeBoundaryDirection(point, area.shape, area.sphere, direction, distance);
}

// Scores every candidate with `score(it)`; the one walk every test with a passed gate makes.
template <typename Score>
void ScoreEach(CandidateSet* set, Score score) {
    CandidateIterator it;
    for (CandidateSet::Begin(set, &it); !CandidateIterator::AtEnd(&it); CandidateSet::Next(&it)) {
        CandidateIterator::SetScore(&it, score(&it));
    }
}

// The point must still be in the point table before its status counts. Callers handle a false
// result as a point without status, whichever of the two lookups failed.
bool ReadStatus(uint16_t index, PointStatus* out) {
    if (PointTable::Find(GetPointTable(), index) == nullptr) return false;
    return PointStatusTable::Read(GetPointStatusTable(), index, out);
}

// A cover code packs four 2-bit levels, one for each quadrant, and the three codes are the layers.
// Quadrant 2 shifts by 4, so code 0x30 gives level 3. With level weights {0, 1, 2, 4}, layer
// weights {1, 1, 2} and levels 3, 1 and 0 in the layers, the value is 1*4 + 1*1 + 2*0 = 5.
float CoverValue(const PointStatus& status, int32_t quadrant, const float w[4], const float l[3]) {
    const int32_t shift = 2 * quadrant;
    return l[0] * w[(status.coverCodes[0] >> shift) & 3] + l[1] * w[(status.coverCodes[1] >> shift) & 3] +
           l[2] * w[(status.coverCodes[2] >> shift) & 3];
}

// The heading tests share their gates: the heading and point 13 first (else 0), then the
// snapshot's switch (else 1.0).
bool HeadingGate(const CharacterSnapshot* s, CandidateSet* set) {
    if ((s->headingFlags & CharacterSnapshot::kHeadingValid) == 0 ||
        !CharacterSnapshot::HasReferencePoint(s, kReferenceThirteen)) {
        // The set is completely scored when this gate returns false, so the calling test has to
        // return without walking it.
        CandidateSet::SetAllScores(set, 0.0f);
        return false;
    }
    if ((s->behaviourFlags & CharacterSnapshot::kHeadingTests) == 0) {
        CandidateSet::SetAllScores(set, 1.0f);
        return false;
    }
    return true;
}

}  // namespace

// Copies the weights out and returns the largest value CoverValue can reach with weights that are
// not negative, so that dividing by it keeps cover scores at or below 1. Level weights {0, 1, 2,
// 4} and layer weights {1, 1, 2} give 4 * 4 = 16, and a cover value of 5 then scores 0.3125. When
// all level weights are below 1 the floor of 1 stands in for the largest, so low weights stay low
// scores.
float CoverWeights::Normaliser(const Cover* record, float levelWeights[4], float layerWeights[3]) {
    float top = kCoverFloor;
    for (int32_t i = 0; i < 4; ++i) {
        levelWeights[i] = record->levelWeights[i];
        top = std::max(top, levelWeights[i]);
    }
    for (int32_t i = 0; i < 3; ++i) layerWeights[i] = record->layerWeights[i];
    return top * (layerWeights[0] + layerWeights[1] + layerWeights[2]);
}

// Debug view of the direction PointTest35FE looks up cover for: an arrow from each candidate
// toward the target in mode 0, or along the boundary direction of the querier's area in mode 1.
// The parameter block must be a Cover record. Nothing is drawn when the snapshot, the target or
// the area that the mode needs is missing.
void DrawCoverDirections(CandidateSet* set, const PointTestHeader* params, const AttachedState* state) {
    const auto* p = reinterpret_cast<const Cover*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr || (p->mode != 0 && p->mode != 1)) return;
    if (p->mode == 0 && !TargetValid(s)) return;
    ResolvedArea area{};
    if (p->mode == 1 && !ResolveArea(s, &area)) return;
    const Vec4 target = Target(s);
    CandidateIterator it;
    for (CandidateSet::Begin(set, &it); !CandidateIterator::AtEnd(&it); CandidateSet::Next(&it)) {
        const Vec4 standing = CandidateIterator::GetPositionB(&it);
        Vec4 direction = target - standing;
        float distance = 0.0f;
        if (p->mode == 1 && !BoundaryDirection(area, standing, &direction, &distance)) continue;
        // Raises the arrow half a unit above the standing position.
        const Vec4 from = standing + kUpAxis * kCoverArrowRise;
        DebugDraw::Line(from, from + Direction(direction) * kCoverArrowLength, kCoverArrowColour);
    }
}

// Requests a path from the candidate's origin to its point and tells whether that path comes
// within a registered zone. A candidate that is not in the set, has no origin or has lost its
// table entry counts as near, while a failed path request counts as not near. PointTest7F92 turns
// near into a score of 0.
bool CandidatePathNearZone(const CandidateSet* set, uint16_t index) {
    const CandidateSet::Candidate* candidate = nullptr;
    for (int32_t i = 0; i < set->count; ++i) {
        // The search does not stop at a match, so with duplicate indices the last candidate is
        // used.
        if (set->candidates[i].index == index) candidate = &set->candidates[i];
    }
    if (candidate == nullptr || candidate->hasOrigin == 0) return true;
    const PointEntry* entry = PointTable::Find(GetPointTable(), index);
    if (entry == nullptr) return true;
    NavPath path;
    if (!NavPath::Request(candidate->origin.position, entry->position, &path)) return false;
    PointPath points;
    for (uint32_t i = 0; i < path.count && i < NavPath::kCapacity; ++i)
        PointPath::Add(&points, path.points[i]);
    // The path points go in unchanged, so the frame passed with them is the identity.
    Transform frame;
    Transform::InitIdentity(&frame);
    return IsWithinAnyRegisteredZone(&points, frame);
}

namespace PointTests {

// Favours points on the look point's side of the querier, by how far they lie along and beside the
// line to the target. The set gets the default score unless both curves are set, the target is
// valid and the snapshot enables target-relative tests.
void PointTestBA5E(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const TwoCurves*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    const float d = s->defaultScore;
    if (!CurveParameter::IsSet(&p->curveA) || !CurveParameter::IsSet(&p->curveB) ||
        (s->scoringFlags & CharacterSnapshot::kTargetRelativeTests) == 0 || !TargetValid(s)) {
        return CandidateSet::SetAllScores(set, d);
    }
    const Vec4 t = Target(s);
    const Vec4 own = s->transform.position;
    const Vec4 a = Rotate(s->rotation, kForwardAxis) * -1.0f;
    const Vec4 b = Rotate(s->rotation, kSideAxis) * -1.0f;
    const Vec4 v = Direction(t - own);
    // The side axis with the sign of the look point's side, so the dot product with n below keeps
    // only candidates on that same side.
    const Vec4 n = Direction(b * Dot3(Direction(s->lookPoint - own), b));
    const Vec4 c = Direction(Cross3(kUpAxis, v));
    // Candidates must lie less than this far from the target: with the target 10 away from the
    // querier the limit is 11, which drops points well behind the querier.
    const float reach = Length3(t - own) + kBehindMargin;
    ScoreEach(set, [&](const CandidateIterator* it) {
        const Vec4 position = CandidateIterator::GetPosition(it);
        const Vec4 k = position - own;
        if (Dot3(k, n) <= 0.0f) return d;
        // The limit depends on where the target is. If the target lies exactly opposite to a, the
        // right side is -1 * 0.5 = -0.5 and a candidate may be up to 120 degrees away from a; if
        // the target lies along a, the limit is 0.5 and the candidate must be within 60 degrees.
        if (Dot3(Direction(k), a) < Dot3(a, v) * kConeFactor) return d;
        if (Length3(position - t) >= reach) return d;
        // The first curve takes the distance along the line to the target, the second the distance
        // to either side of it. The scores multiply, so a zero from one curve rules the point out.
        return Curve::Evaluate(&p->curveA, Dot3(v, k)) * Curve::Evaluate(&p->curveB, std::fabs(Dot3(c, k)));
    });
}

// Scores candidates by one column of the set, found by the key in the parameters and the value
// passed in. A set without that column gets the default score.
void PointTest720D(const PointTestHeader* params, const AttachedState* state, CandidateSet* set,
                   uint64_t value) {
    const auto* p = reinterpret_cast<const Column*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    const float d = s != nullptr ? s->defaultScore : 1.0f;
    const int32_t column = CandidateSet::FindColumn(set, p->columnKey, value);
    if (column < 0) return CandidateSet::SetAllScores(set, d);
    // Taken after the column lookup and held for the whole walk, so all values are read under one
    // shared hold of the point data lock.
    RwSharedHold hold(GetPointDataLock());
    ScoreEach(set, [&](const CandidateIterator* it) {
        return RemapClamped(p->x0, p->x1, 1.0f, p->endScore, CandidateSet::GetValue(set, column, it));
    });
}

// Compares how far the candidate and the target lie along the querier's rotated z axis. With the
// candidate at 3 and the target at 8 the curve is read at -5, so negative inputs are points short
// of the target. The look point is only a common origin and cancels out of the difference.
void PointTest6CEB(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const OneCurve*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    if (!CurveParameter::IsSet(&p->curve) ||
        (s->scoringFlags & CharacterSnapshot::kTargetRelativeTests) == 0 || !TargetValid(s)) {
        return CandidateSet::SetAllScores(set, s->defaultScore);
    }
    const Vec4 axis = Rotate(s->rotation, kForwardAxis);
    const float targetAlong = Dot3(Target(s) - s->lookPoint, axis);
    ScoreEach(set, [&](const CandidateIterator* it) {
        const float along = Dot3(CandidateIterator::GetPosition(it) - s->lookPoint, axis);
        return Curve::Evaluate(&p->curve, along - targetAlong);
    });
}

// Scores how well a kind 0 point's direction agrees with the facing of its object, which is the
// negated z axis of the candidate's rotation. Other kinds score 1, and a kind 0 point with no
// valid object or no direction scores 0. A curve needs at least two knots here, otherwise the set
// gets the default score.
void PointTest2496(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const OneCurve*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    const float d = s != nullptr ? s->defaultScore : 1.0f;
    if (p->curve.count <= 1) return CandidateSet::SetAllScores(set, d);
    ScoreEach(set, [&](const CandidateIterator* it) {
        if (CandidateIterator::GetKind(it) != 0) return 1.0f;
        Vec4 direction;
        const PointObject* object = PointObjects::Find(CandidateIterator::GetObject(it));
        if (!PointObject::IsValid(object) || !CandidateIterator::GetDirection(it, &direction)) return 0.0f;
        const Vec4 facing = Rotate(CandidateIterator::GetRotation(it), kForwardAxis) * -1.0f;
        return Curve::Evaluate(&p->curve, Dot3(direction, facing));
    });
}

// Scores the angle, in degrees, between a candidate's boundary direction and reference point 11,
// with a radius around that point forgiven. It needs a valid target, a resolved area, a set curve
// and point 11, or the set gets the default score.
void PointTest0834(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const BoundaryAngle*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    const float d = s->defaultScore;
    ResolvedArea area;
    if (!TargetValid(s) || !ResolveArea(s, &area) || !CurveParameter::IsSet(&p->curve) ||
        !CharacterSnapshot::HasReferencePoint(s, kReferenceEleven)) {
        return CandidateSet::SetAllScores(set, d);
    }
    const Vec4 r = s->referencePoints[kReferenceEleven];
    // The larger of the two radii is used, but the cap is applied last and wins over both.
    const float clamp = std::min(std::max(s->radiusR, p->radius), p->radiusCap);
    ScoreEach(set, [&](const CandidateIterator* it) {
        const Vec4 position = CandidateIterator::GetPositionB(it);
        Vec4 h;
        if (!BoundaryDirection(area, position, &h, nullptr)) return d;
        Vec4 closest = position;
        const float hh = Dot3(h, h);
        // The nearest place to point 11 on the ray from the candidate along h. Dividing by the
        // squared length makes the length of h irrelevant, and the lower limit of 0 keeps the
        // place from falling behind the candidate.
        if (hh >= kDirectionEpsilon) closest = position + h * std::max(0.0f, Dot3(r - position, h) / hh);
        const float lateral = std::max(0.0f, Length3(r - closest) - clamp);
        const float along = Length3(closest - position);
        // Example: from the origin with h = (0, 0, 1), point 11 at (3, 0, 4) and a radius of 1,
        // the nearest place is (0, 0, 4), lateral is 3 - 1 = 2 and along is 4, so the curve is
        // read at about 26.6 degrees. When point 11 is behind and outside the radius, along is 0
        // and the angle is 90.
        return Curve::Evaluate(&p->curve, std::atan2(lateral, along) * kAngleScale);
    });
}

// Scores candidates by how long ago the area's log recorded something near them in a similar
// direction. A set without owner record, area or curve gets the default score, while an area
// without log entries gives 1.0 because there is nothing to hold against its points.
void PointTestEB5B(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const OneCurve*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    const float d = s->defaultScore;
    ResolvedArea area;
    if (set->ownerRecord == nullptr || !ResolveArea(s, &area) || !CurveParameter::IsSet(&p->curve)) {
        return CandidateSet::SetAllScores(set, d);
    }
    // The entries are copied into a local ring once, and the walk over the candidates reads only
    // that copy.
    AreaLogRing ring{};
    if (s->areaLog == nullptr || !AreaRecordLog::CopyEntries(s->areaLog, area.area->id, &ring)) {
        return CandidateSet::SetAllScores(set, 1.0f);
    }
    ScoreEach(set, [&](const CandidateIterator* it) {
        const Vec4 position = CandidateIterator::GetPositionB(it);
        Vec4 h;
        if (!BoundaryDirection(area, position, &h, nullptr)) return d;
        float score = 1.0f;
        for (int32_t i = 0; i < ring.count && i < AreaLogRing::kCapacity; ++i) {
            // Reading starts at head and wraps, so with head on the last slot the second record
            // comes from slot 0.
            const AreaLogRecord& record = ring.records[(ring.head + i) % AreaLogRing::kCapacity];
            if (Length3(record.position - position) > kLogRecordDistance) continue;
            if (Dot3(record.direction, h) < kLogDirectionThreshold) continue;
            // A later match in ring order replaces the score of an earlier one, so the last
            // matching record decides. Records stamped before the log's start are ignored, and a
            // candidate with no match keeps 1.0.
            if (record.stamp >= s->areaLogStart)
                score = Curve::Evaluate(&p->curve, SecondsSince(record.stamp));
        }
        return score;
    });
}

// Gives 1.0 to candidates near the approach point toward the linked entity and the default score
// to the rest. The set gets 1.0 throughout when reference point 7 is missing, or when a ready
// navigation agent cannot project it.
void PointTest715B(const PointTestHeader*, const AttachedState* state, CandidateSet* set, uint64_t) {
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr || !CharacterSnapshot::HasReferencePoint(s, kReferenceSeven)) {
        return CandidateSet::SetAllScores(set, 1.0f);
    }
    // An agent that is missing or not ready enough cannot veto point 7; the projection check is
    // then skipped and the test goes on.
    const bool ready = s->navAgent != nullptr && s->navReadiness >= kReadinessThreshold;
    if (ready &&
        !NavigationAgent::Projects(s->navAgent, s->referencePoints[kReferenceSeven], kProjectionTolerance)) {
        return CandidateSet::SetAllScores(set, 1.0f);
    }
    Vec4 q;
    if (!ActorPointQuery::ApproachPoint(s, &q)) return CandidateSet::SetAllScores(set, s->defaultScore);
    // One unit is taken off the radius, so 4 accepts candidates closer than 3. At a radius of 1 or
    // less no distance is below the limit and the candidates get the default score.
    const float reach = s->radiusR715 - 1.0f;
    ScoreEach(set, [&](const CandidateIterator* it) {
        return Length3(CandidateIterator::GetPositionC(it) - q) < reach ? 1.0f : s->defaultScore;
    });
}

// Gives the pass or fail score by a condition on the candidate's point data. The condition is
// decoded once, before the lock is taken, and a test id of 0 means no condition, so the whole set
// passes.
void PointTest058C(const PointTestHeader* params, const AttachedState*, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const DataTest*>(params);
    if (p->testId == 0) return CandidateSet::SetAllScores(set, p->passScore);
    const PointDataCondition condition = DecodePointDataTest(p->testId);
    RwSharedHold hold(GetPointDataLock());
    ScoreEach(set, [&](const CandidateIterator* it) {
        return PointDataPasses(CandidateIterator::GetPointData(it), condition) ? p->passScore : p->failScore;
    });
}

// Scores points by the seconds since their last use. A second curve, when set, replaces the first
// for candidates close to reference point 11, so the same age can count differently there.
void PointTest0998(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const Age*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    const float d = s != nullptr ? s->defaultScore : 1.0f;
    if (!CurveParameter::IsSet(&p->curveA)) return CandidateSet::SetAllScores(set, d);
    const bool haveB = CurveParameter::IsSet(&p->curveB);
    // The fallback radius has no effect on the result, because without the second curve the first
    // one is used at any distance.
    const float radius = haveB ? p->radius : kAgeRadius;
    const bool haveEleven = s != nullptr && CharacterSnapshot::HasReferencePoint(s, kReferenceEleven);
    const float now = Now();
    ScoreEach(set, [&](const CandidateIterator* it) {
        const bool nearEleven = haveEleven && Length3(s->referencePoints[kReferenceEleven] -
                                                      CandidateIterator::GetPositionC(it)) < radius;
        const CurveParameter* curve = haveB && nearEleven ? &p->curveB : &p->curveA;
        PointStatus status;
        // Points without a status and points never used share this large age, so both read the
        // curve at its far end.
        float age = kNeverUsedAge;
        if (ReadStatus(it->index, &status) && status.lastUse != PointStatus::kNeverUsed) {
            // A last use later than the clock would give a negative age; it counts as just used.
            age = std::max(0.0f, now - static_cast<float>(TimeToSeconds(status.lastUse)));
        }
        return Curve::Evaluate(curve, age);
    });
}

// Gives 1.0 to candidates whose measure on the querier's path reaches the threshold and the floor
// to the rest. The floor is the larger of the default score and the parameter, and it also goes to
// the whole set when the capability flag or the path is missing.
void PointTestCB8B(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const Threshold*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    const float floor = std::max(s != nullptr ? s->defaultScore : 1.0f, p->floorScore);
    if (s == nullptr || (s->capabilityFlags & CharacterSnapshot::kPathMeasureTest) == 0 ||
        s->path == nullptr) {
        return CandidateSet::SetAllScores(set, floor);
    }
    ScoreEach(set, [&](const CandidateIterator* it) {
        return NavPath::MeasureAt(s->path, CandidateIterator::GetPositionB(it)) >= p->threshold ? 1.0f
                                                                                                : floor;
    });
}

// Scores by the distance outside the querier's region. Points inside it all read the curve at 0,
// however deep they lie, unlike PointTest63AD, where depth counts as a negative distance.
void PointTestD867(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const OneCurve*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr || s->regionObject == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    if (!CurveParameter::IsSet(&p->curve)) return CandidateSet::SetAllScores(set, s->defaultScore);
    ScoreEach(set, [&](const CandidateIterator* it) {
        const Vec4 position = CandidateIterator::GetPositionB(it);
        const float outside = ZoneObject::Contains(s->regionObject, position)
                                  ? 0.0f
                                  : ZoneObject::BoundaryDistance(s->regionObject, position);
        return Curve::Evaluate(&p->curve, outside);
    });
}

// Candidates the navigation agent can project within 1 unit get the pass score and the rest the
// floor. Without an agent none can be projected, so the whole set gets the floor.
void PointTest40A6(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const PassFloor*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    const float floor = std::max(p->floorScore, s != nullptr ? s->defaultScore : 1.0f);
    const NavigationAgent* agent = s != nullptr ? s->navAgent : nullptr;
    ScoreEach(set, [&](const CandidateIterator* it) {
        const bool projects =
            agent != nullptr && NavigationAgent::Projects(agent, CandidateIterator::GetPositionB(it), 1.0f);
        return projects ? p->passScore : floor;
    });
}

// Keeps candidates inside a ring around the zone centre and, with a valid target, inside a circle
// around the target. It needs a variant C snapshot with a zone set; otherwise the set gets the
// default score.
void PointTest26B4(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const Fail*>(params);
    const CharacterVariantCSnapshot* v = CharacterVariantCSnapshot::CastAny(state);
    if (v == nullptr || v->zoneSet == 0) {
        const CharacterSnapshot* s = SnapshotOf(state);
        return CandidateSet::SetAllScores(set, s != nullptr ? s->defaultScore : 1.0f);
    }
    // A negative minimum is raised to 0, since squaring it below would turn it into a real
    // exclusion radius.
    const float minimum = std::max(0.0f, v->zoneMinRadius);
    const bool targetValid = TargetValid(v);
    ScoreEach(set, [&](const CandidateIterator* it) {
        const Vec4 position = CandidateIterator::GetPositionC(it);
        const float squared = DistanceSquared3(position, v->zoneCentre);
        if (squared < minimum * minimum) return p->failScore;
        // A negative maximum or target radius switches its limit off. Distances are compared
        // squared: a minimum of 2 and a maximum of 10 accept values from 4 to 100, both ends
        // included.
        if (v->zoneMaxRadius >= 0.0f && squared > v->zoneMaxRadius * v->zoneMaxRadius) return p->failScore;
        if (targetValid && v->zoneTargetRadius >= 0.0f &&
            DistanceSquared3(position, Target(v)) > v->zoneTargetRadius * v->zoneTargetRadius) {
            return p->failScore;
        }
        return 1.0f;
    });
}

// Near reference point 13, scores kind 0 points by the dot product of the querier's heading and
// the facing of the point's object. Candidates outside the radius, of another kind or without an
// object score 1.0, so the test only affects objects close to that point.
void PointTest41D7(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const CurveRadius*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    if (!HeadingGate(s, set)) return;
    const Vec4 point = s->referencePoints[kReferenceThirteen];
    ScoreEach(set, [&](const CandidateIterator* it) {
        if (Length3(CandidateIterator::GetPositionB(it) - point) >= p->radius) return 1.0f;
        if (CandidateIterator::GetKind(it) != 0) return 1.0f;
        const PointObject* object = PointObjects::Find(CandidateIterator::GetObject(it));
        if (object == nullptr) return 1.0f;
        return Curve::Evaluate(&p->curve, Dot3(s->heading, PointObject::Facing(object)));
    });
}

// Scores kind 0 points by how far their object lies beyond reference point 13 along the heading;
// objects before that point give negative inputs. A missing object scores 0 here, whereas
// PointTest41D7 lets it pass with 1.0.
void PointTest4129(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const OneCurve*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    if (!HeadingGate(s, set)) return;
    const Vec4 point = s->referencePoints[kReferenceThirteen];
    ScoreEach(set, [&](const CandidateIterator* it) {
        if (CandidateIterator::GetKind(it) != 0) return 1.0f;
        const PointObject* object = PointObjects::Find(CandidateIterator::GetObject(it));
        if (object == nullptr) return 0.0f;
        return Curve::Evaluate(&p->curve, Dot3(PointObject::GetPosition(object) - point, s->heading));
    });
}

// Gives a separate score to candidates that are closer to a reference position than the querier
// is, within a radius limit. The position is reference point 6 when the selector asks for it and
// it is set, else the target, else the world origin.
void PointTestE20B(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const Proximity*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    Vec4 a{};
    if (p->selector != 0 && CharacterSnapshot::HasReferencePoint(s, kReferenceSix)) {
        a = s->referencePoints[kReferenceSix];
    } else if (TargetValid(s)) {
        a = Target(s);
    }
    // A choice other than 0 or 1 gives a radius of 0; no distance is below that, so the candidates
    // all score 1.0.
    const float radius = p->radiusChoice == 0 ? s->radiusR0 : p->radiusChoice == 1 ? s->radiusR1 : 0.0f;
    // With the querier 4 away and a radius of 6, candidates closer than 4 are affected; with the
    // querier 9 away, those closer than 6.
    const float f = std::min(Length3(s->transform.position - a), radius);
    // A negative score in the parameters selects the snapshot's default score.
    const float near = p->score < 0.0f ? s->defaultScore : p->score;
    ScoreEach(set, [&](const CandidateIterator* it) {
        return Length3(a - CandidateIterator::GetPositionB(it)) < f ? near : 1.0f;
    });
}

// Scores 0 for a candidate that lies in a global sphere volume and whose record has a flag other
// than 0. Both must hold, so a point without a record scores 1.0 even inside a volume.
void PointTest75B4(const PointTestHeader*, const AttachedState*, CandidateSet* set, uint64_t) {
    const SphereVolumeSet* volumes = GetGlobalVolumeOwner();
    ScoreEach(set, [&](const CandidateIterator* it) {
        const PointRecord* record = CandidateIterator::GetPointRecord(it);
        Vec4 point = CandidateIterator::GetPositionC(it);
        point.w = 0.0f;  // the point itself, no sphere around it
        const bool inVolume = FindNearestVolume(volumes, point, nullptr, nullptr);
        return inVolume && record != nullptr && record->flag != 0 ? 0.0f : 1.0f;
    });
}

// Scores 0 where the path to the point comes near a zone. It is costly for large sets, since
// CandidatePathNearZone searches the set again for each candidate and may request a path for it.
void PointTest7F92(const PointTestHeader*, const AttachedState*, CandidateSet* set, uint64_t) {
    ScoreEach(set, [&](const CandidateIterator* it) {
        return CandidatePathNearZone(set, it->index) ? 0.0f : 1.0f;
    });
}

// Affects kind 7 only: such a point scores 1.0 while its status is nonzero, and the default score
// when the status is zero or cannot be read.
void PointTestDDDD(const PointTestHeader*, const AttachedState* state, CandidateSet* set, uint64_t) {
    const CharacterSnapshot* s = SnapshotOf(state);
    const float d = s != nullptr ? s->defaultScore : 1.0f;
    ScoreEach(set, [&](const CandidateIterator* it) {
        if (CandidateIterator::GetKind(it) != 7) return 1.0f;
        PointStatus status;
        return ReadStatus(it->index, &status) && status.status != 0 ? 1.0f : d;
    });
}

// Points of kinds 5 and 7 must be in the collection the snapshot's key opens, otherwise they score
// 0, as they do without a record. When no collection opens, the whole set scores 1.0, so a missing
// collection excludes nothing.
void PointTestFE0F(const PointTestHeader*, const AttachedState* state, CandidateSet* set, uint64_t) {
    const CharacterSnapshot* s = SnapshotOf(state);
    const KeyedCollection* collection =
        s != nullptr ? KeyedCollections::Open(s->keyedCollectionKey) : nullptr;
    if (collection == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    ScoreEach(set, [&](const CandidateIterator* it) {
        const uint8_t kind = CandidateIterator::GetKind(it);
        if (kind != 5 && kind != 7) return 1.0f;
        const PointRecord* record = CandidateIterator::GetPointRecord(it);
        return record != nullptr && KeyedCollection::Contains(collection, record->id, kCollectionTag) ? 1.0f
                                                                                                      : 0.0f;
    });
}

// Only a record flag of exactly 1 scores 1.0. Other flag values and points without a record get
// the floor, which is never below the default score.
void PointTest8FF5(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const Floor*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    const float floor = std::max(p->floorScore, s != nullptr ? s->defaultScore : 1.0f);
    ScoreEach(set, [&](const CandidateIterator* it) {
        const PointRecord* record = CandidateIterator::GetPointRecord(it);
        return record != nullptr && record->flag == 1 ? 1.0f : floor;
    });
}

// Draws a querier that is outside its zone by scoring candidates on their signed distance to the
// zone's boundary. Once the querier is inside, or when it has no zone, the set scores 1.0.
void PointTest63AD(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const OneCurve*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    const ZoneObject* zone = s != nullptr ? Zones::Resolve(s->zone) : nullptr;
    if (zone == nullptr || ZoneObject::Contains(zone, s->transform.position)) {
        return CandidateSet::SetAllScores(set, 1.0f);
    }
    if (p->curve.count <= 1) return CandidateSet::SetAllScores(set, s->defaultScore);
    ScoreEach(set, [&](const CandidateIterator* it) {
        const Vec4 position = CandidateIterator::GetPositionB(it);
        float c = ZoneObject::BoundaryDistance(zone, position);
        // Inside points get a negative distance, so the curve can tell the sides apart: 3 units
        // outside reads at 3, 3 units inside at -3.
        if (ZoneObject::Contains(zone, position)) c *= kInsideFactor;
        return Curve::Evaluate(&p->curve, c);
    });
}

// Scores the distance to reference point 11, measured in multiples of the querier's radius: 6
// units with a radius of 4 reads the curve at 1.5.
void PointTest0D6D(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const OneCurve*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    if (!CurveParameter::IsSet(&p->curve) || !CharacterSnapshot::HasReferencePoint(s, kReferenceEleven)) {
        return CandidateSet::SetAllScores(set, s->defaultScore);
    }
    // An area id with all bits set is the case this test scores; with another id the set gets 1.0.
    if (s->area.id != ~0u) return CandidateSet::SetAllScores(set, 1.0f);
    const Vec4 point = s->referencePoints[kReferenceEleven];
    // A radius that is not positive would divide by zero: it counts as 1.
    const float scale = s->radiusR > 0.0f ? s->radiusR : 1.0f;
    ScoreEach(set, [&](const CandidateIterator* it) {
        const float f = Length3(point - CandidateIterator::GetPositionB(it));
        return Curve::Evaluate(&p->curve, f < kMinimumReferenceDistance ? 0.0f : f / scale);
    });
}

// Splits the set by whether a candidate is inside the tracked zone. Both scores depend on the zone
// and the tracked value and not on the candidate, so they are worked out once before the walk.
void PointTest7381(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const ThreeCurves*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    const ZoneObject* zone = s != nullptr ? Zones::Resolve(s->tracked) : nullptr;
    if (zone == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    if (p->curveB.count <= 1 || p->curveC.count <= 1) return CandidateSet::SetAllScores(set, s->defaultScore);
    const float x = ZoneObject::Measure(zone, s->trackedValue);
    const float inside = Curve::Evaluate(&p->curveB, x);
    const float outside = Curve::Evaluate(&p->curveC, x);
    ScoreEach(set, [&](const CandidateIterator* it) {
        return ZoneObject::Contains(zone, CandidateIterator::GetPositionB(it)) ? inside : outside;
    });
}

void PointTestCA29(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const UseValue*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    const float d = s != nullptr ? s->defaultScore : 1.0f;
    const float v1 = Curve::Evaluate(&p->curve, s != nullptr ? s->valueV1 : 0.0f);
    const float v2 = Curve::Evaluate(&p->curve, s != nullptr ? s->valueV2 : 0.0f);
    const bool f1 = p->flagF1 != 0;
    const bool f2 = p->flagF2 != 0;
    CandidateIterator it;
    for (CandidateSet::Begin(set, &it); !CandidateIterator::AtEnd(&it); CandidateSet::Next(&it)) {
        CandidateIterator::SetScore(&it, 1.0f);
        const uint8_t kind = CandidateIterator::GetKind(&it);
        if (kind != 5 && kind != 7) continue;
        if (f1 && !f2) {
            if (kind == 7) CandidateIterator::SetScore(&it, v2);
        } else if (f1 && f2) {
            CandidateIterator::SetScore(&it, v1);
        } else if (!f2) {
            CandidateIterator::SetScore(&it, d);
        } else if (kind == 5) {
            CandidateIterator::SetScore(&it, v1);
        }
    }
}

// Leaves the scores in the set as they are, yet has its own row in the table below.
void PointTest7397(const PointTestHeader*, const AttachedState*, CandidateSet*, uint64_t) {}

// Scores the cover a point has in one direction: toward the target in mode 0, toward the area's
// boundary in mode 1. Points without a status or cover data get the no-cover score.
void PointTest35FE(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const Cover*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    ResolvedArea area{};
    if (p->mode == 0 && !TargetValid(s)) return CandidateSet::SetAllScores(set, s->defaultScore);
    // An area that cannot be resolved counts as no cover, while a missing target in mode 0 gives
    // the default score instead.
    if (p->mode == 1 && !ResolveArea(s, &area)) return CandidateSet::SetAllScores(set, p->noCoverScore);
    float w[4];
    float l[3];
    const float n = CoverWeights::Normaliser(p, w, l);
    const Vec4 target = Target(s);
    ScoreEach(set, [&](const CandidateIterator* it) {
        PointStatus status;
        if (!ReadStatus(it->index, &status) || status.coverData == 0) return p->noCoverScore;
        const Vec4 position = CandidateIterator::GetPositionB(it);
        Vec4 direction{};
        float factor = 1.0f;
        if (p->mode == 0) {
            direction = target - position;
        } else if (p->mode == 1) {
            float distance = 0.0f;
            if (!BoundaryDirection(area, position, &direction, &distance)) return p->noCoverScore;
            // Only mode 1 scales the cover by a curve over the boundary distance; a curve without
            // knots leaves the factor at 1.0.
            if (p->curve.count >= 1) factor = Curve::Evaluate(&p->curve, distance);
        }
        // A cover value of 5 with a normaliser of 16 and a factor of 0.5 scores 0.15625.
        return CoverValue(status, DirectionQuadrant(direction), w, l) / n * factor;
    });
}

// Scores covered points of kinds 0 and 1 by the four quadrants' cover values, folded with
// `pick` from 0 or from the normaliser, and divided by the normaliser; other kinds score 1.
template <typename Pick>
void ScoreByQuadrants(const Cover* p, CandidateSet* set, bool startAtNormaliser, Pick pick) {
    float w[4];
    float l[3];
    const float n = CoverWeights::Normaliser(p, w, l);
    ScoreEach(set, [&](const CandidateIterator* it) {
        if (CandidateIterator::GetKind(it) > 1) return 1.0f;
        PointStatus status;
        if (!ReadStatus(it->index, &status) || status.coverData == 0) return p->noCoverScore;
        // The fold starts at a value that cannot hide a quadrant: 0 for a maximum, or the
        // normaliser, the upper limit of cover values, for a minimum.
        float folded = startAtNormaliser ? n : 0.0f;
        for (int32_t q = 0; q < 4; ++q) folded = pick(folded, CoverValue(status, q, w, l));
        return folded / n;
    });
}

// Scores the best covered quadrant: values 5, 8, 2 and 12 with a normaliser of 16 give 12 / 16 =
// 0.75.
void PointTest168C(const PointTestHeader* params, const AttachedState*, CandidateSet* set, uint64_t) {
    ScoreByQuadrants(reinterpret_cast<const Cover*>(params), set, false,
                     [](float a, float b) { return std::max(a, b); });
}

// Scores the least covered quadrant, so one open side pulls the point down: values 5, 8, 2 and 12
// with a normaliser of 16 give 2 / 16 = 0.125.
void PointTest1671(const PointTestHeader* params, const AttachedState*, CandidateSet* set, uint64_t) {
    ScoreByQuadrants(reinterpret_cast<const Cover*>(params), set, true,
                     [](float a, float b) { return std::min(a, b); });
}

// Scores how much farther from the target a candidate is than the querier's own distance, once
// that is limited to the approach range. With the querier 12 away and a maximum of 8 the reference
// is 8, so a candidate 6 away reads the curve at -2.
void PointTestC1B3(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const auto* p = reinterpret_cast<const OneCurve*>(params);
    const CharacterSnapshot* s = SnapshotOf(state);
    if (s == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    if (!TargetValid(s) || !CurveParameter::IsSet(&p->curve))
        return CandidateSet::SetAllScores(set, s->defaultScore);
    const Vec4 target = Target(s);
    // std::clamp requires its upper limit not to be below the lower one, so a maximum approach
    // under 1 is raised to 1.
    const float upper = std::max(kMinimumApproach, s->maxApproachDistance);
    const float f = std::clamp(Length3(s->transform.position - target), kMinimumApproach, upper);
    ScoreEach(set, [&](const CandidateIterator* it) {
        return Curve::Evaluate(&p->curve, Length3(CandidateIterator::GetPositionB(it) - target) - f);
    });
}

}  // namespace PointTests

namespace {

struct Filed {
    PointTestFn test;
    uint64_t hash;
};

// A row must keep a function together with its own hash, since the hash is the key the test is
// filed under. The order of the rows only decides which registrar record a test gets.
constexpr Filed kFiled[] = {
    {&PointTests::PointTestBA5E, 0xba5e92cdce702d1a}, {&PointTests::PointTest720D, 0x720db147f1e142d8},
    {&PointTests::PointTest6CEB, 0x6cebe2158f170636}, {&PointTests::PointTest2496, 0x24967bb4944da250},
    {&PointTests::PointTest0834, 0x08340b685892a889}, {&PointTests::PointTestEB5B, 0xeb5b68a49fef46a2},
    {&PointTests::PointTest715B, 0x715b37028242003c}, {&PointTests::PointTest058C, 0x058c742c0a8f2cd8},
    {&PointTests::PointTest0998, 0x09982914a69e8fbe}, {&PointTests::PointTestCB8B, 0xcb8b2357bd058d51},
    {&PointTests::PointTestD867, 0xd867b30235b5796d}, {&PointTests::PointTest40A6, 0x40a6fdade2955170},
    {&PointTests::PointTest26B4, 0x26b4915974fbc5c2}, {&PointTests::PointTest41D7, 0x41d7a01b94e78de3},
    {&PointTests::PointTest4129, 0x4129c6b47b4abc5a}, {&PointTests::PointTestE20B, 0xe20b03bcc500cdf4},
    {&PointTests::PointTest75B4, 0x75b47a07a00f964e}, {&PointTests::PointTest7F92, 0x7f92093456414624},
    {&PointTests::PointTestDDDD, 0xdddd8f1dea964ebc}, {&PointTests::PointTestFE0F, 0xfe0f1643fddd3f5c},
    {&PointTests::PointTest8FF5, 0x8ff5e21ae2bbbb56}, {&PointTests::PointTest63AD, 0x63ad40e9f9976118},
    {&PointTests::PointTest0D6D, 0x0d6dc88683350539}, {&PointTests::PointTest7381, 0x73815c2ce58f3393},
    {&PointTests::PointTestCA29, 0xca29d8aa10cdbb97}, {&PointTests::PointTest7397, 0x73970043d11f79e8},
    {&PointTests::PointTest35FE, 0x35fe86f9726af89a}, {&PointTests::PointTest168C, 0x168c1bb98c7f8189},
    {&PointTests::PointTest1671, 0x16712db98c68d867}, {&PointTests::PointTestC1B3, 0xc1b31dec31fd3518},
};
constexpr int32_t kFiledCount = sizeof(kFiled) / sizeof(kFiled[0]);
// Adding or removing a row means changing this number too, which catches a row lost by accident at
// compile time.
static_assert(kFiledCount == 30);

// These records have static storage, so they stay valid after the registration below has returned.
// They are defined before g_filed because objects in one source file are initialised in order of
// definition.
PointTestRegistrar g_registrars[kFiledCount];

// Every test is filed once at program start, each with its own registrar record.
const bool g_filed = [] {
    for (int32_t i = 0; i < kFiledCount; ++i)
        RegisterPointTest(&g_registrars[i], kFiled[i].test, kFiled[i].hash);
    // The value only gives g_filed something to be initialised with; the registration is the side
    // effect that matters.
    return true;
}();

}  // namespace
