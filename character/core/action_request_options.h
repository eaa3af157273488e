#pragma once

// The options every move, follow, slot and turn order hands to the character's request
// setters, which copy them into the control record's move settings; and the tolerance the orders share.

#include <cstdint>

#include "engine/core/game_time.h"

// The tolerance orders pass to the point test and store with their options (metres).
constexpr float DefaultTolerance = 0.5f;

// The global animation-alignment switch: with it on, orders to characters whose spawn part
// asks for it align themselves to their goal.
extern uint8_t g_animationAlignment;

// The duration a request of no duration stores: never, copied once at start-up.
extern const GameTime g_sharedDefaultDuration;
// The duration the external override's mode switch hands the timed mode.
extern float g_sharedModeDuration;

struct ActionRequestOptions {
    uint8_t blockA[16];
    uint64_t keyA;     // a script key
    uint64_t clipKey;  // the clip of an animated move, else 0
    uint64_t keyB;     // a second script key
    uint8_t blockB[16];
    int32_t zero;
    int32_t speedClass;
    int32_t modeClass;
    int32_t flag;   // 0 or 1
    int32_t index;  // -1 from scripts
    float playRate;
    float arrivalDistance;
    float tolerance;
    uint64_t word;
    uint8_t flagBytes[4];  // the second: an animated move aligns itself

    // Zero-filled, as the natives build it on their stack.
    static ActionRequestOptions Zeroed() { return ActionRequestOptions{}; }
};
