// The follow camera's collision answers: the fan of sphere casts that Update submits and the
// boom-goal choice collects, the pivot's own collision offset and the one-cast sweep.

#include <cmath>

#include "camera/character_reads.h"
#include "camera/follow/camera_math.h"
#include "camera/follow/follow_camera.h"
#include "camera/follow/follow_camera_tuning.h"
#include "character/character_fwd.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_state.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"

using namespace CameraMath;
using namespace FollowCameraTuning;

namespace {

// What the camera-debug view draws of the probed scene: the pivot twice, then the target.
constexpr uint32_t kPivotDebugColour = 0xff0000ff;
constexpr uint32_t kPivotDebugColourB = 0xff00ffff;
constexpr uint32_t kTargetDebugColour = 0xffff0000;

// The hit point's fraction along origin to end; above the limit the fallback fraction.
float ProjectedFraction(const CameraProbe& probe, const Vec4& origin, const Vec4& end) {
    // The fraction uses the hit point, not the probe's own hitFraction, because the sphere starts
    // one radius along and its segment is shorter than the span the callers scale.
    const Vec4 span = Direction(end - origin);
    const float squared = Dot3(span, span);
    // Written as a negated comparison so that a NaN length also takes the fallback instead of
    // reaching the division.
    if (!(squared > kNormaliseEpsilon)) return kFallbackFraction;
    // Sideways distance of the hit point drops out of the dot product. With a span 4 long and a
    // hit 3 along it and 1 aside, this is 12 / 16 = 0.75. A hit behind the origin gives a negative
    // value, which is passed on; callers have to handle it.
    const float f = Dot3(Direction(probe.hitPoint - origin), span) / squared;
    return f > kFractionLimit ? kFallbackFraction : f;
}

// A negative hitFraction marks a miss. Zero still counts as a hit, at the very start of the
// segment.
bool Hit(const CameraProbe& probe) {
    return probe.hitFraction >= 0.0f;
}

// The rotation about world up by 2 phi.
Vec4 RotateAboutUp(const Vec4& v, float phi) {
    const Quat q{0.0f, std::sin(phi), 0.0f, std::cos(phi)};
    return Rotate(q, v);
}

// Gives half the turn, since RotateAboutUp doubles it. AddSideProbes and ScanSideProbes must both
// get their angles here, or a probe's result would be matched with a direction it was not cast in.
float SidePhi(int32_t i, float sign) {
    return sign * (2.0f * static_cast<float>(i) + kSideHalf) * kSideAngleUnit * kSideHalf;
}

// A walk over five probes toward candidate ends end + k x step: stops at the first that did not
// hit or whose fraction leaves [0, limit] (answering that candidate); else the best fraction's
// candidate scaled by that fraction.
Vec4 Walk(const CameraProbe* fan, int32_t start, const Vec4& origin, const Vec4& end, const Vec4& step) {
    float best = kFallbackFraction;
    Vec4 bestCandidate = end;
    // Makes the first accepted probe replace the fallback fraction even when its own fraction is
    // lower. Without it, a row of low fractions would end with the fallback paired with the
    // unshifted end.
    bool rose = false;
    for (int32_t i = 0; i < 5; ++i) {
        const Vec4 candidate = end + step * static_cast<float>(i);
        const CameraProbe& probe = fan[start + i];
        const float f = Hit(probe) ? ProjectedFraction(probe, origin, end) : -1.0f;
        if (!Hit(probe) || f > kFractionLimit || f < 0.0f) return candidate;
        // A tie keeps the earlier candidate, the one nearer to the unshifted end. Fractions 0.4,
        // 0.7, 0.7, 0.5, 0.6, all within the limit, choose i = 1, and the answer lies 0.7 of the
        // way from origin to end + step.
        if (!rose || f > best) {
            best = f;
            bestCandidate = candidate;
            rose = true;
        }
    }
    return origin + Direction(bestCandidate - origin) * best;
}

}  // namespace

// The mode flag wins over the character test. Both special masks are the plain one with bits
// cleared: 0x4 for the tested character, 0x20 and 0x4000000 for the mode. The caller owns the
// filled filter and has to release it.
void FollowCamera::BuildQueryFilter(QueryExclusions* out) {
    uint64_t mask = kProbeMask;
    Character* c = GetFollowedCharacter();
    if (FollowCameraGlobals::modeFlag != 0) {
        mask = kModeProbeMask;
    } else if (c != nullptr && IsCharacterCameraFiltered(c)) {
        mask = kTestedProbeMask;
    }
    QueryExclusions::Init(out, mask, kProbeFlags);
}

