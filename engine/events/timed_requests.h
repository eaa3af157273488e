#pragma once

// What the game hands the engine to be signalled later or now: timed requests go to the
// engine's timed-request queue, direct signals name an entity by its script id. The stand-in
// keeps what was posted, in order, so a caller can read it.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

struct TimedRequest {
    EntityHandle entity;
    uint32_t kindValue;
    GameTime stamp;
    uint64_t words[2];
    uint8_t payload[16];
    float delaySeconds;
};

struct EntitySignal {
    uint64_t scriptId;
    uint8_t payload[16];
};

namespace TimedRequestQueue {
void Post(const TimedRequest& request);
int32_t Count();
// The index-th request posted, oldest first; index below Count.
TimedRequest At(int32_t index);
void ResetForTests();
}  // namespace TimedRequestQueue

namespace EntitySignals {
void Post(uint64_t scriptId, const uint8_t payload[16]);
int32_t Count();
EntitySignal At(int32_t index);
void ResetForTests();
}  // namespace EntitySignals
