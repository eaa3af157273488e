/*
 * Keeps two limbs in contact with surfaces found by ray probes. Activate and Deactivate set the
 * blend target and rates, or the weights at once for a time of zero, and Update does the work: it
 * moves the weights, reads finished probes into hit, casts new ones, and lets Solve turn each
 * valid hit into a contact target, an output transform and a limb request. The hits and contact
 * targets outlive the frame, so a side goes on using its last contact until a newer result
 * arrives.
 */
#include "entities/types/surface_contact_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/animation/animation.h"
#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/types/character_hooks.h"

uint8_t g_surfaceContactEnabled = 1;
uint8_t g_surfaceContactDebugDraw = 0;

namespace {

const Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
const Vec4 kThirdAxis{0.0f, 0.0f, 1.0f, 0.0f};
// The limbs' corrective turn: one fixed angle about one of two fixed local axes.
constexpr float kCorrectiveAngle = 0.2617994f;  // 15 degrees
const Vec4 kCorrectiveAxisA{1.0f, 0.0f, 0.0f, 0.0f};
const Vec4 kCorrectiveAxisB{0.0f, 0.0f, 1.0f, 0.0f};
constexpr uint64_t kProbeMode = 7;

Vec4 ThirdAxisOf(const Quat& rotation) {
    const Transform turn{{}, rotation};
    return Transform::Rotate(&turn, kThirdAxis);
}

// The result's third axis points into the surface, opposite the normal. SolveSlot negates that
// axis to get the normal back, so the two must keep the same convention.
Quat FacingAgainst(const Vec4& normal) {
    Quat q;
    Quat::FromDirection(&q, normal * -1.0f, kUp, Quat::kLookAlong);
    return q;
}

// An inactive controller's outputs: invalid, with a zero transform.
void ClearOutput(OptionalTransform* output) {
    // The zero rotation is not an identity, so the transform has a meaning only while valid is
    // set.
    output->valid = 0;
    output->transform.position = Vec4{};
    output->transform.rotation = Quat{0.0f, 0.0f, 0.0f, 0.0f};
}

bool IsFinite(const Vec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

const AnimGraph* GraphOf(const WorldEntity* owner) {
    return AnimationComponent::GetGraph(Entity::GetAnimationComponent(owner));
}

// The accept step: both keyed transforms of the node give the point relative to the reference.
bool AcceptNode(const AnimState* node, uint64_t point, OptionalTransform* scratch) {
    const uint64_t names[2] = {SurfaceContactController::kReferencePoint, point};
    Transform found[2];
    // Scratch is written only on success; on false the caller has to skip the node.
    if (AnimState::ReadTrackTransforms(node, names, 2, found) != 3) return false;
    const Transform& reference = found[0];
    // Only the offset along the reference's third axis is kept, and any sideways part is dropped.
    // With an unturned reference at the origin and the point at (0.2, 0.1, 0.3), the position
    // becomes (0, 0, 0.3).
    const float h = Dot3(found[1].position - reference.position, ThirdAxisOf(reference.rotation));
    scratch->transform.position = Vec4{0.0f, 0.0f, h, 0.0f};
    scratch->transform.rotation = QuatMultiply(QuatConjugate(reference.rotation), found[1].rotation);
    scratch->valid = 1;
    return true;
}

// One layer's nodes, last to first: the first node visited counts whole, each later one by
// its first blend value.
OptionalTransform EvaluateLayer(const AnimGraphLayer* layer, uint64_t point, OptionalTransform from) {
    OptionalTransform acc = from;
    for (int32_t k = layer->count - 1; k >= 0; --k) {
        const AnimState* node = layer->states[k];
        OptionalTransform scratch;
        if (node == nullptr || !AcceptNode(node, point, &scratch)) continue;
        // This goes by index, not by acceptance: when the last node is null or lacks a transform,
        // the next one still uses its own blend values.
        const bool first = k == layer->count - 1;
        const float u = first ? 1.0f : node->blendWeights[0];
        const float v = first ? 1.0f : node->blendWeights[1];
        OptionalTransform blended;
        BlendOptionalTransform(&blended, &acc, &scratch, u, std::min(u, v), v);
        acc = blended;
    }
    return acc;
}

}  // namespace

SurfaceContactController::SurfaceContactController() {
    for (LimbChainSlot& slot : slots) LimbChainSlot::Construct(&slot);
    ClearOutput(&output[0]);
    ClearOutput(&output[1]);
}

SurfaceContactController::~SurfaceContactController() {
    ProbeQuery::Release(&rays);
    for (LimbChainSlot& slot : slots) LimbChainSlot::Destruct(&slot);
}

// The constructor is private and the block comes from MemAlloc, so a controller made here must end
// in Destroy, which runs the destructor and frees the same size; a plain delete would not match.
SurfaceContactController* SurfaceContactController::Create() {
    void* block = MemAlloc(sizeof(SurfaceContactController));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(SurfaceContactController));
    return new (block) SurfaceContactController();
}

