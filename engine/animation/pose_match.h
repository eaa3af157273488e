#pragma once

// Where in its cycle a clip's two foot tracks come closest to two given foot positions: the
// best phase, and a few other phases that come within the tolerance.

#include <cstdint>

#include "engine/world/transform.h"

struct AnimClip;

namespace PoseMatch {

constexpr int32_t kMaxCandidates = 4;
constexpr int32_t kSamples = 32;  // phases tried across one cycle

struct Candidates {
    float phases[kMaxCandidates] = {};
    int32_t count = 0;
};

// The phase (in [0, 1)) whose foot samples lie nearest the two positions, or -1 when the clip
// lacks either track or no phase comes within `tolerance` (the summed distance of both feet).
// The other phases that are nearest of their neighbours and within the tolerance go to out.
float Query(const AnimClip* clip, uint64_t trackA, uint64_t trackB, const Vec4& footA, const Vec4& footB,
            float tolerance, Candidates* out);

}  // namespace PoseMatch