// Writes the cast's inputs and leaves the result fields as they were, so hit data in a reused slot
// stays from the earlier cast until new results are collected.
void FollowCamera::SetProbeInput(CameraProbe* probe, const Vec4& start, const Vec4& segment, float radius) {
    probe->start = start;
    probe->segment = segment;
    probe->radius = radius;
}

// Moves the start one radius toward the end and shortens the segment to match, so the cast still
// finishes at the end. With radius 0.3 and an end 4 away, the sphere starts at 0.3 and travels
// 3.7. Returns the next free slot, which lets the group builders chain their calls.
int32_t FollowCamera::AddProbe(const Vec4& origin, const Vec4& end, CameraProbe* fan, int32_t index) {
    const float r = GetProbeRadius();
    const Vec4 u = Unit(end - origin, Vec4{});
    const Vec4 start = origin + u * r;
    SetProbeInput(&fan[index], start, Direction(end - start), r);
    return index + 1;
}

int32_t FollowCamera::AddProbeFromNextSlot(CameraProbe* fan, int32_t index, const Vec4& origin,
                                           const Vec4& end) {
    return AddProbe(origin, end, fan, index);
}

// Lays out five raised ends, then five lowered ones, each row starting at the unshifted end with k
// = 0. ScanLoweredProbes relies on this order when it skips five slots, and Walk rebuilds the same
// ends from the same step.
int32_t FollowCamera::AddVerticalProbes(CameraProbe* fan, int32_t index, const Vec4& end,
                                        const Vec4& origin) {
    const Vec4 step = kWorldUp * kVerticalStep;
    for (int32_t k = 0; k < 5; ++k) index = AddProbe(origin, end + step * static_cast<float>(k), fan, index);
    for (int32_t k = 0; k < 5; ++k) index = AddProbe(origin, end - step * static_cast<float>(k), fan, index);
    return index;
}

int32_t FollowCamera::AddSideProbes(CameraProbe* fan, int32_t index, const Vec4& end, const Vec4& origin) {
    // The ends come from turning the whole span about the origin, so they keep the boom's length
    // and height and differ in heading alone.
    const Vec4 span = Direction(end - origin);
    // The negative row must come first: ScanSideProbes and EvaluateProbeDistances find the second
    // row ten slots further on.
    for (float sign : {-1.0f, 1.0f}) {
        for (int32_t i = 0; i < 10; ++i) {
            index = AddProbe(origin, origin + RotateAboutUp(span, SidePhi(i, sign)), fan, index);
        }
    }
    return index;
}

// These three probes start at the character, not at the boom's origin, and run along its facing
// and two turned headings. When the entity handle is stale, the pivot and the view direction stand
// in.
int32_t FollowCamera::AddSpreadProbes(CameraProbe* fan, int32_t index) {
    WorldEntity* followed = followedEntity.Resolve();
    Vec4 up{};
    GetUpVector(&up);
    const Vec4 base = followed != nullptr ? followed->transform.position : pivot;
    const Vec4 forward =
        followed != nullptr ? Rotate(followed->transform.rotation, kWorldForward) : viewDirection;
    const Vec4 from = base + up * kSpreadRaise;
    // kSpreadAngles holds full turns; they are halved here because RotateAboutUp turns by twice
    // its argument.
    const Vec4 directions[3] = {forward, RotateAboutUp(forward, kSpreadAngles[0] * 0.5f),
                                RotateAboutUp(forward, kSpreadAngles[1] * 0.5f)};
    for (const Vec4& d : directions)
        index = AddProbe(from, from + Unit(d, kWorldForward) * kSpreadLength, fan, index);
    return index;
}