void SurfaceContactController::Destroy(SurfaceContactController* controller) {
    if (controller == nullptr) return;
    controller->~SurfaceContactController();
    MemFree(controller, sizeof(SurfaceContactController));
}

// Has to run before Activate, which reads the owner's clock.
void SurfaceContactController::Init(WorldEntity* entity) {
    owner = entity;
    weight[0] = weight[1] = 0.0f;
    targetWeight = 0.0f;
    lastMotionStamp = 0;
    rate[0] = rate[1] = 1.0f;
    for (int32_t i = 0; i < 2; ++i) LimbChainSlot::Init(&slots[i], entity, i, 0, false);
}

void SurfaceContactController::Activate(float newScale, float blendInTime) {
    // Starting from rest restarts the stillness clock and drops the stored hits, so Solve waits
    // for a probe result. A call during a blend-out keeps the contacts and only turns the blend
    // around.
    if (!IsActive()) {
        lastMotionStamp = NowOf(owner);
        hitValid[0] = hitValid[1] = 0;
    }
    scale = newScale;
    targetWeight = 1.0f;
    if (blendInTime == 0.0f) {
        weight[0] = weight[1] = 1.0f;
    } else {
        // A time of 0.25 s gives a rate of 4 per second, so a 0.05 s frame moves the weight by
        // 0.2. The weights change only in the next Update, so a controller at rest still reports
        // inactive until then.
        rate[0] = rate[1] = 1.0f / blendInTime;
    }
}

void SurfaceContactController::Deactivate(float blendOutTime) {
    DeactivateSides(blendOutTime, blendOutTime);
}

void SurfaceContactController::DeactivateSides(float time1, float time0) {
    lastMotionStamp = 0;
    targetWeight = 0.0f;
    // The parameters come with side 1 first; the array puts them in index order. Times of 0.5 and
    // 0 drop side 0 at once and fade side 1 at 2 per second.
    const float times[2] = {time0, time1};
    for (int32_t i = 1; i >= 0; --i) {
        if (times[i] == 0.0f) {
            weight[i] = 0.0f;
        } else {
            rate[i] = 1.0f / times[i];
        }
    }
}

bool SurfaceContactController::IsActive() const {
    // Judged by the weights, not the target, so a controller that is blending out stays active and
    // is still solved until both sides reach zero.
    return std::max(weight[0], weight[1]) > 0.0f;
}

void SurfaceContactController::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // When memory moves, a pointer into the old range is shifted by delta; the end is excluded.
    // For a range of 0x1000 to 0x2000 and a delta of 0x800, an owner at 0x1200 becomes 0x1a00,
    // while one at 0x2000 is left alone.
    const auto at = reinterpret_cast<uintptr_t>(owner);
    if (at != 0 && at >= reinterpret_cast<uintptr_t>(oldBegin) && at < reinterpret_cast<uintptr_t>(oldEnd))
        owner = reinterpret_cast<WorldEntity*>(at + static_cast<uintptr_t>(delta));
    for (LimbChainSlot& slot : slots) LimbChainSlot::Relocate(&slot, delta, oldBegin, oldEnd);
}

