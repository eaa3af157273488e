#pragma once

// Plays one named action on its owner's animation component. Signalling a graph state starts
// it; the action plays while the owner's graph stays blocked in it, and the state word reads 1
// while it plays and 3 once it has played out (0 when it never started or was aborted). Its
// owner updates it once a frame.

#include <cstdint>

struct AnimationComponent;

struct AnimActionPlayer {
    static constexpr uint32_t kPlaying = 1;
    static constexpr uint32_t kEnded = 3;

    AnimationComponent* animation = nullptr;
    uint64_t action = 0;
    uint32_t state = 0;
    uint32_t updates = 0;

    static void Signal(AnimActionPlayer* player, AnimationComponent* animation, uint64_t state, int32_t a,
                       int32_t b, float blend, uint64_t id);
    static void Update(AnimActionPlayer* player);
    static void Abort(AnimActionPlayer* player);
    static bool IsPlaying(const AnimActionPlayer* player) { return player->state == kPlaying; }
};