void FollowCamera::ProbeScene(const CameraInput* /*input*/, const Vec4& pivotPoint, const Vec4& /*direction*/,
                              const Vec4& target, bool /*turnedNow*/, bool /*moving*/,
                              const CameraFrameContext* /*frame*/, float* /*zoomTargetField*/,
                              const Vec4& /*motion*/) {
    // The points are kept because the fan's answers are collected later, in ChooseBoomGoal, which
    // must measure them against the origin and end the casts were made with.
    GetLookPoint(&probeSetUp[0]);
    probeSetUp[1] = pivotPoint;
    probeSetUp[2] = target;
    const CameraContext* context = GetViewCameraContext(static_cast<int32_t>(viewIndex));
    if (context != nullptr && context->debugDraw != 0) {
        DebugDraw::Sphere(probeSetUp[1], probeRadius, kPivotDebugColour);
        DebugDraw::Sphere(probeSetUp[1], probeRadius, kPivotDebugColourB);
        DebugDraw::Sphere(probeSetUp[2], probeRadius, kTargetDebugColour);
    }
    BuildProbeFan(pivotPoint, target);
}

// Records where each group begins as it appends: the main probe at 0, vertical at 1, side at 11,
// spread at 31, 34 probes in total. EvaluateProbeFan finds the groups through groupStart, so a
// change to a group's size must keep these starts and stay within kProbeCapacity.
void FollowCamera::BuildProbeFan(const Vec4& origin, const Vec4& end) {
    probeCount = 0;
    groupStart[0] = 0;
    probeCount = static_cast<uint32_t>(AddProbe(origin, end, probes, 0));
    groupStart[1] = static_cast<int32_t>(probeCount);
    probeCount =
        static_cast<uint32_t>(AddVerticalProbes(probes, static_cast<int32_t>(probeCount), end, origin));
    groupStart[2] = static_cast<int32_t>(probeCount);
    probeCount = static_cast<uint32_t>(AddSideProbes(probes, static_cast<int32_t>(probeCount), end, origin));
    groupStart[3] = static_cast<int32_t>(probeCount);
    probeCount = static_cast<uint32_t>(AddSpreadProbes(probes, static_cast<int32_t>(probeCount)));
    // A batch still in flight belongs to the previous fan and is dropped, so that its answers are
    // not collected for the new one.
    if (ShapeQuery::HoldsBatch(&probeQuery) && ShapeQuery::IsBusy(&probeQuery))
        ShapeQuery::Reset(&probeQuery);
    ShapeQuery::SetupSphereBatch(&probeQuery, probes, probeCount, 1, 0x40, 4);
    QueryMarker(__FILE__, 2049, __func__);
    QueryExclusions filter{};
    BuildQueryFilter(&filter);
    ShapeQuery::SubmitSphereBatch(&probeQuery, probes, &filter, probeCount);
    QueryExclusions::Release(&filter);
}

bool FollowCamera::IsProbeQueryBusy() const {
    // With a stale entity handle this reports not busy, whatever state the batch is in.
    return followedEntity.Resolve() != nullptr && ShapeQuery::HoldsBatch(&probeQuery) &&
           ShapeQuery::IsBusy(&probeQuery);
}

float FollowCamera::ProbeHitFraction(const CameraProbe* fan, int32_t index, const Vec4& origin,
                                     const Vec4& end, Vec4* normal) const {
    const CameraProbe& probe = fan[index];
    // The normal is copied before the hit test, so on a miss the caller receives whatever the slot
    // holds.
    if (normal != nullptr) *normal = probe.hitNormal;
    // A miss and a hit beyond the limit both answer kFallbackFraction, so the return value alone
    // cannot tell them apart.
    if (!Hit(probe)) return kFallbackFraction;
    return ProjectedFraction(probe, origin, end);
}

Vec4* FollowCamera::ProbeClearPoint(Vec4* out, const CameraProbe* fan, int32_t index, const Vec4& origin,
                                    const Vec4& end, Vec4* normal) const {
    const CameraProbe& probe = fan[index];
    if (normal != nullptr) *normal = probe.hitNormal;
    float c = 1.0f;
    if (Hit(probe)) {
        c = ProjectedFraction(probe, origin, end);
        // A hit projected behind the origin is treated like a miss and leaves the full span clear.
        if (c < 0.0f) c = 1.0f;
    }
    *out = origin + Direction(end - origin) * c;
    return out;
}

// Reads three consecutive slots, so index must be the first spread probe, groupStart[3].
bool FollowCamera::AnySpreadProbeMissed(const CameraProbe* fan, int32_t index) {
    return !Hit(fan[index]) || !Hit(fan[index + 1]) || !Hit(fan[index + 2]);
}

