/*
 * Scores the candidates of a set for one querier as a product of factors, the higher the better.
 * PreparePositionTest first turns the snapshot, the set and the parameters into a PositionTestRun;
 * the querier's paths are then walked once into a PositionWalk, and each candidate is scored
 * against both, which the scoring takes as const. The public forms differ only in whether they
 * pass paths, and all reach the same loop through Run. The shared hold on the point data covers
 * the walk and the whole loop, so the scores of one set come from one state of that data.
 */
#include "targeting/pointquery/position_test.h"

#include <cfenv>
#include <cmath>
#include <cstring>

#include "character/class/character_snapshot.h"
#include "engine/core/assert.h"
#include "engine/memory/profile_scope.h"
#include "engine/points/candidate_set.h"
#include "engine/points/point_data_lock.h"
#include "engine/points/point_table.h"
#include "engine/points/world_query_registry.h"
#include "engine/render/view.h"
#include "engine/sync/sync.h"
#include "engine/world/tracked_entity.h"
#include "targeting/pointquery/position_factors.h"
#include "targeting/pointquery/position_test_constants.h"

namespace {

using namespace PositionTestConstants;

// The line number handed to the assert is fixed, so the report does not move when code above the
// check is edited.
constexpr int kRoundingLine = 775;
constexpr int32_t kFirstType = 19;
constexpr int32_t kLastType = 47;
constexpr uint64_t kTrackedKindName = 0x63e53b8a2c809f5b;
constexpr Vec4 kDefaultDirection = {0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kUnset = CharacterSnapshot::kUnset;

// kDirectional only sets the run's directional flag; kNotPositionType halts the set-up, as for
// types 45 and 46, which lie inside the range but are not scored here.
enum TypeClass : uint8_t { kPlain = 0, kDirectional = 1, kNotPositionType = 2 };

// Types 19..47 in order.
constexpr uint8_t kTypeClasses[kLastType - kFirstType + 1] = {
    kPlain, kDirectional, kPlain,           kPlain,           kDirectional, kDirectional,  // 19..24
    kPlain, kDirectional, kPlain,           kDirectional,     kPlain,       kDirectional,  // 25..30
    kPlain, kDirectional, kPlain,           kDirectional,     kPlain,       kDirectional,  // 31..36
    kPlain, kDirectional, kPlain,           kDirectional,     kPlain,       kDirectional,  // 37..42
    kPlain, kDirectional, kNotPositionType, kNotPositionType, kPlain,                      // 43..47
};
// The array takes its size from the type range, so an entry left out of the list would read as
// zero, which is kPlain. Widening the range means adding entries and changing this count: 47 - 19
// + 1 = 29.
static_assert(sizeof(kTypeClasses) == 29);

// All three coordinates must hold the marker; a vector with just one of them equal to it counts as
// set. w is not looked at.
bool IsUnset(const Vec4& v) {
    return v.x == kUnset && v.y == kUnset && v.z == kUnset;
}

// With the querier's own position as fallback, a missing point gives zero offsets from the querier
// instead of a stray location.
Vec4 ReferencePointOr(const CharacterSnapshot* s, int32_t i, const Vec4& fallback) {
    return CharacterSnapshot::HasReferencePoint(s, i) ? s->referencePoints[i] : fallback;
}

// The zero vector returned for a clear mask bit is what leaves a reference line without a
// direction.
Vec4 ReferenceVector(const CharacterSnapshot* s, int32_t i) {
    return (s->referenceVectorMask >> i & 1u) != 0 ? s->referenceVectors[i] : Vec4{};
}

// One Newton step refines the reciprocal square root, as the engine's normalise does.
Vec4 HorizontalDirection(const Vec4& from, const Vec4& to) {
    // Height is dropped before normalising. From (0, 0, 0) to (3, 9, 4) the squared length is 25,
    // r is 0.2 and the result is (0.6, 0, 0.8).
    const float x = to.x - from.x;
    const float z = to.z - from.z;
    const float squared = x * x + z * z;
    // The negated comparison sends a NaN length to the default direction too, along with points
    // that coincide in the ground plane, where the division would fail.
    if (!(squared > kDirectionEpsilon)) return kDefaultDirection;
    float r = 1.0f / std::sqrt(squared);
    r = r * (1.5f - 0.5f * squared * r * r);
    return {x * r, 0.0f, z * r, 0.0f};
}

bool TrackedKind() {
    const WorldEntity* entity = GlobalTrackedEntityHandle()->Resolve();
    return entity != nullptr && entity->definitionName == kTrackedKindName;
}

// An exponent with all bits set means infinity or NaN, so one mask covers both. 1.0f has the bits
// 0x3f800000 and passes as finite.
bool NonFinite(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & kNonFiniteMask) == kNonFiniteMask;
}

// The bound is exclusive: a coordinate of exactly 100000 or -100000 is already unusable.
bool UsablePosition(const Vec4& g) {
    for (const float c : {g.x, g.y, g.z}) {
        if (NonFinite(c) || !(std::fabs(c) < kWorldBound)) return false;
    }
    return true;
}

bool IsExcluded(const CharacterSnapshot* s, uint16_t index) {
    for (const uint16_t excluded : s->excludedPoints) {
        if (excluded == index) return true;
    }
    return false;
}

ProfileRecord g_positionProfile{"ScorePositionCandidates"};

// The reference lines in the ground plane: line 1 between P1 and P0, moved back along V2;
// line 2 behind the view along the aim. A vector that is not set gives a line with no
// direction, which nothing crosses.
void BuildReferenceLines(const PositionTestParams* p, PositionTestRun* run) {
    const float back = p->closeRange == 0 ? kLineOneBack : 1.0f;
    // The weights of 0.5 give the midpoint of P1 and P0. With P1.x = 0, P0.x = 10, V2.x = 1 and
    // closeRange 0, the midpoint is 5 and the origin 5 - 2 * 1 = 3.
    const Vec4 along = run->p1 + Vec4{(run->p0.x - run->p1.x) * kLineOneWeights[0], 0.0f,
                                      (run->p0.z - run->p1.z) * kLineOneWeights[2], 0.0f};
    run->lineOrigins[0] = along.x - back * run->v2.x;
    run->lineOrigins[1] = along.z - back * run->v2.z;
    run->lineDirections[0] = run->v2.x;
    run->lineDirections[1] = run->v2.z;
    const ViewRecord* view = GetViewRecord(0);
    const Vec4 q0 = view != nullptr ? view->position : Vec4{};
    // An unset aim still holds the marker values in run->aim, so it is replaced by zero here
    // before it can become an origin or a direction.
    const Vec4 aim = run->aimSet ? run->aim : Vec4{};
    run->lineOrigins[2] = q0.x - aim.x * kLineTwoScale[0];
    run->lineOrigins[3] = q0.z - aim.z * kLineTwoScale[2];
    run->lineDirections[2] = aim.x;
    run->lineDirections[3] = aim.z;
}

// The exposure ramps of layers 0..3 and their caps: a layer whose end value is below the cap
// value ends a candidate once its exposure passes the ramp's end.
void BuildExposureRamps(const PositionTestParams* p, PositionTestRun* run) {
    const float ramps[4][3] = {
        {p->exposureZero[0], p->exposureZero[1] + kExposureEndOffset, p->exposureZero[2]},
        {p->exposureOne[0], p->exposureOne[1] + kExposureEndOffset, p->exposureOne[2]},
        {0.0f, run->layerTwoEnd, run->layerTwoValue},
        {run->exposureThree[0], run->exposureThree[1] + kFirstRouteY, run->exposureThree[2]},
    };
    for (int32_t layer = 0; layer < 4; ++layer) {
        for (int32_t i = 0; i < 3; ++i) run->exposureRamps[layer][i] = ramps[layer][i];
        // A layer with end 4 and value 0.2 in exposureOne gets ramp end and cap 4.5; with value 1
        // the cap is kBig. With farFlag clear, layer 2 has end 0 and value 0.01, so its cap is 0.
        run->exposureCaps[layer] = ramps[layer][2] < kExposureCapValue ? ramps[layer][1] : kBig;
    }
}

// The near factors and the exposure caps can each settle the score, and then `ended` is returned
// as it is, without the product. The route is measured after both exits, so a candidate settled
// early does not pay for it.
float FactorProduct(const PositionTestRun* run, const CharacterSnapshot* snapshot, const PositionCandidate* c,
                    const PositionWalk* walk) {
    PositionFactors factors;
    float ended;
    if (!ComputeNearFactors(run, snapshot, c, &factors, &ended)) return ended;
    if (ExposureEndsCandidate(run, walk->exposure, &ended)) return ended;
    bool routeLink;
    const float route = MeasureRouteLength(run, c, &routeLink);
    ComputeLateFactors(run, c, walk, route, routeLink, &factors);
    return MultiplyPositionFactors(&factors);
}

void Run(const CharacterSnapshot* snapshot, CandidateSet* set, const PositionTestParams* params,
         const NavPath* pathA, const NavPath* pathB) {
    PositionTestRun run;
    PreparePositionTest(snapshot, set, params, &run);
    // The paths go in after the set-up, because PreparePositionTest resets the whole run and would
    // clear them. Null paths stay null here and are passed on to the walk.
    run.pathA = pathA;
    run.pathB = pathB;
    ScopedProfile profile(&g_positionProfile);
    RwSharedHold hold(GetPointDataLock());
    // The walk along the querier's paths is the same for every candidate: walk it once.
    PositionWalk walk;
    WalkQuerierPaths(&run, &walk);
    CandidateIterator it;
    for (CandidateSet::Begin(set, &it); !CandidateIterator::AtEnd(&it); CandidateSet::Next(&it)) {
        CandidateIterator::SetScore(&it, ScorePositionCandidate(&run, snapshot, &it, &walk));
    }
}

}  // namespace

