// The movement component's stride matching: the locomotion clip's playback rate is set so
// that the owner arrives at the path's end on the step phase chosen for it, and the step test
// the move state asks before it ends a move.

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/core/character_base.h"
#include "components/character_component0.h"
#include "components/character_reads.h"
#include "engine/animation/animation.h"
#include "engine/animation/pose_match.h"
#include "engine/core/time.h"
#include "engine/world/entity_state.h"

// Works out each update where in the reference clip's cycle the path will end, picks the cycle
// phase whose foot pose best fits the stride clip's, and eases the playback rate towards meeting
// it. UpdateStrideMatch drives this, keeping its clips, phases and rate in the component's stride
// block between calls, so the rate it smooths is its own last result. The phase helpers treat a
// cycle as a circle and use a negative phase for none. CountBlockingSteps stands apart from that
// state: it reads the animation graph and counts the walk-in-place nodes that move or turn too
// fast.
float Movement::gMaxStepTurn = 180.0f;

using namespace Movement;

namespace {

const AnimClip* ResolveRef(const CharacterComponent0* c, StrideClipRef* ref, uint64_t name) {
    // A changed name rebuilds the whole reference, so no handle of the previous clip survives. The
    // lookup below runs on every call, and a failed one returns null without touching the stored
    // handle.
    if (ref->name != name) *ref = StrideClipRef{name, name, 0, name, {}};
    ClipHandle handle;
    if (AnimationComponent::FindClip(Entity::GetAnimationComponent(c->entity), &handle, ref->name) == nullptr)
        return nullptr;
    ref->handle = handle;
    return ResourceHandle::Resolve(&ref->handle);
}

float Sign(float value) {
    return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f;
}

}  // namespace

bool CharacterComponent0::SampleTrack(const AnimClip* clip, uint64_t key, float t, Vec4* position,
                                      Vec4* velocity) {
    const AnimTrack* track = clip != nullptr ? AnimClip::FindTrack(clip, key) : nullptr;
    if (track == nullptr) return false;
    // The window is cut at the clip's ends, not wrapped, so near an end the velocity comes from a
    // shorter, one-sided span.
    const float start = std::clamp(t - kStepHalfWindow * kHalfUnit, 0.0f, kUnit);
    const float end = std::clamp(t + kStepHalfWindow * kHalfUnit, 0.0f, kUnit);
    AnimTrack::Sample(track, std::clamp(t, 0.0f, kUnit), 1.0f, position);
    const float span = clip->duration * (end - start);
    // The position is already written when this fails, so callers must use neither output on
    // false.
    if (span <= kMinDistance) return false;
    Vec4 a;
    Vec4 b;
    AnimTrack::Sample(track, start, 1.0f, &a);
    AnimTrack::Sample(track, end, 1.0f, &b);
    *velocity = (b - a) * (kUnit / span);
    return true;
}

float CharacterComponent0::PhaseAdd(float a, float b) {
    // Wrapping by the floor is the same as adding cycles while negative, and ends for any value.
    const float c = a + b;
    // An infinity or NaN has no place in a cycle, and its floor would give NaN.
    if (!std::isfinite(c)) return 0.0f;
    return c - std::floor(c);
}

// Signed shortest way round the cycle from a to b: 0.9 to 0.1 is first -0.8, then (1 - 0.8) * -1 *
// -1 = 0.2 forward.
float CharacterComponent0::PhaseDiff(float a, float b) {
    float d = b - a;
    if (std::fabs(d) > kHalfUnit) d = (kUnit - std::fabs(d)) * kLowUnit * Sign(d);
    return d;
}

// Cost of moving from phase a to phase b. From 0.5, a phase of 0.7 costs 0.2, and so does 0.4, its
// 0.1 behind being doubled. A negative phase gets the far distance, so it loses to real ones.
float CharacterComponent0::PhaseDistance(float a, float b) {
    if (a < 0.0f || b < 0.0f) return kFarDistance;
    const float d = PhaseDiff(a, b);
    // Phases behind count double: reaching them takes a slower step.
    return d < 0.0f ? std::fabs(2.0f * d) : std::fabs(d);
}

