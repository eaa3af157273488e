/*
 * Turns a shot at a target into the point the shot goes to. ComputeAimPoint is the entry: for
 * targets that pass CharacterVariantB::IsTypeX it first asks FindReachableAimPoint, which gathers
 * candidates around the target, casts one ray to each and scores what stands in the way. When that
 * returns false, the point is built from the line of fire with a lead, a vertical spread and a
 * sideways miss. Both ways draw random numbers, so equal inputs can give different points. The
 * counters and profile records only observe the work and take no part in the choice.
 */
#include "character/class/aim_point.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "character/class/character.h"
#include "character/class/debug_drawing.h"
#include "character/core/action_record.h"
#include "character/variants/character_variants.h"
#include "engine/core/fixed_string.h"
#include "engine/core/random.h"
#include "engine/data/curve.h"
#include "engine/data/named_records.h"
#include "engine/memory/profile_scope.h"
#include "engine/memory/zone_scope.h"
#include "engine/spatial/area_volume.h"
#include "engine/spatial/body_shape.h"
#include "engine/spatial/height_source.h"
#include "engine/spatial/ray_query_batch.h"
#include "engine/world/vector_math.h"
#include "options/frame_state.h"

float AimRollMinimum = -0.5f;
float AimRollMaximum = 0.5f;
uint64_t AimRayFilterSetting = 0;
uint16_t AimRayBatchSetting = 0;