Vec4* FollowCamera::ScanRaisedProbes(Vec4* out, const CameraProbe* fan, int32_t start, const Vec4& origin,
                                     const Vec4& end) {
    *out = Walk(fan, start, origin, end, kWorldUp * kVerticalStep);
    return out;
}

Vec4* FollowCamera::ScanLoweredProbes(Vec4* out, const CameraProbe* fan, int32_t start, const Vec4& origin,
                                      const Vec4& end) {
    *out = Walk(fan, start + 5, origin, end, kWorldUp * -kVerticalStep);
    return out;
}

Vec4* FollowCamera::ScanSideProbes(Vec4* out, const Vec4& origin, const Vec4& end, const CameraProbe* fan,
                                   int32_t sideStart) {
    // The side the end leans to against the up-and-view basis: its offset along the side axis.
    Vec4 up{};
    GetUpVector(&up);
    const Vec4 side = Unit(Cross(up, viewDirection), kSideAxis);
    // Just the row on one side is scanned. A lean of -0.2 gives sign 1 and the second row, slot 21
    // when sideStart is 11; a lean of zero or more takes the first row.
    const float lean = Dot3(Direction(end - origin), side);
    const float sign = lean < 0.0f ? 1.0f : -1.0f;
    const int32_t first = sign < 0.0f ? sideStart : sideStart + 10;
    const Vec4 span = Direction(end - origin);
    float best = kFallbackFraction;
    Vec4 bestCandidate = end;
    bool rose = false;
    for (int32_t i = 0; i < 10; ++i) {
        const Vec4 candidate = origin + RotateAboutUp(span, SidePhi(i, sign));
        const CameraProbe& probe = fan[first + i];
        const float f = Hit(probe) ? ProjectedFraction(probe, origin, candidate) : -1.0f;
        // The first open direction ends the scan, so the smallest sufficient turn wins. At i = 0
        // the unturned end is returned, because that first probe is already slightly turned and
        // nothing calls for moving the camera sideways.
        if (!Hit(probe) || f > kFractionLimit || f < 0.0f) {
            *out = i == 0 ? end : candidate;
            return out;
        }
        if (!rose || f > best) {
            best = f;
            bestCandidate = candidate;
            rose = true;
        }
    }
    *out = origin + Direction(bestCandidate - origin) * best;
    return out;
}

// The real results are sideBlockedA and sideBlockedB, one for each side row; the return value is a
// constant 1, which reaches the zoom target through FanResult.
float FollowCamera::EvaluateProbeDistances(const CameraProbe* fan, int32_t a) {
    sideBlockedA = 0;
    sideBlockedB = 0;
    float minimum[2] = {kInitialDistance, kInitialDistance};
    for (int32_t row = 0; row < 2; ++row) {
        for (int32_t i = 0; i < 10; ++i) {
            const CameraProbe& probe = fan[a + row * 10 + i];
            if (!Hit(probe)) continue;
            const float length = Length(probe.segment);
            const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
            // Takes one world unit, expressed as a fraction of the segment, off the hit, but no
            // more than the hit fraction itself. A segment 4 long with a hit at 0.6 gives 0.6 -
            // 0.25 = 0.35, while a hit at 0.1 gives 0.
            const float reduced = probe.hitFraction - std::min(std::max(probe.hitFraction, 0.0f), inverse);
            if (reduced < 0.0f) continue;
            WorldEntity* entity = probe.hitEntity.Resolve();
            // Hits on entities that are not characters are ignored; hits that resolve to no entity
            // still count.
            if (entity != nullptr && CastToCharacter(entity) == nullptr) continue;
            uint8_t& flag = row == 0 ? sideBlockedA : sideBlockedB;
            flag = 1;
            // Any counted hit raises its row's flag, but it lowers the row's minimum only while
            // the measured turn speed is on the matching side of its limit. Otherwise the row
            // keeps kInitialDistance for the comparison below.
            const bool lowers =
                row == 0 ? turnSpeedMeasured < kFirstRowTurnLimit : turnSpeedMeasured > kSecondRowTurnLimit;
            if (lowers) minimum[row] = std::min(minimum[row], reduced);
        }
    }
    // When one row's minimum is larger by more than the margin, that row loses its flag, leaving
    // the nearer side marked. Rows within the margin of each other keep both flags.
    if (minimum[1] - kRowMargin > minimum[0]) sideBlockedB = 0;
    if (minimum[0] - kRowMargin > minimum[1]) sideBlockedA = 0;
    return 1.0f;
}

