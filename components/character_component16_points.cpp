// The rest of a carrier's point work: the area probes around it, the rider's query records
// handed to the points, the deferred point and its ground probe, the turn and speed blend of
// the engaged point, the edge test ahead and the stamped target transform.

#include <algorithm>
#include <cmath>

#include "character/variants/character_variants.h"
#include "components/character_component16.h"
#include "engine/core/time.h"
#include "engine/spatial/kind_areas.h"
#include "engine/world/world.h"
#include "options/game_clock.h"

namespace {

// Each kind from 0 to 5 stands here exactly once. RefreshPoints uses this order for both the
// update and the pass after it, so a kind left out would miss both.
constexpr int32_t kRefreshOrder[6] = {2, 0, 3, 4, 1, 5};

// The counter is made signed because the stamps start at -1000. Compared as unsigned values, such
// a stamp would look like a huge frame number and count as recent.
int64_t Frame() {
    return static_cast<int64_t>(GetFrameCounter());
}

// The result is not unit length: it gets shorter the more the carrier tilts, so callers that need
// a direction normalise it themselves.
Vec4 HorizontalForward(const CharacterVariantB* carrier) {
    const Vec4 forward = Transform::Forward(&carrier->transform);
    return Vec4{forward.x, 0.0f, forward.z, 0.0f};
}

Vec4 Normalised(const Vec4& v, const Vec4& fallback) {
    const float length = Length3(v);
    return length > 1.0e-6f ? v * (1.0f / length) : fallback;
}

ControllerLink* RiderLink(const CharacterComponent16* c) {
    return c->owner != nullptr ? ControllerLinks::Get(CharacterVariantB::GetOccupantOfTypeX(c->owner, 0))
                               : nullptr;
}

// The rotation about the up axis that turns f onto g (both horizontal and unit).
Vec4 RotationBetween(const Vec4& f, const Vec4& g) {
    // For f = (0, 0, 1) and g = (1, 0, 0) the arguments are 1 and 0, the angle is 90 degrees and
    // the rotation is (0, 0.707, 0, 0.707). Using atan2 keeps the sign of the turn, which an arc
    // cosine would lose.
    const float angle = std::atan2(f.z * g.x - f.x * g.z, Dot3(f, g));
    return Vec4{0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
}

template <typename T>
void MoveIfInside(T*& pointer, ptrdiff_t delta, const void* begin, const void* end) {
    // The block is half open: a pointer equal to end is left alone, as are null and pointers to
    // anything outside. The pointer is only compared and shifted, never followed.
    const auto* p = reinterpret_cast<const unsigned char*>(pointer);
    if (p == nullptr || p < static_cast<const unsigned char*>(begin) ||
        p >= static_cast<const unsigned char*>(end))
        return;
    pointer = reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(pointer) + delta);
}

}  // namespace

void CharacterComponent16::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    MoveIfInside(owner, delta, oldBegin, oldEnd);
    // The same point may be held here and in the point set. Each copy is shifted by the same
    // delta, so comparisons such as point == activePoint still hold after the move.
    MoveIfInside(activePoint, delta, oldBegin, oldEnd);
    MoveIfInside(candidatePoint, delta, oldBegin, oldEnd);
    MoveIfInside(pendingPoint.point, delta, oldBegin, oldEnd);
    for (int32_t kind = 0; kind < CarrierInteractionPointSet::kKindCount; ++kind)
        for (int32_t i = 0; i < pointSet.counts[kind]; ++i)
            MoveIfInside(pointSet.points[kind][i], delta, oldBegin, oldEnd);
    ++pointSet.relocations;
    for (CarrierPointProcessor* processor : pointProcessors)
        if (processor != nullptr) processor->Relocate(delta, oldBegin, oldEnd);
    CarrierPointProbe::Relocate(&pendingPoint.probe);
}

void CharacterComponent16::ProbeAreas(CharacterComponent16* c) {
    const Vec4 position = c->owner->transform.position;
    bool hits[7] = {};
    // The raw results are kept apart from areaFlags because flag 3 is worked out from hits 2 and 3
    // together.
    for (int32_t i = 0; i < 7; ++i)
        hits[i] = KindAreas::Count(kAreaGroup, kAreaKinds[i], position, 1.0f, 1) > 0;
    for (int32_t i = 0; i < 7; ++i) c->areaFlags[i] = hits[i] ? 1 : 0;
    const bool alsoHit = KindAreas::Count(kAreaGroup, kAreaThreeAlso, position, 1.0f, 1) > 0;
    // Flag 3 does not mean that its probe hit. It is 1 when probe 3 found nothing and either probe
    // 2 found nothing or the extra kind was found. With probe 2 hit and probe 3 empty, the extra
    // kind alone decides: 1 if found, 0 if not.
    c->areaFlags[3] = !hits[3] && (!hits[2] || alsoHit) ? 1 : 0;
}

