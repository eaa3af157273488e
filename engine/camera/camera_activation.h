#pragma once

// What a camera is activated with and what its activation answers: the start parameters of
// the engine camera layer (a camera class may extend them with a tail of its own) and the
// activation result, whose first word is the transition time (0 is a cut).

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct CameraActivation {
    // The second word every standard result carries in its upper half.
    static constexpr int32_t kStandardSecondWord = -300;

    int64_t transitionTime;  // 32.32 seconds
    int64_t secondTime;
    uint8_t lens[32];
    float unsetValues[2];  // -1.0 until set
    uint32_t count;
    uint8_t flags[4];

    // The result with `wholeSeconds` in the upper half of the first word, -300 in that of the
    // second, no lens values, both floats unset, the count 1 and no flags.
    static void InitStandard(CameraActivation* result, int32_t wholeSeconds);
    // The transition time as seconds.
    static double TransitionSeconds(const CameraActivation* result);
};

// The start parameters of the engine camera layer, with their defaults.
struct CameraStartParams {
    static constexpr uint64_t kDefaultProfileKey = 0x850464c8d1a4e4d9;
    // A field of view equal to this means: the camera's own default.
    static constexpr float kUnsetFieldOfView = -1.0f;

    uint64_t profileKey = kDefaultProfileKey;
    uint64_t wordA = 0;
    uint32_t wordB = 0;
    uint64_t wordsC[2] = {};
    float fieldOfView = kUnsetFieldOfView;
    uint32_t wordD = 0;
    uint8_t bytes[2] = {0, 1};
    uint64_t wordE = 0;
    uint32_t wordF = 0;
    Transform startView{};
    EntityHandle target{};
    uint8_t startViewValid = 0;  // whether `startView` says where the view starts
};
