#pragma once

// A request to the owner's animation from a behaviour's animation player: the clip it plays
// and the player it came from, so the answer can find its way back.

#include <cstdint>

struct AnimationRequest {
    uint32_t playerId = 0;
    uint64_t clip = 0;

    static void Init(AnimationRequest* request, uint32_t playerId, uint64_t clip) {
        request->playerId = playerId;
        request->clip = clip;
    }
};