void CharacterComponent16::UpdatePointsOfKind(CharacterComponent16* c, int32_t kind, const Vec4& direction) {
    for (int32_t i = 0; i < c->pointSet.counts[kind]; ++i) {
        CarrierInteractionPoint* point = c->pointSet.points[kind][i];
        point->UpdateForOwner(c->owner, c->owner->transform.position, direction, 1.0f, c->queryRecordCount,
                              point == c->activePoint);
    }
}

void CharacterComponent16::RefreshPoints(CharacterComponent16* c) {
    ControllerLink* link = RiderLink(c);
    if (link == nullptr || link->offersQuery == 0) return;
    // The records and their count stay in the component, since FindEdgeToward reads them later.
    // Without a link that offers a query they are left as they were; a query that finds nothing
    // stores 0, which makes FindEdgeToward answer false.
    c->queryRecordCount = ControllerLink::Query(link, c->queryRecords, ControllerLink::kQueryCapacity,
                                                0x2000000, kSearchRadius);
    if (c->queryRecordCount == 0) return;
    const DirectionOverride override = GetDirectionOverride(c);
    Vec4 direction{};
    if (override.valid != 0)
        direction = override.direction;
    else
        CharacterVariantB::GetTravelDirection(c->owner, &direction);
    // The three stages must stay in this order: every kind is updated, then processor 0 runs over
    // the result, then every kind gets its pass afterwards.
    for (int32_t kind : kRefreshOrder) UpdatePointsOfKind(c, kind, direction);
    if (CarrierPointProcessor* processor = c->pointProcessors[0])
        processor->Process(CharacterVariantB::GetOccupantOfTypeX(c->owner, 0), c->owner->transform.position,
                           direction, link->queryValue, c->queryRecordCount);
    for (int32_t kind : kRefreshOrder) PostUpdateKind(c, kind);
    ++c->refreshes;
}

void CharacterComponent16::OrientTowardTravel(CharacterComponent16* c, const Vec4& direction) {
    // A point counts as engaged from the frame it starts, before it is held, so either flag is
    // enough.
    if (c->activePoint == nullptr || (c->startedThisFrame == 0 && c->pointHeld == 0)) return;
    const CharacterVariantB::Settings* settings = CharacterVariantB::GetSettings(c->owner);
    const bool fromStart = settings != nullptr && settings->motion.turnFromStart != 0;
    // Unless the settings allow turning from the start, the point keeps its direction until its
    // clip is past the early mark.
    if (!fromStart && (c->startedThisFrame != 0 || c->beforeEarlyMark != 0)) return;
    const Vec4 flat = HorizontalForward(c->owner);
    if (Length3(flat) <= 1.0e-6f) return;
    const Vec4 f = flat * (1.0f / Length3(flat));
    const Vec4 v = Normalised(Vec4{direction.x, 0.0f, direction.z, 0.0f}, f);
    const float turnRate = settings != nullptr ? settings->motion.turnRate : kTurnRate;
    // While a direction override is valid the rate is 0, so s is 0 and the rotation applied below
    // is the identity.
    const float rate = GetDirectionOverride(c).valid != 0 ? 0.0f : turnRate;
    // s is the share of the remaining angle turned this frame, not an angle. With a frame of 0.05
    // s and rate 2 it is 0.1, so 90 degrees of difference give a turn of 9. The clamp keeps a long
    // frame from turning past the travel direction.
    const float s = std::clamp(GetFrameDeltaTime() * rate, 0.0f, 1.0f);
    const float a = std::acos(std::clamp(Dot3(f, v), -1.0f, 1.0f));
    Vec4 turned{};
    // The sine is near zero when the directions are almost equal or almost opposite, and the other
    // branch would divide by it. A plain mix is used instead, with f as the fallback where
    // opposite directions cancel out at s = 0.5.
    if (std::sin(a) < kSlerpEpsilon)
        turned = Normalised(f * (1.0f - s) + v * s, f);
    else
        turned = (f * std::sin((1.0f - s) * a) + v * std::sin(s * a)) * (1.0f / std::sin(a));
    c->activePoint->ApplyRotation(RotationBetween(f, turned));
}