// The base camera needs just the side rows; the other arguments are there for derived cameras that
// replace this method. It leaves output unwritten.
float FollowCamera::FanResult(const Vec4& /*origin*/, const Vec4& /*end*/, const CameraProbe* fan,
                              int32_t sideStart, int32_t /*spreadStart*/, bool /*spreadMissed*/,
                              Vec4* /*output*/) {
    return EvaluateProbeDistances(fan, sideStart);
}

// Needs a fan submitted by BuildProbeFan, since it collects into the same probes array with the
// same count and reads the groups by groupStart. The batch is reset once collected, and everything
// after that works on the stored results.
void FollowCamera::EvaluateProbeFan(const Vec4& origin, const Vec4& end, Vec4* clear, Vec4* raised,
                                    Vec4* lowered, Vec4* side, Vec4* mainNormal, float* resultWord,
                                    Vec4* output) {
    QueryMarker(__FILE__, 2017, __func__);
    QueryExclusions filter{};
    BuildQueryFilter(&filter);
    ShapeQuery::CollectSphereBatch(&probeQuery, probes, &filter, probeCount);
    QueryExclusions::Release(&filter);
    ShapeQuery::Reset(&probeQuery);

    if (mainNormal != nullptr) *mainNormal = probes[groupStart[0]].hitNormal;
    float f = 1.0f;
    if (Hit(probes[groupStart[0]])) {
        f = ProjectedFraction(probes[groupStart[0]], origin, end);
        if (f < 0.0f) f = 1.0f;
    }
    *clear = origin + Direction(end - origin) * f;
    ScanRaisedProbes(raised, probes, groupStart[1], origin, end);
    ScanLoweredProbes(lowered, probes, groupStart[1], origin, end);
    ScanSideProbes(side, origin, end, probes, groupStart[2]);
    const bool spreadMissed = AnySpreadProbeMissed(probes, groupStart[3]);
    *resultWord = FanResult(origin, end, probes, groupStart[2], groupStart[3], spreadMissed, output);
}

