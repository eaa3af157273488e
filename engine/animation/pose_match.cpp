/*
 * Samples both tracks at evenly spaced phases and scores each phase by the summed distance to the
 * two positions. The lowest score within tolerance is returned, and other local minima become
 * candidates.
 */
#include "engine/animation/pose_match.h"

#include <cmath>

#include "engine/animation/anim_clip.h"

namespace PoseMatch {

float Query(const AnimClip* clip, uint64_t trackA, uint64_t trackB, const Vec4& footA, const Vec4& footB,
            float tolerance, Candidates* out) {
    // Cleared before the early returns, so a failed query leaves no old candidates.
    out->count = 0;
    const AnimTrack* a = clip != nullptr ? AnimClip::FindTrack(clip, trackA) : nullptr;
    const AnimTrack* b = clip != nullptr ? AnimClip::FindTrack(clip, trackB) : nullptr;
    if (a == nullptr || b == nullptr) return -1.0f;
    float errors[kSamples];
    for (int32_t i = 0; i < kSamples; ++i) {
        const float t = static_cast<float>(i) / kSamples;
        Vec4 pa;
        Vec4 pb;
        AnimTrack::Sample(a, t, 1.0f, &pa);
        AnimTrack::Sample(b, t, 1.0f, &pb);
        errors[i] = Distance3(pa, footA) + Distance3(pb, footB);
    }
    int32_t best = -1;
    // The strict comparison keeps the earliest phase on a tie.
    for (int32_t i = 0; i < kSamples; ++i)
        if (errors[i] <= tolerance && (best < 0 || errors[i] < errors[best])) best = i;
    if (best < 0) return -1.0f;
    for (int32_t i = 0; i < kSamples && out->count < kMaxCandidates; ++i) {
        // Neighbours wrap round the cycle: sample 0 is compared with 31 and 1, sample 31 with 30
        // and 0.
        const float before = errors[(i + kSamples - 1) % kSamples];
        const float after = errors[(i + 1) % kSamples];
        if (i != best && errors[i] <= tolerance && errors[i] <= before && errors[i] <= after)
            out->phases[out->count++] = static_cast<float>(i) / kSamples;
    }
    // Sample 8 of 32 gives phase 0.25.
    return static_cast<float>(best) / kSamples;
}

}  // namespace PoseMatch