float CharacterComponent16::BlendSpeed(CharacterComponent16* c, float x) {
    const CarrierInteractionPoint* point = c->activePoint;
    const AnimGraph::ClipNode* clip = EarliestListedClip(c);
    if (point == nullptr || clip == nullptr) return x;
    const float value = clip->value;
    const float e = point->earlyMark;
    const float m = point->midMark;
    // The weight climbs from 0 at the early mark to 1 at q and falls back to 0 at the mid mark.
    // With marks 0.2 and 0.6, q is 0.4: a clip value of 0.3 or 0.5 gives weight 0.5, and 0.4 gives
    // 1.
    const float q = e + (m - e) * kPhaseTuning;
    float weight = 1.0f;
    if (value < q)
        weight = q > e ? std::clamp((value - e) / (q - e), 0.0f, 1.0f) * kBlendPeak : 0.0f;
    else if (value > q)
        weight = m > q ? std::clamp((m - value) / (m - q), 0.0f, 1.0f) * kBlendPeak : 0.0f;
    weight = std::clamp(weight, 0.0f, 1.0f);
    // At weight 0 the speed passes through unchanged. For x = 4 and a point value of 2, weight 0.5
    // gives 3.
    return point->BlendValue(x) * weight + (1.0f - weight) * x;
}

bool CharacterComponent16::FindEdgeToward(CharacterComponent16* c, const Vec4& target, bool ignoreRadius,
                                          float radius, bool requireReady, bool skipFront, bool skipBack) {
    if (c->areaFlags[4] != 0 || c->queryRecordCount == 0) return false;
    if (requireReady && (c->owner->carrierFlags & CharacterVariantB::kReadyFlag) == 0) return false;
    // The start takes the target's height, so the ray is level and the crossing test works in x
    // and z only. Height matters in just one later test.
    const Vec4 start{c->owner->transform.position.x, target.y, c->owner->transform.position.z, 1.0f};
    const Vec4 ray{target.x - start.x, 0.0f, target.z - start.z, 0.0f};
    float best = kEdgeBest;
    const ControllerLink::QueryRecord* kept = nullptr;
    for (int32_t i = 0; i < c->queryRecordCount; ++i) {
        const ControllerLink::QueryRecord& record = c->queryRecords[i];
        const Vec4 seg{record.end.x - record.position.x, 0.0f, record.end.z - record.position.z, 0.0f};
        const float denominator = ray.x * seg.z - ray.z * seg.x;
        // Parallel segments have no single crossing point, and the divisions below would blow up
        // on them.
        if (std::fabs(denominator) < 1.0e-6f) continue;
        const Vec4 d{record.position.x - start.x, 0.0f, record.position.z - start.z, 0.0f};
        // t is the position along the ray and u along the segment; both must lie in [0, 1] for a
        // real crossing. A ray (4, 0) from the origin and a segment from (1, -1) to (1, 1) in x
        // and z give denominator 8, t = 0.25 and u = 0.5, so the hit is at (1, 0).
        const float t = (d.x * seg.z - d.z * seg.x) / denominator;
        const float u = (d.x * ray.z - d.z * ray.x) / denominator;
        if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) continue;
        // The target may be at most 1 above the segment's lower end: for ends at heights 2 and 2.5
        // a target at 3 still counts.
        if (target.y > std::min(record.position.y, record.end.y) + 1.0f) continue;
        const Vec4 hit = start + ray * t;
        if (!ignoreRadius && HorizontalDistance(hit, target) > radius) continue;
        const float measure = Length3(seg);
        const float distance = HorizontalDistance(hit, start);
        // The crossing nearest the carrier wins, and the first one on a tie. Segments of
        // horizontal length outside 0.1 to 100 are passed over.
        if (distance >= best || measure < kEdgeMeasureMin || measure > kEdgeMeasureMax) continue;
        best = distance;
        kept = &record;
    }
    if (kept == nullptr) return false;
    const Vec4 seg{kept->end.x - kept->position.x, 0.0f, kept->end.z - kept->position.z, 0.0f};
    const Vec4 normal{-seg.z, 0.0f, seg.x, 0.0f};
    // This is the kept segment's denominator with its sign turned, so it is not zero here. A
    // positive side passes only with skipFront and a negative one only with skipBack; with neither
    // set the answer is false.
    const float side = ray.x * normal.x + ray.z * normal.z;
    if (!skipFront && side > 0.0f) return false;
    if (!skipBack && side < 0.0f) return false;
    return true;
}

void CharacterComponent16::DeferPoint(CharacterComponent16* c, CarrierInteractionPoint* point) {
    // Defer runs before SetPending copies the point's fields, so the record holds the values the
    // point has after it.
    point->Defer();
    SetPending(c, point, point->position, c->owner != nullptr ? HorizontalForward(c->owner) : Vec4{});
}

void CharacterComponent16::SetPending(CharacterComponent16* c, CarrierInteractionPoint* point,
                                      const Vec4& position, const Vec4& secondVector) {
    PendingPointBlock& block = c->pendingPoint;
    block.point = point;
    block.record = {point->nodeKey, point->alignTransform, point->animByte,
                    point->enabled, point->animFloat,      point->reach};
    block.recordedPosition = position;
    block.probedPosition = Vec4{};
    block.secondVector = secondVector;
    // The probe starts last because it reads the recorded position. Until FinishProbe stores a
    // hit, the probed position stays zero.
    StartProbe(c);
}