void SurfaceContactController::Update() {
    const float dt = GetFrameDeltaTime();
    // The floor of zero means a negative rate holds the weight where it is instead of driving it
    // away from the target.
    for (int32_t i = 0; i < 2; ++i) MoveTowards(&weight[i], targetWeight, std::max(rate[i] * dt, 0.0f));
    if (!IsActive()) {
        ClearOutput(&output[0]);
        ClearOutput(&output[1]);
        return;
    }
    ZoneRecord zone = {"surface contact", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    LimbChainSlot::BeginUpdate(&slots[0]);
    LimbChainSlot::BeginUpdate(&slots[1]);
    // Read before casting again: a frame's contacts come from rays cast in an earlier frame.
    ReadProbeResults();
    CastProbes();
    Solve();
    LimbChainSlot::EndUpdate(&slots[0], true);
    LimbChainSlot::EndUpdate(&slots[1], true);
    ZoneScope::End(&scope);
}

void SurfaceContactController::ReadProbeResults() {
    ProbeQuery::Poll(&rays);
    // With nothing submitted or ready, the earlier hits stay in use.
    if ((rays.status & ProbeQuery::kSubmittedBit) == 0 || !ProbeQuery::IsReady(&rays)) return;
    for (uint32_t r = 0; r < 2; ++r) {
        // A ray that hits nothing also keeps its side's previous hit and flag; only Activate
        // clears the flags.
        if (!ProbeHasHits(&rays, r, 0)) continue;
        const ProbeHit* first = ProbeQuery::Hit(&rays, r, 0);
        // The fraction runs along the ray as it was cast, not from where the joint is now: 0.4 of
        // a 1.5 m ray is a point 0.6 m from its start.
        hit[r].position = rays.starts[r] + (rays.ends[r] - rays.starts[r]) * first->fraction;
        hit[r].rotation = FacingAgainst(first->normal);
        hitValid[r] = 1;
    }
    ProbeQuery::Release(&rays);
}

void SurfaceContactController::CastProbes() {
    ProbeQuery::Begin(&rays, 2, 1, 0, ProbeSettings{kProbeMode, {0, 0}});
    Transform world;
    Transform::GetWorld(&owner->transform, &world);
    const Vec4 axis = Transform::Rotate(&world, kThirdAxis);
    ProbeRayFilter filter{{kRayFilter, 0}};
    ProbeRayFilter::Init(&filter, nullptr);
    ProbeQuery::SetFilter(&rays, &filter);
    const uint32_t pointColours[2] = {0xff00ff00, 0xffffffff};
    for (uint32_t r = 0; r < 2; ++r) {
        const Transform* joint = LimbChainSlot::GetJointTransform(&slots[r], slots[r].endJoint);
        // Without an end joint the ray starts from the owner's own position, so both rays are set
        // in every case.
        const Vec4 b = joint != nullptr ? joint->position : owner->transform.position;
        if (g_surfaceContactDebugDraw != 0) {
            DebugDraw::DrawPoint(DebugDrawStyle{pointColours[r], 0.0f}, b);
            DebugDraw::DrawLine(DebugDrawStyle{0xffff0000, 0.0f}, b, b + axis * kRayLength);
        }
        ProbeQuery::SetRay(&rays, r, b, b + axis * kRayLength);
    }
    ProbeRayFilter::Destroy(&filter);
    ProbeQuery::Submit(&rays);
}

OptionalTransform* SurfaceContactController::EvaluateNamedPoint(OptionalTransform* out,
                                                                const WorldEntity* entity, uint64_t point) {
    GetNoTransform(out);
    const AnimGraph* graph = GraphOf(entity);
    if (graph == nullptr) return out;
    // Layers last to first: the first visited counts whole, each later one by its second
    // blend value.
    for (int32_t l = graph->layerCount - 1; l >= 0; --l) {
        const AnimGraphLayer* layer = graph->layers[l];
        if (layer == nullptr) continue;
        OptionalTransform none;
        const OptionalTransform result = EvaluateLayer(layer, point, *GetNoTransform(&none));
        float values[3] = {1.0f, 1.0f, 1.0f};
        if (l != graph->layerCount - 1) AnimGraphLayer::GetBlendValues(layer, values);
        OptionalTransform blended;
        BlendOptionalTransform(&blended, out, &result, values[1], values[0], values[2]);
        *out = blended;
    }
    return out;
}

void SurfaceContactController::Solve() {
    if (g_surfaceContactEnabled == 0 || !IsActive()) {
        // Only the flags are cleared here; the transforms keep their last values.
        output[0].valid = output[1].valid = 0;
        return;
    }
    if (g_surfaceContactDebugDraw != 0) {
        DebugDraw::DrawPoint(DebugDrawStyle{0xff007fff, 0.0f}, hit[0].position);
        DebugDraw::DrawPoint(DebugDrawStyle{0xff00ffff, 0.0f}, hit[1].position);
    }
    const bool swapped = AnimSideSource::IsSwapped(AnimGraph::GetSideSource(GraphOf(owner)));
    for (int32_t i = 0; i < 2; ++i) {
        // A side without a hit is passed over, and its output is left as it was.
        if (hitValid[i] != 0) SolveSlot(i, swapped);
    }
}

void SurfaceContactController::SolveSlot(int32_t i, bool swapped) {
    const GameTime now = NowOf(owner);
    // Any speed above zero counts as motion and restarts the stillness clock that the refresh test
    // reads.
    if (Length3(VelocityByHook(owner)) > 0.0f) lastMotionStamp = now;
    const Transform* joint = LimbChainSlot::GetJointTransform(&slots[i], slots[i].endJoint);
    if (joint == nullptr) return;
    const bool refresh = now - lastMotionStamp < kStillTime ||
                         AnimGraph::GetActiveStateId(GraphOf(owner)) != kRestingState || weight[i] < 1.0f;
    // While blending out the target weight is 0, so the contact target stays fixed and the limb
    // fades from its last place.
    if (targetWeight > 0.0f && refresh) {
        const Vec4 n = ThirdAxisOf(hit[i].rotation) * -1.0f;
        const Vec4& d = joint->position;
        // Moves the joint along the normal onto the hit's plane, keeping its position across the
        // surface. With normal (-1, 0, 0), hit (2, 1, 0) and joint (1.5, 1.2, 0.3) the dot is -0.5
        // and the target (2, 1.2, 0.3).
        contactTarget[i].position = d + n * Dot3(hit[i].position - d, n);
        contactTarget[i].rotation = QuatNormalise(FacingAgainst(n));
    }
    const bool slotZero = i == 0;
    // Unswapped, slot 0 takes kPointB and slot 1 kPointA; swapped, it is the other way round.
    const uint64_t point = slotZero == swapped ? kPointA : kPointB;
    OptionalTransform result;
    EvaluateNamedPoint(&result, owner, point);
    // A point the pose lacks leaves the output invalid: no request goes out for it.
    if (result.valid == 0) {
        output[i].valid = 0;
        return;
    }
    const Transform placed{contactTarget[i].position, contactTarget[i].rotation};
    // The contact's third axis points into the surface, so a negative offset holds the limb off
    // it: -0.1 with normal (-1, 0, 0) places it 0.1 out along the normal.
    output[i].transform.position =
        contactTarget[i].position + Transform::Rotate(&placed, result.transform.position);
    output[i].transform.rotation = QuatMultiply(contactTarget[i].rotation, result.transform.rotation);
    output[i].valid = 1;
    // A NaN, an infinity or a rotation that is not of unit length ends the solve here, before it
    // can reach the limb chain.
    if (!IsFinite(output[i].transform.position) ||
        !Quat::IsNormalized(output[i].transform.rotation, Transform::kRotationTolerance)) {
        output[i].valid = 0;
        return;
    }
    // Swapped, each slot gets a single turn, slot 0 about axis A and slot 1 about axis B.
    // Unswapped, slot 1 gets both turns and slot 0 keeps the default value.
    Quat corrective{};
    if (swapped) {
        corrective = QuatAboutAxis(slotZero ? kCorrectiveAxisA : kCorrectiveAxisB, kCorrectiveAngle);
    } else if (!slotZero) {
        corrective = QuatMultiply(QuatAboutAxis(kCorrectiveAxisA, kCorrectiveAngle),
                                  QuatAboutAxis(kCorrectiveAxisB, kCorrectiveAngle));
    }
    // The corrective turn goes only into the joint rotation below; the stored output keeps the
    // rotation without it.
    const Quat m = QuatMultiply(output[i].transform.rotation, corrective);
    LimbTargetRequest request;
    LimbTargetRequest::Init(&request);
    request.chainSlot = &slots[i];
    request.position = output[i].transform.position;
    // Scale caps the blend: a weight of 0.5 with a scale of 0.8 gives 0.4, used for both the
    // position request and the joint's turn.
    request.weight = weight[i] * scale;
    LimbChainSlot::Refresh(&slots[i]);
    SubmitLimbTarget(request);
    LimbChainSlot::Refresh(&slots[i]);
    // The request carries only a position, so the rotation is applied separately. This is the turn
    // that takes the joint's rotation to m, and it is read after the submission and refresh, so
    // those calls must stay ahead of it.
    const Quat relative = QuatMultiply(m, QuatConjugate(joint->rotation));
    // Starting from the default rotation, a weight of 0.4 applies 40 percent of the turn.
    const Quat applied = Quat::Slerp(Quat{}, relative, request.weight);
    LimbChainSlot::SetJointRotation(&slots[i], nullptr, slots[i].endJoint, applied, true);
    LimbChainSlot::Refresh(&slots[i]);
    // Written as a negated test so that a NaN weight also marks the output invalid; the request
    // itself has already gone out by then.
    if (!(request.weight > 0.0f)) output[i].valid = 0;
}
