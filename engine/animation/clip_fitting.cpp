/*
 * Samples clip tracks and relates them to world transforms in both directions: from a given start
 * to where the clip carries it, and from a wanted pose back to the start that reaches it.
 * Mirroring is applied to the local sample, before it is combined with a world transform. The
 * distance search and the end-point queries go through SampleRootMotion, and a failed sample makes
 * them fail in turn.
 */
#include <algorithm>
#include <cmath>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/pose_query.h"

namespace {

constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;

// Equals the inverse only for a unit quaternion, which FitToPoint relies on.
Quat Conjugate(const Quat& q) {
    return Quat{-q.x, -q.y, -q.z, q.w};
}

// The local sample mirrored across the clip's side (x) axis.
void Mirror(Transform* local) {
    // Reflecting across x keeps a turn about x and reverses turns about y and z, so a 30 degree
    // turn about y becomes -30.
    local->position.x = -local->position.x;
    local->rotation.y = -local->rotation.y;
    local->rotation.z = -local->rotation.z;
}

bool SampleLocal(uint32_t rigId, const AnimClip* clip, uint64_t track, float time, bool mirror,
                 Transform* out) {
    if (!AnimClip::SampleTrack(rigId, clip, track, time, out)) return false;
    if (mirror) Mirror(out);
    return true;
}

}  // namespace

uint8_t PoseQueryDefaults::g_setting = 0;

// Copies g_setting at construction, so a later change to it does not reach queries already built.
PoseQuery::PoseQuery()
    : source(nullptr),
      words{0, 0},
      enabled(1),
      setting(PoseQueryDefaults::g_setting),
      sampleCount(256),
      first(0),
      last(300),
      vectorA(PoseQueryDefaults::kA),
      moreWords{0, 0},
      vectors{PoseQueryDefaults::kB, PoseQueryDefaults::kC, PoseQueryDefaults::kA, PoseQueryDefaults::kD,
              PoseQueryDefaults::kB},
      tracks{} {}

bool AnimClip::SampleTrack(uint32_t rigId, const AnimClip* clip, uint64_t track, float time, Transform* out) {
    return SampleJoint(rigId, clip, track, time, out, false, 0, 0);
}

bool AnimClip::SampleRootMotion(uint32_t rigId, const AnimClip* clip, float t, const Transform& start,
                                uint64_t track, Transform* out, bool mirror) {
    Transform local;
    if (!SampleLocal(rigId, clip, track, t, mirror, &local)) return false;
    Transform::Multiply(out, &local, &start);
    return true;
}

bool AnimClip::FitToPoint(uint32_t rigId, const AnimClip* clip, const Transform& reference, Transform* out,
                          float time, bool mirror) {
    Transform local;
    if (!SampleLocal(rigId, clip, kRootTrack, time, mirror, &local)) return false;
    // reference = local placed in the start: start.rotation = reference.rotation * local^-1.
    Transform inverse{Vec4{}, Conjugate(local.rotation)};
    Transform start;
    start.rotation = reference.rotation;
    // The inverse carries a zero position because only the rotation is wanted here; the position
    // this leaves in start is overwritten below.
    Transform::Multiply(&start, &inverse, &start);
    // Needs the finished start rotation: it turns the clip's local offset into the world, and
    // taking that off the reference gives the start from which the clip lands on it.
    start.position = reference.position - Transform::Rotate(&start, local.position);
    start.position.w = reference.position.w;
    *out = start;
    return true;
}

// Scans 65 evenly spaced times, both ends included: over 0 to 1, step 16 tests 0.25. The answer is
// therefore no finer than that spacing. A failed sample returns -1 and leaves the residue
// unwritten.
float AnimClip::FindTimeAtDistance(uint32_t rigId, const AnimClip* clip, float distance,
                                   const DistanceSearch& search) {
    constexpr int32_t kSteps = 64;
    Transform origin;
    Transform::InitIdentity(&origin);
    float bestTime = search.end;
    float bestMiss = -1.0f;
    for (int32_t i = 0; i <= kSteps; ++i) {
        const float t = search.low + (search.high - search.low) * static_cast<float>(i) / kSteps;
        Transform at;
        if (!SampleRootMotion(rigId, clip, t, origin, search.track, &at, false)) return -1.0f;
        const float miss = std::fabs(HorizontalDistance(at.position, origin.position) - distance);
        // A negative bestMiss means nothing was measured yet. The strict comparison keeps the
        // first tested of equally good times.
        if (bestMiss < 0.0f || miss < bestMiss) {
            bestMiss = miss;
            bestTime = t;
        }
    }
    if (search.residue != nullptr) *search.residue = bestMiss;
    return bestTime;
}

float AnimClip::FindBestPoseTime(const AnimClip* clip, const PoseQuery* /*query*/) {
    // A negative stored time gives 0, just as a null clip does.
    if (clip == nullptr || clip->bestPoseTime < 0.0f) return 0.0f;
    return clip->bestPoseTime;
}

bool AnimClip::FindAlignment(const AnimationComponent* component, uint64_t clip, const Transform& from,
                             Vec4* out) {
    // Normalised time 1 is the clip's end, so this yields where an unmirrored clip started at from
    // finishes.
    return SampleEndPoint(component, clip, 1.0f, from, false, out);
}

bool AnimClip::SampleEndPoint(const AnimationComponent* component, uint64_t clip, float t,
                              const Transform& from, bool mirror, Vec4* out) {
    const AnimClip* resolved = AnimationComponent::GetResource(component, clip);
    Transform end;
    if (resolved == nullptr || !SampleRootMotion(0, resolved, t, from, kRootTrack, &end, mirror))
        return false;
    *out = end.position;
    return true;
}
