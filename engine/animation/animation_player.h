#pragma once

// A small animation player a behaviour embeds: it plays one named clip at a time, placed by a
// request-parameter record, from a play offset and phase, and counts the clip's time as the
// owner updates it. Each player has an id of its own, which its animation requests carry.

#include <cstdint>

#include "engine/world/transform.h"

struct TargetParams;

struct AnimationPlayer {
    uint32_t id = 0;    // given by Init, never 0
    uint64_t clip = 0;  // 0 while nothing plays
    float time = 0.0f;  // seconds into the clip
    float offset = 0.0f;
    float phase = 0.0f;
    float length = 0.0f;  // seconds the clip plays before it stops; 0 plays on
    Transform at{};       // where the clip plays
    uint32_t plays = 0;

    static void Init(AnimationPlayer* player);
    // Plays the clip at the params' target; a positive second time is how long it plays.
    static void Play(AnimationPlayer* player, uint64_t clip, const TargetParams& params, float offset,
                     float phase);
    // Advances the playing clip by the step (seconds); `component` is the owner's animation
    // component the clip drives, which may be null.
    static void Update(AnimationPlayer* player, const void* component, float step);
    static void Stop(AnimationPlayer* player);
    static float ClipTime(const AnimationPlayer* player) { return player->time; }
    static bool IsPlaying(const AnimationPlayer* player) { return player->clip != 0; }
};