float CharacterComponent0::ClipPhase(const CharacterComponent0* c, const AnimClip* clip) {
    const Character* owner = c->Owner();
    const CharacterFootRecord* feet =
        owner != nullptr && clip != nullptr ? FootRecordOf(owner, clip->key) : nullptr;
    if (feet == nullptr) return kLowUnit;
    const AnimationState* node =
        AnimationComponent::GetGraphBCurrentState(Entity::GetAnimationComponent(c->entity));
    // A node already playing this clip gives the time directly; one that is blending out is passed
    // over and the phase is estimated from the feet instead.
    if (node != nullptr && node->clip.key == clip->key && node->blendingOut == 0) return node->GetTime();
    const Transform& root = EntityOf(owner)->transform;
    // The foot positions are brought into the owner's own space, so the pose query does not depend
    // on where the owner stands or faces.
    const Vec4 footA = Transform::InverseRotate(&root, feet->positions[0] - root.position);
    const Vec4 footB = Transform::InverseRotate(&root, feet->positions[1] - root.position);
    PoseMatch::Candidates candidates;
    return PoseMatch::Query(clip, kFootTrackA, kFootTrackB, footA, footB, kPoseTolerance, &candidates);
}

bool CharacterComponent0::StrideEligible(const CharacterComponent0* c) {
    if (c->endMode != 1 || c->strideClip == 0 || c->remainingDistance < 0.0f) return false;
    const Vec4 v = c->OwnerVelocity();
    if (std::sqrt(Dot3(v, v)) < kHalfUnit || !PathFollowState::IsReady(&c->path)) return false;
    return PathOps::GetLength(&c->path.path) >= kStrideMinPath;
}

void CharacterComponent0::UpdateStrideMatch(CharacterComponent0* c) {
    StrideMatchBlock& s = c->stride;
    // Cleared first and set only on the last line, so every early return leaves the rate marked
    // invalid.
    s.rateValid = 0;
    s.footBlend = 0.0f;
    if (!StrideEligible(c)) {
        s.playRate = kUnit;
        return;
    }
    const AnimClip* a = ResolveRef(c, &s.clipRefA, StrideMatchBlock::kReferenceClip);
    const AnimClip* b = ResolveRef(c, &s.clipRefB, c->strideClip);
    if (a == nullptr || b == nullptr) return;
    const float d = a->duration;
    const Vec4 v = c->OwnerVelocity();
    if (d < kMinDistance || std::sqrt(Dot3(v, v)) < kHalfUnit) return;
    // The stride length is measured once per resolved clip, as the straight line between the
    // root's first and last positions.
    if (a != s.cachedA) {
        const AnimTrack* root = AnimClip::FindTrack(a, kRootTrack);
        if (root == nullptr) return;
        Vec4 from;
        Vec4 to;
        AnimTrack::Sample(root, 0.0f, 1.0f, &from);
        AnimTrack::Sample(root, kUnit, 1.0f, &to);
        s.strideLength = Distance3(from, to);
        s.cachedA = a;
    }
    // A clip whose root does not travel has no stride to match.
    if (s.strideLength < kMinDistance) return;
    const float h = c->remainingDistance;
    const float l = s.strideLength;
    float m = ClipPhase(c, a) + h / l / d;
    m -= std::floor(m);
    s.predictedPhase = m;
    s.stridesLeft = h / l;
    bool changed = false;
    if (b != s.cachedB) {
        const float w = c->strideClipWeight;
        Vec4 position;
        Vec4 velocity;
        // Slots 0 and 1 take the two positions, 2 and 3 the velocities. A failed sample zeroes
        // both of its slots, so nothing remains from the previous clip.
        const bool first = SampleTrack(b, kFootTrackA, w, &position, &velocity);
        s.footTargets[0] = first ? position : Vec4{};
        s.footTargets[2] = first ? velocity : Vec4{};
        const bool second = SampleTrack(b, kFootTrackB, w, &position, &velocity);
        s.footTargets[1] = second ? position : Vec4{};
        s.footTargets[3] = second ? velocity : Vec4{};
        s.cachedB = b;
        const AnimTrack* offset = AnimClip::FindTrack(b, kRootTrack);
        Vec4 moved;
        if (offset != nullptr) AnimTrack::Sample(offset, w, 1.0f, &moved);
        s.clipBDistance = std::sqrt(Dot3(moved, moved));
        changed = true;
    }
    const float drift = s.previousPhase >= 0.0f ? PhaseDiff(m, s.previousPhase) : 0.0f;
    // The chosen phase is kept until the targets change or the prediction drifts too far, measured
    // in clip time; searching every frame could make the goal hop between similar poses.
    if (changed || s.bestPhase < 0.0f || std::fabs(drift) * d > kPhaseDriftTime) {
        PoseMatch::Candidates candidates;
        float best = PoseMatch::Query(a, kFootTrackA, kFootTrackB, s.footTargets[0], s.footTargets[1],
                                      kPoseTolerance, &candidates);
        if (best < 0.0f) {
            s.playRate = kUnit;
            return;
        }
        // Among the poses that match, the one cheapest to reach from the predicted phase wins,
        // even over the query's own best.
        float n = PhaseDistance(m, best);
        for (int32_t i = 0; i < candidates.count; ++i) {
            const float q = candidates.phases[i];
            if (const float d = PhaseDistance(m, q); d < n) {
                best = q;
                n = d;
            }
        }
        s.bestPhase = best;
        // Stored only when a search runs, so slow drift adds up against the last search and not
        // against the last frame.
        s.previousPhase = m;
    }
    float rate = kUnit;
    if (c->remainingDistance > kSmallSpan) {
        float e = s.bestPhase - s.predictedPhase;
        const float sign = Sign(e);
        if (std::fabs(e) > kHalfUnit) e = (kUnit - std::fabs(e)) * kLowUnit * sign;
        const float low = c->activeMode.mode == 1 || c->activeMode.mode == 2 ? kRateMinRun : kRateMin;
        // With no phase error the quotient is 1. For d = 1 and h / l = 2, an error of 0.2 gives 2
        // / 2.2 = 0.91, squared 0.83; an error of -0.2 gives 1.11, squared 1.23.
        const float root = h / (d * e + h / l) / l;
        const float target = std::clamp(root * root, low, kRateMax);
        // The cap at one keeps a long frame from overshooting: the rate then lands on the target.
        const float k = std::clamp(GetFrameDeltaTime() * kRateResponse, 0.0f, kUnit);
        rate = (target - s.playRate) * k + s.playRate;
    }
    s.playRate = rate;
    s.rateValid = 1;
}