namespace {

using namespace AimTuning;

std::atomic<uint64_t> g_aimPoints{0};
std::atomic<uint64_t> g_candidatePoints{0};

ProfileRecord g_solverProfile{"FindReachableAimPoint"};
ProfileRecord g_candidateRaysProfile{"FindReachableAimPoint rays"};

// Compared with a squared length, so a vector shorter than about 0.0001 counts as having no
// direction.
constexpr float kEpsilon = 1.0e-8f;
// Also squared: a target slower than 0.1 is treated as standing still.
constexpr float kMinSquaredSpeed = 0.01f;
constexpr float kSlowTargetSpeed = 0.5f;
constexpr Vec4 kForwardOffset{1.5f, 0.0f, 1.5f, 0.0f};
constexpr float kHeightBand = 1.5f;
constexpr float kPartQueryParameter = 0.0f;
constexpr float kDegenerateSegment = 1.0e-4f;
constexpr float kJitterSpan = 0.4f;
constexpr float kJitterDrop = 0.2f;
// Indexed by CandidateKind, so the order must follow the enum. A smaller weight makes an
// obstructed ray cost less: body points at 0.6 are forgiven most, side points at 1.2 least.
constexpr float kKindWeights[4] = {1.0f, 0.8f, 0.6f, 1.2f};
constexpr float kNearVerticalLimit = 0.95f;
constexpr float kSideChoiceLimit = 0.1f;
constexpr Vec4 kReferenceAxis{1.0f, 0.0f, 0.0f, 0.0f};
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr uint64_t kRayKindWord = 0x261de06007a;
constexpr int32_t kMaxCandidates = RayQueryBatch::kCapacity;
constexpr int32_t kPartCapacity = 128;
constexpr int32_t kDiscAttempts = 8;
constexpr int32_t kDiscSuccesses = 3;
// The aim centre of a plain character: its chest.
constexpr Vec4 kAimCentreRaise{0.0f, 1.2f, 0.0f, 0.0f};

enum CandidateKind : uint8_t { kAreaPoint = 0, kGroundPoint = 1, kBodyPoint = 2, kSidePoint = 3 };

// The first estimate comes from the float's bit pattern, and the Newton step brings the length
// within about 0.2 percent. An input of 0 gives 0, because the estimate stays finite.
float FastLength(float squared) {
    // A reciprocal square root refined by one Newton step.
    float y = std::bit_cast<float>(0x5f3759dfu - (std::bit_cast<uint32_t>(squared) >> 1));
    y = y * (1.5f - 0.5f * squared * y * y);
    return squared * y;
}

Vec4 Horizontal(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

Vec4 Rotated(const Quat& q, const Vec4& v) {
    Transform frame;
    frame.rotation = q;
    return Transform::Rotate(&frame, v);
}

// The gathered rays, where kinds[i] belongs to batch->rays[i]. The batch is borrowed:
// FindReachableAimPoint sets it up and releases it.
struct Candidates {
    RayQueryBatch* batch;
    uint8_t kinds[kMaxCandidates];
    int32_t count;

    bool Full() const { return count >= kMaxCandidates; }
    // Writes without a bounds check, so callers test Full() before adding.
    void Add(const Vec4& origin, const Vec4& point, uint8_t kind) {
        batch->rays[count] = RayQueryRay{origin, point};
        kinds[count] = kind;
        ++count;
    }
};

// A point in the unit disc around `centre` on its plane (two draws).
Vec4 DiscPoint(const Vec4& centre) {
    const float r1 = RandomFloat01();
    const float r2 = RandomFloat01();
    // Taking the larger draw as the radius spreads the points evenly over the disc instead of
    // crowding them at the centre. Draws of 0.25 and 0.5 give radius 0.5 at half a turn; two zero
    // draws give the centre without dividing by zero.
    const float r = std::max(r1, r2);
    const float angle = r > 0.0f ? kFullTurn * std::min(r1, r2) / r : 0.0f;
    return centre + Vec4{r * std::cos(angle), 0.0f, r * std::sin(angle), 0.0f};
}

bool ConeAnglesBelow(const Vec4& origin, const Vec4& reference, const Vec4& candidate, float* yaw,
                     float* whole) {
    // The two fallbacks point opposite ways, so when both vectors are too short to have a
    // direction they do not come out as agreeing.
    const Vec4 a = NormaliseOr(reference - origin, kReferenceAxis);
    const Vec4 b = NormaliseOr(candidate - origin, kReferenceAxis * -1.0f);
    *yaw = std::fabs(SignedAngleAboutAxis(a, b, kUp));
    *whole = std::fabs(SignedAngleAboutAxis(a, b, Cross3(a, b)));
    // The limit is 0.6 radians, about 34 degrees. Yaw alone would pass a candidate far above or
    // below the reference, hence the second angle.
    return kConeAngle > *yaw && kConeAngle > *whole;
}

// Offers one point a unit to each side of the aim centre, seen from the origin. With the origin
// straight above or below the centre, h and left are zero and both candidates fall on the centre
// itself.
void AddSidePoints(Candidates* c, const Character* target, const Vec4& origin, const Vec4& facing,
                   const Vec4& lead1) {
    Vec4 centre;
    target->GetAimCentre(&centre);
    const Vec4 h = NormaliseOr(Horizontal(centre - origin), Vec4{});
    const Vec4 left{h.z, 0.0f, -h.x, 0.0f};
    // Shifts the pair along the target's facing when that runs with the line of sight, towards or
    // away: an absolute dot product of 0.75 gives 1, a full 1 gives 2, and 0.5 or less gives no
    // shift.
    const float s = RemapClamped(0.5f, 1.0f, 0.0f, 2.0f, std::fabs(Dot3(facing, h)));
    for (const Vec4& side : {left, left * -1.0f}) {
        if (c->Full()) return;
        const Vec4 candidate = centre + facing * s + side;
        if (IsWithinAimCone(origin, lead1, candidate, false)) c->Add(origin, candidate, kSidePoint);
    }
}

// The height source must exist and have a height, which the caller checks. The disc lies 1.5 ahead
// of the target, and the cone here is centred on targetPoint, not on the lead point the other
// gatherers use.
void AddGroundPoints(Candidates* c, const Character* target, const Vec4& origin, const Vec4& facing,
                     const Vec4& motionPosition, const Vec4& targetPoint) {
    Vec4 base{motionPosition.x + facing.x * kForwardOffset.x, motionPosition.y + facing.y * kForwardOffset.y,
              motionPosition.z + facing.z * kForwardOffset.z, 1.0f};
    base.y = *target->heightSource->GetHeight();
    int32_t added = 0;
    // Draws are rejected until three fit; the limit of eight ends the loop when the cone hardly
    // meets the disc.
    for (int32_t attempt = 0; attempt < kDiscAttempts && added < kDiscSuccesses && !c->Full(); ++attempt) {
        const Vec4 candidate = DiscPoint(base);
        if (!IsWithinAimCone(origin, targetPoint, candidate, false)) continue;
        c->Add(origin, candidate, kGroundPoint);
        ++added;
    }
}

// The y of the centre of the volume's box in the world.
float BoxCentreY(const Transform& transform, const Vec4& half) {
    float lo = INFINITY;
    float hi = -INFINITY;
    // Each bit of the corner number picks the sign of one axis, so corner 5 is +x, -y, +z. Taking
    // all eight keeps the vertical extent right for a rotated box.
    for (int32_t corner = 0; corner < 8; ++corner) {
        const Vec4 local{(corner & 1) != 0 ? half.x : -half.x, (corner & 2) != 0 ? half.y : -half.y,
                         (corner & 4) != 0 ? half.z : -half.z, 1.0f};
        const float y = Transform::TransformPoint(&transform, local).y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    return 0.5f * (lo + hi);
}

void AddAreaPoints(Candidates* c, const Character* target, const Vec4& origin, const Vec4& probe,
                   const Vec4& lead1, const Vec4& lead2) {
    const AreaVolumeRef volume = FindAreaVolumeAt(probe);
    Transform box;
    Vec4 half;
    // Without a box at the probe position this gatherer adds nothing, and the side and body points
    // have to do.
    if (!AreaVolumes::GetBox(volume, &box, &half)) return;
    const float cy = BoxCentreY(box, half);
    int32_t added = 0;
    for (int32_t attempt = 0; attempt < kDiscAttempts && added < kDiscSuccesses && !c->Full(); ++attempt) {
        Vec4 candidate = DiscPoint(lead2);
        candidate.y = cy;
        if (!AreaVolumes::ProjectPoint(volume, &candidate)) continue;
        // Tested after the projection, since the y set from the box centre is only a starting
        // height for it. The band is measured from the target's own position.
        if (std::fabs(candidate.y - target->transform.position.y) > kHeightBand) continue;
        float yaw = 0.0f;
        float whole = 0.0f;
        if (!ConeAnglesBelow(origin, lead1, candidate, &yaw, &whole)) continue;
        c->Add(origin, candidate, kAreaPoint);
        ++added;
    }
}

float PartDistance(const BodyPart* part, const Vec4& point) {
    const Vec4 a0 = BodyPart::GetStart(part);
    const Vec4 seg = BodyPart::GetEnd(part) - a0;
    const Vec4 w = point - a0;
    const float lengthSquared = Dot3(seg, seg);
    // A part shorter than 0.01 is treated as a point, which also keeps the division below away
    // from zero.
    if (lengthSquared < kDegenerateSegment) return FastLength(Dot3(w, w));
    // The clamp keeps the nearest point on the segment. For a part from (0,0,0) to (0,2,0) and a
    // point at (1,3,0), t is 6/4, clamped to 1, and the distance is about 1.41.
    const float t = std::clamp(Dot3(w, seg) / lengthSquared, 0.0f, 1.0f);
    const Vec4 off = w - seg * t;
    return FastLength(Dot3(off, off));
}

// A stable merge sort by distance: parts at equal distance keep their collection order.
void SortParts(AimPart* parts, int32_t count) {
    ZoneRecord zone{"aim part sort", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    auto* scratch = static_cast<AimPart*>(TempAlloc(sizeof(AimPart) * static_cast<size_t>(count)));
    if (scratch != nullptr) {
        // Runs double in width, and the min calls cut the last one short: five parts merge at
        // widths 1, 2 and 4, the final pass joining four with one. A right-hand part goes first
        // only when strictly nearer, which keeps the sort stable. If the scratch allocation
        // failed, the collected order stands.
        for (int32_t width = 1; width < count; width *= 2) {
            for (int32_t lo = 0; lo < count; lo += 2 * width) {
                const int32_t mid = std::min(lo + width, count);
                const int32_t hi = std::min(lo + 2 * width, count);
                int32_t i = lo, j = mid, k = lo;
                while (i < mid && j < hi)
                    scratch[k++] = CompareAimPartDistance(parts[j], parts[i]) < 0 ? parts[j++] : parts[i++];
                while (i < mid) scratch[k++] = parts[i++];
                while (j < hi) scratch[k++] = parts[j++];
            }
            std::memcpy(parts, scratch, sizeof(AimPart) * static_cast<size_t>(count));
        }
    }
    ZoneScope::End(&scope);
}

void AddBodyPoints(Candidates* c, const Character* target, const Vec4& origin, const Vec4& lead1,
                   const Vec4& lead2) {
    const BodyShape* shape = target->GetBodyShape();
    if (shape == nullptr || c->Full()) return;
    auto* found = static_cast<const BodyPart**>(TempAlloc(sizeof(const BodyPart*) * kPartCapacity));
    auto* parts = static_cast<AimPart*>(TempAlloc(sizeof(AimPart) * kPartCapacity));
    if (found == nullptr || parts == nullptr) return;
    const int32_t n = BodyShape::CollectPartsInSphere(shape, QuerySphere{lead2, kMaxTargetPointDistance}, 0,
                                                      kPartQueryParameter, found, kPartCapacity);
    for (int32_t i = 0; i < n; ++i) parts[i] = AimPart{found[i], PartDistance(found[i], lead2)};
    // Nearest parts come first because the loop below stops once the candidates are full, so the
    // slots left go to the parts closest to lead2.
    if (n >= 2) SortParts(parts, n);
    for (int32_t i = 0; i < n && !c->Full(); ++i) {
        const Vec4 a0 = BodyPart::GetStart(parts[i].part);
        const Vec4 a1 = BodyPart::GetEnd(parts[i].part);
        const float r1 = RandomFloat01();
        const float r2 = RandomFloat01();
        // A random point along the part, moved up or down by at most 0.2.
        const Vec4 candidate = a0 + (a1 - a0) * r1 + kUp * (r2 * kJitterSpan - kJitterDrop);
        if (IsWithinAimCone(origin, lead1, candidate, false)) c->Add(origin, candidate, kBodyPoint);
    }
}

// Lower is better. A clear ray costs 0, as does one without a result; otherwise the cost grows
// with the gap between the hit and the candidate. A gap of 1 costs a ground point 0.5 * 0.8 = 0.4,
// and a gap over 2 costs 1000 whatever the kind.
float ScoreCandidate(const RayQueryBatch& batch, int32_t m, uint8_t kind) {
    float score = 0.0f;
    const bool hit = batch.valid != 0 && m < batch.resultCount && batch.hitCounts[m] > 0;
    if (hit) {
        const Vec4 from = batch.rays[m].from;
        const Vec4 to = batch.rays[m].to;
        const Vec4 at = from + (to - from) * batch.hitFractions[m];
        const float gap = Length3(to - from) - Length3(at - from);
        if (gap > kMaxTargetPointDistance)
            score = kBlockedScore;
        else if (gap > 0.0f)
            score = RemapClamped(0.0f, 2.0f, 0.0f, 1.0f, gap) * kKindWeights[kind];
    }
    // Added even to a clear ray, so a clear point of another kind is preferred to a clear side
    // point.
    if (kind == kSidePoint) score += kSidePenalty;
    return score;
}

// Picks among the candidates at or near the best score; false when none is eligible.
bool ChooseCandidate(const Candidates& c, Vec4* out) {
    float scores[kMaxCandidates];
    float minimum = kBlockedScore;
    for (int32_t m = 0; m < c.count; ++m) {
        scores[m] = ScoreCandidate(*c.batch, m, c.kinds[m]);
        minimum = std::min(minimum, scores[m]);
    }
    // The tolerance is relative: scores of 0.1, 0.14 and 0.4 give a threshold of 0.15 and leave
    // the first two. A best score of 0 leaves only the other zeros.
    const float threshold = minimum * kAcceptanceFactor;
    // One bit per candidate, so kMaxCandidates must not exceed 64.
    uint64_t eligible = 0;
    for (int32_t m = 0; m < c.count; ++m)
        if (scores[m] <= threshold) eligible |= uint64_t{1} << m;
    const int32_t count = std::popcount(eligible);
    if (count == 0) return false;
    int32_t k = static_cast<int32_t>(RandomUInt() % static_cast<uint32_t>(count));
    for (int32_t m = 0; m < c.count; ++m) {
        // k counts down on eligible candidates only, as the first test short-circuits the
        // decrement. With bits 0, 1 and 3 set and k = 2, candidate 3 is taken.
        if ((eligible >> m & 1u) == 0 || k-- != 0) continue;
        *out = c.batch->rays[m].to;
        return true;
    }
    return false;
}

bool IsVariantDShooter(const WorldEntity* shooter) {
    return shooter != nullptr && IsOfClass(shooter->typeRecord, CharacterVariantD::Descriptor());
}

const Curve* ResolveCurve(uint64_t key) {
    if (key == 0) return nullptr;
    uint64_t type = 0;
    return static_cast<const Curve*>(NameRegistry::FindIn(key, kNamedRecordNamespace, 0, &type));
}

}  // namespace

uint64_t AimPointCount() {
    return g_aimPoints.load(std::memory_order_relaxed);
}

uint64_t CandidateAimPointCount() {
    return g_candidatePoints.load(std::memory_order_relaxed);
}

const ProfileRecord* AimSolverProfile() {
    return &g_solverProfile;
}

const ProfileRecord* AimCandidateRaysProfile() {
    return &g_candidateRaysProfile;
}

void ResetAimPointCounts() {
    g_aimPoints = 0;
    g_candidatePoints = 0;
}

Vec4 NormaliseOr(const Vec4& v, const Vec4& fallback) {
    const float squared = Dot3(v, v);
    if (!(squared > kEpsilon)) return fallback;
    const float length = FastLength(squared);
    return Vec4{v.x / length, v.y / length, v.z / length, 0.0f};
}

int32_t CompareAimPartDistance(const AimPart& a, const AimPart& b) {
    if (a.distance < b.distance) return -1;
    if (b.distance < a.distance) return 1;
    return 0;
}

bool IsWithinAimCone(const Vec4& origin, const Vec4& reference, const Vec4& candidate, bool debug) {
    float yaw = 0.0f;
    float whole = 0.0f;
    const bool inside = ConeAnglesBelow(origin, reference, candidate, &yaw, &whole);
    if (debug && !inside) {
        DebugDrawParams params;
        DebugDraw::InitParams(&params);
        const FixedString16 label("%.2f %.2f", static_cast<double>(yaw), static_cast<double>(whole));
        DebugDrawInterface::Get()->DrawLine(params, origin, candidate);
        DebugDrawInterface::Get()->DrawText(params, candidate, label.Text());
    }
    return inside;
}

bool FindReachableAimPoint(const EntityHandle& shooter, const EntityHandle& target, const Vec4& origin,
                           const Vec4& targetPoint, const Vec4& velocity, Vec4* out) {
    const Character* t = Character::CastAny(target.Resolve());
    if (t == nullptr) return false;
    // The target's motion: where it stands and the way it faces.
    const Vec4 facing = NormaliseOr(Horizontal(Transform::Forward(&t->transform)), Vec4{});
    const Vec4 motionPosition = t->transform.position;
    const float squaredSpeed = Dot3(velocity, velocity);
    const float speed = squaredSpeed >= kMinSquaredSpeed ? FastLength(squaredSpeed) : 0.0f;
    const Vec4 v = NormaliseOr(velocity, Vec4{});
    // The lead grows with speed up to 2 units: speed 0.5 leads by 1, and speed 1 or more by 2.
    const Vec4 lead1 = targetPoint + v * RemapClamped(0.0f, 1.0f, 0.0f, 2.0f, speed);
    // A slow target's direction of travel says little, so it counts as aligned and gets the full
    // extra unit along its facing. One moving at right angles to its facing gets 0.5.
    const float alignment = speed < kSlowTargetSpeed ? 1.0f : Dot3(facing, v);
    const Vec4 lead2 = lead1 + facing * RemapClamped(1.0f, 0.0f, 1.0f, kFacingLeadEnd, std::fabs(alignment));

    const ScopedProfile profile(&g_solverProfile);
    Vec4 probe;
    t->GetProbePosition(&probe);
    // Returning here needs no cleanup: the zone, filter and batch are not yet begun, and the
    // profile scope closes itself.
    if (Distance3(t->transform.position, targetPoint) > kMaxTargetPointDistance) return false;

    ZoneRecord zone{"aim candidates", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    RayFilter filter;
    RayFilter::Init(&filter, kRayKindWord, AimRayFilterSetting, shooter.Resolve());
    RayQueryBatch batch;
    std::memset(static_cast<void*>(&batch), 0, sizeof(batch));
    RayQueryBatch::Construct(&batch);
    RayQueryBatch::Init(&batch, kMaxCandidates, 1, AimRayBatchSetting, 24, 0, 0);
    Candidates candidates{&batch, {}, 0};

    // Order decides who gets the limited slots: the sides take at most two, ground or area points
    // at most three, and body points fill the rest.
    AddSidePoints(&candidates, t, origin, facing, lead1);
    if (t->heightSource != nullptr && t->heightSource->HasHeight())
        AddGroundPoints(&candidates, t, origin, facing, motionPosition, targetPoint);
    else
        AddAreaPoints(&candidates, t, origin, probe, lead1, lead2);
    AddBodyPoints(&candidates, t, origin, lead1, lead2);

    bool chosen = false;
    if (candidates.count > 0) {
        RayQueryBatch::SetFilter(&batch, &filter);
        const uint64_t candidateRaysProfileStart = ProfileScope::Begin(&g_candidateRaysProfile);
        RayQueryBatch::Run(&batch, candidates.count);
        RayQueryBatch::Wait(&batch);
        ProfileScope::End(&g_candidateRaysProfile, candidateRaysProfileStart);
        chosen = ChooseCandidate(candidates, out);
    }
    // The batch was given the filter's address, so it is released before the filter. Code added
    // after the setup above must still reach these three calls.
    RayQueryBatch::Release(&batch);
    RayFilter::Release(&filter);
    ZoneScope::End(&scope);
    return chosen;
}

Vec4* ComputeAimPoint(Vec4* out, const EntityHandle& shooter, const EntityHandle& target, bool blocked,
                      const Vec4& origin, const Vec4& targetPoint, const Vec4& velocity,
                      const AimSettings* settings) {
    g_aimPoints.fetch_add(1, std::memory_order_relaxed);
    const bool isD = IsVariantDShooter(shooter.Resolve());
    const WorldEntity* resolved = target.Resolve();
    if (resolved != nullptr && CharacterVariantB::IsTypeX(resolved) &&
        FindReachableAimPoint(shooter, target, origin, targetPoint, velocity, out)) {
        g_candidatePoints.fetch_add(1, std::memory_order_relaxed);
        return out;
    }

    // From here on the point comes from the line of fire. Coinciding origin and targetPoint give a
    // zero d rather than a division by zero.
    const Vec4 d = NormaliseOr(targetPoint - origin, Vec4{});
    const Vec4 h = NormaliseOr(Horizontal(velocity), Vec4{});
    // 1 when the target moves straight at the origin, 0 when it crosses the line of fire, negative
    // when it moves away.
    const float cosA = Dot3(d * -1.0f, h);

    float lower = kDefaultVerticalSpread;
    float upper = kDefaultVerticalSpread;
    if (settings != nullptr) {
        const Curve* lowerCurve = ResolveCurve(settings->lowerSpreadCurveKey);
        const Curve* upperCurve = ResolveCurve(settings->upperSpreadCurveKey);
        // Both curves are needed; with one missing the two limits stay at 0.15 and the spread is
        // exactly that.
        if (lowerCurve != nullptr && upperCurve != nullptr) {
            lower = Curve::Evaluate(origin.y - targetPoint.y, lowerCurve);
            upper = Curve::Evaluate(origin.y - targetPoint.y, upperCurve);
        }
    }
    const bool mode8 = settings != nullptr && settings->mode == kShortMissMode;
    float missLower = kMissLower;
    float missUpper = kMissUpper;
    if (isD && mode8) {
        missLower = kMissLowerVariantDMode8;
        missUpper = kMissUpperVariantDMode8;
    } else if (isD) {
        missUpper = kMissUpperVariantD;
    }
    // When the shot goes almost straight up, the up axis nearly coincides with d and cannot orient
    // the look rotation, so the forward axis replaces it, for the spread as well.
    const Vec4 reference = d.y > kNearVerticalLimit ? kForwardAxis : kUp;
    const float spread = lower + RandomFloat01() * (upper - lower);
    // A target crossing or retreating is led by 2, one coming head-on by 0.5, and a cosine of 0.5
    // gives 1.25. A target without horizontal motion has a zero h, which cancels the lead.
    const float lead = isD ? 0.0f : RemapClamped(0.0f, 1.0f, 2.0f, kFacingLeadEnd, cosA);
    const Vec4 p = targetPoint + h * lead + reference * spread;
    const float roll = AimRollMinimum + RandomFloat01() * (AimRollMaximum - AimRollMinimum);
    // Must follow the choice of limits and precede the draw, as it overrides the lower limit of
    // each variant.
    if (blocked) missLower = 0.0f;
    const float miss = missLower + RandomFloat01() * (missUpper - missLower);

    Quat look;
    Quat::FromDirection(&look, d, reference, Quat::kLookAlong);
    const Quat rollAbout = QuatNormalise(Quat{0.0f, 0.0f, std::sin(roll * 0.5f), std::cos(roll * 0.5f)});
    // u is (cos roll, sin roll, 0): sideways in the look frame, tilted by the roll, with no part
    // along z.
    Vec4 u = Rotated(rollAbout, kReferenceAxis);
    Vec4 w = Rotated(look, u);
    const float side = Dot3(w, h);
    // Puts the miss on the side the target is moving towards. Negating only x mirrors left and
    // right and keeps the roll's tilt. When the motion barely favours a side, or there is none, a
    // random bit decides.
    if (std::fabs(side) > kSideChoiceLimit) {
        if (side < 0.0f) u.x = -u.x;
    } else if ((RandomUInt() & 1u) != 0) {
        u.x = -u.x;
    }
    w = Rotated(look, u);
    *out = p + w * miss;
    return out;
}

// The raise is a fixed world offset, so the character's rotation does not turn it.
Vec4* Character::GetAimCentre(Vec4* out) const {
    *out = transform.position + kAimCentreRaise;
    return out;
}