void FollowCamera::ChooseBoomGoal(const CameraInput* /*input*/, const Vec4& pivotPoint,
                                  const Vec4& /*direction*/, const Vec4& /*target*/, bool turnedNow,
                                  bool /*moving*/, const CameraFrameContext* frame, float* zoomTargetField,
                                  const Vec4& /*motion*/) {
    // Origin and end come from ProbeScene's saved points, while the distances below use the pivot
    // passed in now.
    const Vec4 origin = probeSetUp[1];
    const Vec4 end = probeSetUp[2];
    const float boomLength = Length(pivotPoint - end);
    Vec4 clear{}, raised{}, lowered{}, side{}, normal{}, output{};
    float result = 0.0f;
    EvaluateProbeFan(origin, end, &clear, &raised, &lowered, &side, &normal, &result, &output);
    *zoomTargetField = result;

    const float dC = Length(clear - pivotPoint);
    const float dLast = Length(lastClearPoint - pivotPoint);
    // This is the clear distance as it stood at the last choice. Comparing it with dLast shows how
    // far the pivot has since closed in on that point.
    const float dOld = Length(lastClearPoint - pivotAtLastChoice);
    const bool settled = reaimRequest == 0 && flagTest != 0;
    const GameTime now = FollowCameraClock::Now();
    // Stamping the time before the tests makes now - turnedTime zero, which rules out re-aiming in
    // this same frame.
    if (turnedNow) turnedTime = now;

    bool stepping = false;
    if (Character* c = GetFollowedCharacter(); c != nullptr) {
        const uint64_t state = AnimationStateNameOf(c);
        // The stamp is renewed while the state lasts, so the hold below continues for a fixed time
        // after the state ends.
        if (state == kHoldAnimationState) animationTime = now;
        if (state == kStepAnimationState) stepping = true;
    }

    bool hold = frame->overrideOn != 0 && frame->overrideValue < 1.0f;
    if (turnOverride != 0 && now - inputStartTime > static_cast<GameTime>(0x9600000000)) hold = true;
    if (now - animationTime < static_cast<GameTime>(0x12c00000000)) hold = true;

    Vec4 n = clear;
    // This switch takes the unobstructed end as the goal and ignores the probe results, unless the
    // frame carries an override.
    if (FollowCameraGlobals::holdBoomGoal != 0 && frame->overrideOn == 0) {
        n = end;
    } else {
        // Re-aiming needs the quiet time since the last turn, no hold or settled state, and one
        // geometric reason: the pivot closed in on the last clear point, the wanted boom is no
        // longer than the last clear distance, or the clear point came nearer by the second
        // margin.
        bool aim = now - turnedTime > static_cast<GameTime>(0x95ffffffff) && !settled &&
                   (frame->overrideValue > kOverrideThreshold || lookLock == 0) && !hold &&
                   (dLast <= dOld - kFirstMargin || boomLength <= dLast || dC <= dLast - kSecondMargin);
        if (aim) {
            const Vec4 u0 = Unit(lastClearPoint - pivotAtLastChoice, kWorldForward);
            const float aSide = Dot3(Unit(side - pivotPoint, u0), u0);
            const float aRaised = Dot3(Unit(raised - pivotPoint, u0), u0);
            Vec4 up{};
            GetUpVector(&up);
            const float floor = Dot3(normal, up);
            // When the main probe's normal lies mostly along the up axis, as on a floor or
            // ceiling, and the raised point stays closer to the previous boom direction than the
            // side point does, the side turn is dropped and the goal stays at the clear point.
            if ((floor > kFloorThreshold || floor < kCeilingThreshold) && aRaised > aSide) aim = false;
        }
        if (aim) {
            // In the step animation state the camera moves its boom parameter over time and keeps
            // both its heading and the clear point, instead of swinging to the side.
            if (stepping) {
                boomParam = BoomCurve::Step(&boomCurve, boomParam,
                                            FollowCameraClock::FrameDelta() * settings.boomStickRate *
                                                settings.boomStepScale * kStepConstant);
            } else {
                *zoomTargetField = 1000.0f;
                Vec4 up{};
                GetUpVector(&up);
                // Carries the camera's present offset from the clear point over to the side point,
                // then measures from the pivot without its collision offset. Removing the up
                // component afterwards keeps the view direction planar.
                Vec4 w = (side + (cameraPosition - clear)) - (pivotPoint - collisionOffset);
                w = Unit(RemoveAlong(Direction(w), up), viewDirection);
                // The sign is flipped when the result opposes the present view, so one re-aim
                // cannot turn the view by more than a quarter circle.
                if (Dot3(w, viewDirection) < 0.0f) w = w * -1.0f;
                viewDirection = w;
                n = side;
            }
        }
    }
    // A boom cut short by more than this distance stamps the look-input time just as a look input
    // would.
    if (Length(clear - end) > kObstructionDistance) lastLookInputTime = now;
    // The request is used up by this one choice. The pivot and the goal are then stored as a pair,
    // after all the distances above were read, because the next call's dOld measures between them.
    reaimRequest = 0;
    pivotAtLastChoice = pivotPoint;
    lastClearPoint = n;
    targetPosition = n;
}