bool CharacterComponent0::StepWithinLimits(const AnimState* node, const AnimClip* clip, float rate,
                                           float limit) {
    // A negative limit fails every step, even one without a node or clip; after this test, missing
    // data passes.
    if (limit < 0.0f) return false;
    if (node == nullptr || clip == nullptr) return true;
    const float t = node->normalisedTime;
    const float start = std::clamp(t - kStepHalfWindow, 0.0f, kUnit);
    const float end = std::clamp(t + kStepHalfWindow, 0.0f, kUnit);
    const float span = clip->duration * (end - start);
    if (span < kMinDistance) return true;
    const AnimTrack* root = AnimClip::FindTrack(clip, kRootTrack);
    if (root == nullptr) return true;
    Vec4 a;
    Vec4 b;
    Quat qa;
    Quat qb;
    AnimTrack::Sample(root, start, 1.0f, &a, &qa);
    AnimTrack::Sample(root, end, 1.0f, &b, &qb);
    // Root travel over the window per second of clip time, scaled by the playback rate.
    const float speed = Distance3(a, b) / span * rate;
    if (speed > limit) return false;
    const Transform ta{{}, qa};
    const Transform tb{{}, qb};
    const Vec4 fa = Transform::Rotate(&ta, kForward);
    const Vec4 fb = Transform::Rotate(&tb, kForward);
    // Rounding can push the dot product just past one, where acos gives NaN and the comparison
    // below would fail. The angle has no sign, so left and right turns count alike.
    const float turn = std::acos(std::clamp(Dot3(fa, fb), kLowUnit, kUnit)) * kAngleScale / span * rate;
    return turn <= gMaxStepTurn;
}

int32_t CharacterComponent0::CountBlockingSteps(const CharacterComponent0* c, float speedLimit) {
    AnimationComponent* animation = Entity::GetAnimationComponent(c->entity);
    const AnimGraph* graph = AnimationComponent::GetGraphB(animation);
    if (graph == nullptr) return 0;
    // A rate of zero or less is read as normal speed, so a stopped clip is still judged by its own
    // motion.
    const float rate = animation->playback.rate > 0.0f ? animation->playback.rate : kUnit;
    int32_t count = 0;
    const auto visit = [&](const AnimState* node) {
        if (node == nullptr || node->nameHash != kWalkInPlaceState) return;
        ClipHandle handle{node->clipKey};
        if (!StepWithinLimits(node, ResourceHandle::Resolve(&handle), rate, speedLimit)) ++count;
    };
    visit(graph->activeState);
    for (int32_t i = 0; i < graph->layerCount && i < AnimGraph::kMaxLayers; ++i) {
        const AnimGraphLayer* layer = graph->layers[i];
        // The active state was visited above and is skipped here, so it is not counted twice. The
        // fixed limits keep both loops inside their arrays whatever the counts say.
        for (int32_t j = 0; layer != nullptr && j < layer->count && j < AnimGraphLayer::kMaxStates; ++j)
            if (layer->states[j] != graph->activeState) visit(layer->states[j]);
    }
    return count;
}