void CharacterComponent16::StartProbe(CharacterComponent16* c) {
    PendingPointBlock& block = c->pendingPoint;
    const Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
    // The probe starts 1 above the position so that ground at or slightly above it is still met. A
    // position at height 10 is probed from 11 down to 5.
    CarrierPointProbe::Start(&block.probe, block.recordedPosition + up,
                             block.recordedPosition - up * kProbeDepth, kProbeLine, Frame());
}

void CharacterComponent16::FinishProbe(CharacterComponent16* c) {
    PendingPointBlock& block = c->pendingPoint;
    // This can be called every frame: it does nothing without a pending point or while the probe
    // still runs.
    if (block.point == nullptr || !CarrierPointProbe::IsFinished(&block.probe, Frame())) return;
    const bool hit = block.probe.resultCount > 0;
    if (hit) block.probedPosition = block.probe.hitPosition;
    // The result count and hit position are read before the probe is released. Without ground the
    // pending point is dropped; with a hit it goes on waiting for CommitPending.
    CarrierPointProbe::Release(&block.probe);
    if (!hit) ResetPending(c);
}

bool CharacterComponent16::CommitPending(CharacterComponent16* c) {
    CarrierInteractionPoint* point = c->pendingPoint.point;
    if (point != nullptr) point->CommitDeferred();
    // The pending point replaces the active one without a test. With nothing pending, activePoint
    // becomes null and the answer is still true, so callers that need a point ask HasPendingPoint
    // first.
    c->activePoint = point;
    ResetPending(c);
    return true;
}

void CharacterComponent16::ResetPending(CharacterComponent16* c) {
    // The probe object stays the block's own; only what it held goes.
    const CarrierPointProbe probe = c->pendingPoint.probe;
    // Clearing the whole block also sets its point to null, which is what HasPendingPoint and
    // FinishProbe test.
    c->pendingPoint = PendingPointBlock{};
    c->pendingPoint.probe = probe;
    c->pendingPoint.probe.running = 0;
}

void CharacterComponent16::SetTargetTransform(CharacterComponent16* c, Transform* transform) {
    c->targetTransformFrame = Frame();
    const Vec4 forward = Transform::Forward(transform);
    Quat rotation = Quat::FromForward(Vec4{forward.x, 0.0f, forward.z, 0.0f});
    // The caller's own transform is changed too: its rotation keeps only the horizontal facing,
    // while its position stays.
    transform->rotation = rotation;
    c->targetTransform = *transform;
}

CharacterComponent16::TargetTransform CharacterComponent16::GetTargetTransform(
    const CharacterComponent16* c) {
    // A transform stamped in frame 100 is valid in frames 100 and 101 and gone in 102. The
    // starting stamp of -1000 is too old from the first frame on.
    if (Frame() > c->targetTransformFrame + 1) return {Transform{}, 0};
    return {c->targetTransform, 1};
}

void CharacterComponent16::RefreshInterruptStamp(CharacterComponent16* c) {
    // When nothing interrupts, the old stamp stays, so the interrupt window runs out by itself.
    if (IsInterruptingNow(c)) c->interruptFrame = Frame();
}

float CharacterComponent16::AdjustedApproachWeight(CharacterComponent16* c) {
    const CharacterVariantB::Settings* settings =
        c->owner != nullptr ? CharacterVariantB::GetSettings(c->owner) : nullptr;
    const float offset = settings != nullptr ? settings->values[4] : 0.0f;
    // The offset may push the weight past either end, so the sum is clamped back to [0, 1].
    return std::clamp(ApproachWeight(c) + offset, 0.0f, 1.0f);
}

float CharacterComponent16::EngagedWeightCallback(const WorldEntity* entity) {
    const auto* carrier = CharacterVariantB::CastAny(const_cast<WorldEntity*>(entity));
    const auto* component =
        carrier != nullptr && carrier->componentTable != nullptr
            ? dynamic_cast<const CharacterComponent16*>(ComponentTable::Get(carrier->componentTable, kSlot))
            : nullptr;
    return component != nullptr && (component->startedThisFrame != 0 || component->beforeMidMark != 0) ? 0.0f
                                                                                                       : 1.0f;
}

bool CharacterComponent16::IsRequestRecent(const CharacterComponent16* c) {
    return Frame() <= c->requestFrame + 1;
}

bool CharacterComponent16::IsAreaClearForRider(const CharacterComponent16* c) {
    if (c->areaFlags[4] != 0) return false;
    const ControllerLink* link = RiderLink(c);
    // A missing link counts as clear; only a link that is in one of the two states blocks.
    return link == nullptr || (link->stateA == 0 && link->stateB == 0);
}