// The order of the steps matters: later ones read run fields filled by earlier ones, and a field
// read too early would still be zero from the reset.
void PreparePositionTest(const CharacterSnapshot* s, const CandidateSet* set, const PositionTestParams* p,
                         PositionTestRun* run) {
    if (std::fegetround() != FE_TONEAREST) {
        AssertFailAtLine("fegetround() == FE_TONEAREST", "the position test needs round-to-nearest",
                         kRoundingLine);
    }
    const int32_t type = set->type;
    // The range checks come first, so the table is not indexed with a type outside 19..47.
    if (type < kFirstType || type > kLastType || kTypeClasses[type - kFirstType] == kNotPositionType)
        AssertHalt();

    *run = PositionTestRun{};
    run->params = *p;
    run->type = type;
    run->directional = kTypeClasses[type - kFirstType] == kDirectional;
    // The tracked entity is looked up for types 19 and 20 alone, and once per run, so all
    // candidates see the same answer.
    run->trackedKind = (type == 19 || type == 20) && TrackedKind();
    run->routeCurve = type == 31 || type == 32;
    run->ownCurves = type >= 37 && type <= 44;
    run->ownCurvesAlternate = run->ownCurves && (s->flagsF2 & 0x01) != 0;

    run->modeDistance = s->movementMode == 2   ? kModeTwoDistance
                        : s->movementMode == 1 ? kModeOneDistance
                                               : kOtherModeDistance;
    run->lineOneStart = run->ownCurvesAlternate ? kLineOneStart : p->lineOneStart;
    // A curve and its peak come from the same source: the querier's curve with its computed peak,
    // or the parameters' curve with the fixed peak of 10. Change them as a pair.
    run->walkedCurve = run->ownCurves ? s->walkedCurve : p->c8;
    run->walkedPeak = run->ownCurves ? KnotCurve::PeakX(&s->walkedCurve) : kWalkedPeak;
    run->routeCurveWithoutObject = run->ownCurves ? s->routeCurve : p->c10;
    run->routePeak = run->ownCurves ? KnotCurve::PeakX(&s->routeCurve) : kRoutePeak;
    run->routeCurveWithObject = p->c9;

    Transform world;
    Transform::GetWorld(&s->transform, &world);
    run->own = world.position;
    run->p0 = ReferencePointOr(s, 8, run->own);
    run->p1 = ReferencePointOr(s, 7, run->own);
    run->v1 = ReferenceVector(s, 1);
    run->v2 = ReferenceVector(s, 2);
    run->v3 = ReferenceVector(s, 3);
    run->directionR = s->directionR;
    run->x1 = s->referenceX1;
    run->x2 = s->referenceX2;
    run->aim = s->aim;
    run->facing = s->facing;
    run->x1Set = !IsUnset(s->referenceX1);
    run->x2Set = !IsUnset(s->referenceX2);
    run->aimSet = !IsUnset(s->aim);
    // This changes the run's copy of c9, not the caller's parameters, and must follow both the
    // copy and aimSet.
    if ((type == 19 || type == 20 || type == 29 || type == 30) && run->aimSet)
        run->routeCurveWithObject.y[0] = kFirstRouteY;
    // Without reference point 7, P1 equals the querier's position and this yields the default
    // direction (0, 0, 1).
    run->toward = HorizontalDirection(run->own, run->p1);

    run->d0 = s->storedDistance;
    // Zero and the marker both mean that no distance is stored. The replacement is a straight
    // distance with height counted double: an offset of (3, 2, 0) gives sqrt(9 + 4 * 4) = 5.
    if (run->d0 == 0.0f || run->d0 == kUnset) {
        const Vec4 d = run->p0 - run->own;
        run->d0 = std::sqrt(d.x * d.x + kHeightWeight * kHeightWeight * d.y * d.y + d.z * d.z) *
                  kStraightRouteScale;
    }
    // Level 0 means no obstacle, so a threshold of 1 admits obstacles of any level.
    run->levelThreshold = p->useLevelThreshold != 0 ? s->levelThreshold : 1;
    run->snapshotLevelThreshold = s->levelThreshold;
    run->currentPoint = s->currentPoint;

    uint8_t answer[3];
    WorldQueryRegistry::QueryRecord(s->pointRecordKey, 1, 1, answer);
    run->farFlag = answer[1] != 0;
    run->registryFlag = WorldQueryRegistry::TestRecord(s->pointRecordKey);
    const float* exposure = run->registryFlag ? p->exposureThreeB : p->exposureThreeA;
    for (int32_t i = 0; i < 3; ++i) run->exposureThree[i] = exposure[i];
    run->layerTwoEnd = run->farFlag ? kLayerTwoEnd : 0.0f;
    run->layerTwoValue = run->farFlag ? kLayerTwoValue : kExclusionScore;
    run->alignRadiusWithObjectSquared = p->alignRadiusWithObject * p->alignRadiusWithObject;
    run->alignRadiusWithoutObjectSquared = p->alignRadiusWithoutObject * p->alignRadiusWithoutObject;
    // The tree is borrowed from the set, so the run must not outlive it.
    run->searchTree = set->searchTree;
    // Both builders read the run: the lines need p0, p1, v2 and the aim, the ramps need
    // exposureThree and the layer two values. They therefore come last.
    BuildReferenceLines(p, run);
    BuildExposureRamps(p, run);
}