Vec4* FollowCamera::ComputeCollisionOffset(Vec4* out, const Vec4& d, float t, bool runProbes) {
    CameraProbe pair[2] = {};
    CameraProbe::InitResult(&pair[0]);
    CameraProbe::InitResult(&pair[1]);
    float reach = 0.0f;
    float lift = 0.0f;
    // The curve gives the boom's reach and lift at t; the first probe runs along the wanted
    // direction from the lifted point.
    BoomCurve::EvaluateReach(&boomCurve, t, t, &reach, &lift);
    Vec4 a{};
    BoomDirectionAt(&a, t);
    const Vec4 p = pivot + a * lift;
    QueryExclusions filter{};
    QueryExclusions::Init(&filter, kOffsetProbeMask, kProbeFlags);
    const float r = GetProbeRadius();
    SetProbeInput(&pair[0], p, Direction(d) * reach, r);

    // Stays zero without a followed character; the second probe then has no length and the forward
    // terms of the offset vanish.
    Vec4 forward{};
    Character* c = GetFollowedCharacter();
    if (c != nullptr) {
        forward = Rotate(EntityOf(c)->transform.rotation, kWorldForward);
        Transform support{};
        // For a tagged character the animation's support transform, when there is one, replaces
        // the entity's own facing.
        if (HasTag(EntityOf(c), kSupportForwardTag) && AnimationSupportTransformOf(c, &support)) {
            forward = Rotate(support.rotation, kWorldForward);
        }
    }
    SetProbeInput(&pair[1], p, forward * r, r);

    Vec4 extra{};
    if (runProbes && CollisionTest(r)) {
        // A batch in flight was submitted by an earlier call, so its answers lag behind this
        // call's inputs. Without one, both probes are cast at once and answered here.
        if (ShapeQuery::HoldsBatch(&offsetQuery) && ShapeQuery::IsBusy(&offsetQuery)) {
            QueryMarker(__FILE__, 2144, __func__);
            ShapeQuery::CollectSphereBatch(&offsetQuery, pair, &filter, 2);
        } else {
            QueryMarker(__FILE__, 2148, __func__);
            SphereCastBatch(pair, &filter, 2);
        }
        const float f0 = Hit(pair[0]) ? pair[0].hitFraction : 1.0f;
        const float f1 = Hit(pair[1]) ? pair[1].hitFraction : 1.0f;
        const float dt = FollowCameraClock::FrameSeconds();
        // The spring softens growth, while the minimum applies a reduction at once: a scale of 1.0
        // with f1 = 0.3 becomes at most 0.3 in this call.
        offsetScaleSide =
            std::min(SpringDamperStep(&offsetScaleSideVelocity, &offsetScaleSide, &f1, dt, kHeightOmega), f1);
        offsetScaleUp =
            std::min(SpringDamperStep(&offsetScaleUpVelocity, &offsetScaleUp, &f1, dt, kHeightOmega), f0);
        // Submits this call's probes for the next call to collect, after the current results have
        // been used.
        ShapeQuery::Configure(&offsetQuery, 1, 5, 64, 4);
        // The batch reads the inputs from the camera's copy, which outlives this call.
        offsetPair[0] = pair[0];
        offsetPair[1] = pair[1];
        ShapeQuery::SetupSphereBatch(&offsetQuery, offsetPair, 2, 1, 0x840, 4);
        QueryMarker(__FILE__, 2171, __func__);
        ShapeQuery::SubmitSphereBatch(&offsetQuery, offsetPair, &filter, 2);
        // The forward terms cancel when offsetScaleSide is 1. With a scale of 0.25 and a radius of
        // 0.4 they leave 0.1 - 0.4 = -0.3, which moves the offset back from what the forward probe
        // met.
        extra = forward * (r * offsetScaleSide) + Direction(d) * (reach * offsetScaleUp) - forward * r;
    }
    *out = Direction(p - pivot) + extra;
    QueryExclusions::Release(&filter);
    return out;
}

// Casts and answers within the call, unlike the fan. The result may share storage with e, as it
// does in Reposition, so out must be written last, after e has been read.
Vec4* FollowCamera::SweepToTarget(Vec4* out, const Vec4& s, const Vec4& /*ignored*/, const Vec4& e) {
    CameraProbe probe{};
    CameraProbe::InitResult(&probe);
    const float r = GetProbeRadius();
    const Vec4 u = Unit(e - s, Vec4{});
    const Vec4 start = s + u * r;
    SetProbeInput(&probe, start, Direction(e - start), r);
    QueryMarker(__FILE__, 2006, __func__);
    QueryExclusions filter{};
    BuildQueryFilter(&filter);
    // A sweep of almost no length has no direction to cast in, so the query is skipped.
    if (const Vec4 along = Direction(e - s); Dot3(along, along) > kNormaliseEpsilon)
        SphereCastBatch(&probe, &filter, 1);
    QueryExclusions::Release(&filter);
    float f = 1.0f;
    if (Hit(probe)) {
        f = ProjectedFraction(probe, s, e);
        if (f < 0.0f) f = 1.0f;
    }
    *out = s + Direction(e - s) * f;
    return out;
}

// Jumps to the new view instead of easing into it. The direction and zoom are set before the pivot
// and boom are evaluated, and the swept result is copied to the smoothed position so that the
// spring has no distance left to cover.
void FollowCamera::Reposition(const Vec4& direction) {
    viewDirection = direction;
    zoom = 1.0f;
    Vec4 p{};
    GetPivot(&p);
    BoomPosition(&targetPosition, p, viewDirection, boomParam, 1.0f);
    Vec4 look{};
    GetLookPoint(&look);
    SweepToTarget(&targetPosition, look, look, targetPosition);
    smoothedPosition = targetPosition;
    lastClearPoint = targetPosition;
}
