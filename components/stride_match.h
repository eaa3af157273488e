#pragma once

// The movement component's stride-matching block: the reference locomotion clip whose
// stride sets the playback rate, the clip whose foot tracks give the foot targets, and the
// phases and rate worked out from them. Phases are fractions of a clip cycle in [0, 1).

#include <cstdint>

#include "engine/animation/anim_clip.h"
#include "engine/world/transform.h"

struct AnimClip;

// A clip named by up to three names, resolved to a handle through the owner's animation.
struct StrideClipRef {
    uint64_t name = 0;
    uint64_t secondName = 0;
    int32_t count = 0;
    uint64_t thirdName = 0;
    ClipHandle handle;
};

struct StrideMatchBlock {
    static constexpr uint64_t kReferenceClip = 0x3535a53a760ba309;

    StrideClipRef clipRefA{kReferenceClip, kReferenceClip, 0, kReferenceClip, {}};
    StrideClipRef clipRefB;
    const AnimClip* cachedA = nullptr;
    const AnimClip* cachedB = nullptr;
    uint8_t rateValid = 0;
    float bestPhase = -1.0f;
    float predictedPhase = -1.0f;
    float previousPhase = -1.0f;
    float stridesLeft = 0.0f;
    float footBlend = 0.0f;
    float playRate = 1.0f;
    float strideLength = 0.0f;
    float clipBDistance = -1.0f;
    // Clip B's first track position and velocity, then its second track's.
    Vec4 footTargets[4] = {};
};