float ScorePositionCandidate(const PositionTestRun* run, const CharacterSnapshot* snapshot,
                             const CandidateIterator* it, const PositionWalk* walk) {
    PositionCandidate candidate;
    // A failed read stops the condition before candidate.g is looked at. Unusable data also
    // outranks exclusion: an excluded point with a bad position scores 0, not 0.01.
    if (!ReadPositionCandidate(run, snapshot, it, &candidate) || !UsablePosition(candidate.g) ||
        candidate.location == nullptr)
        return 0.0f;
    if (IsExcluded(snapshot, it->index)) return kExclusionScore;
    return FactorProduct(run, snapshot, &candidate, walk);
}

void ScorePositionCandidatesAlongPaths(const CharacterSnapshot* snapshot, CandidateSet* set,
                                       const PositionTestParams* params, const NavPath* pathA,
                                       const NavPath* pathB) {
    Run(snapshot, set, params, pathA, pathB);
}

void ScorePositionCandidates(const CharacterSnapshot* snapshot, CandidateSet* set,
                             const PositionTestParams* params) {
    Run(snapshot, set, params, nullptr, nullptr);
}

void PointTestE222(const PointTestHeader* params, const AttachedState* state, CandidateSet* set, uint64_t) {
    const CharacterSnapshot* snapshot = CharacterSnapshot::CastAny(state);
    // Without a querier there is nothing to weigh the points against: every point is neutral.
    if (snapshot == nullptr) return CandidateSet::SetAllScores(set, 1.0f);
    // The cast relies on header being the first member of PositionTestParams, so a caller must
    // pass a full parameter block and not a bare header.
    ScorePositionCandidates(snapshot, set, reinterpret_cast<const PositionTestParams*>(params));
}

namespace {

PointTestRegistrar g_positionRegistrar;
// The bool exists so that registration runs during static initialisation. The registrar is defined
// above it and is therefore initialised first.
const bool g_positionFiled = RegisterPointTest(&g_positionRegistrar, &PointTestE222, 0xe22274efb4b22b63);

}  // namespace
