#pragma once

// A small animation player a behaviour embeds: it plays one named clip at a time, from a play
// offset and phase, and counts the clip's time as the owner updates it.

#include <cstdint>

struct AnimationPlayer {
    uint64_t clip = 0;  // 0 while nothing plays
    float time = 0.0f;  // seconds into the clip
    float offset = 0.0f;
    float phase = 0.0f;
    uint32_t plays = 0;

    static void Init(AnimationPlayer* player);
    static void Play(AnimationPlayer* player, uint64_t clip, float offset, float phase);
    // Advances the playing clip by the step (seconds); `component` is the owner's animation
    // component the clip drives, which may be null.
    static void Update(AnimationPlayer* player, const void* component, float step);
    static void Stop(AnimationPlayer* player);
    static float ClipTime(const AnimationPlayer* player) { return player->time; }
    static bool IsPlaying(const AnimationPlayer* player) { return player->clip != 0; }
};
