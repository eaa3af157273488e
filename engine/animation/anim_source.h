#pragma once

// The source an animation parameter plays from: its clip, where in it the playback stands
// (normalised, 1 at the end) and its rate. A parameter holds its source as its object.

#include <cstdint>

struct AnimParameter;

struct AnimSource {
    uint64_t clip = 0;
    float normalisedTime = 0.0f;
    float rate = 1.0f;
    uint32_t timeSets = 0;
    uint8_t mirrored = 0;  // the clip plays mirrored (its sides swapped)

    static void SetTime(AnimSource* source, float time) {
        source->normalisedTime = time;
        ++source->timeSets;
    }
};

// The parameter's current source, or null (none for a null parameter).
AnimSource* GetAnimSource(const AnimParameter* parameter);

// How a clip starts on a parameter: its rate, the player's second value and the start time.
struct AnimPlaySettings {
    float rate = 1.0f;
    float second = 0.0f;
    float time = 0.0f;

    static void Init(AnimPlaySettings* settings, float rate, float second, float time) {
        *settings = AnimPlaySettings{rate, second, time};
    }
};

// Starts the clip on the parameter: its source (when it has one) takes the clip, time and rate.
// Counted, so a caller can see what was started.
void PlayAnimParameter(AnimParameter* parameter, uint64_t clip, const AnimPlaySettings& settings);
uint32_t AnimParameterPlayCount();
uint64_t LastPlayedClip();
