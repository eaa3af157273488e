#pragma once

// What a character perceives of the stimulus ring in one frame: one entry per stimulus of the
// probe pass's snapshot, each with its two visibility probes and its visibility class. The
// entries live in frame memory from the probe pass to the consume pass of the same frame.

#include <cstdint>

#include "engine/world/entity.h"

struct StimulusProbe {
    static constexpr int32_t kPending = -1;  // probes submitted, not yet read
    static constexpr int32_t kClear = 0;     // neither probe blocked, or not probed
    static constexpr int32_t kPartlyHidden = 1;
    static constexpr int32_t kHidden = 2;
    static constexpr int32_t kIgnore = 3;

    uint32_t probeIds[2];  // low 16 bits used
    int32_t visibilityClass;
};

struct PerceptionState {
    EntityHandle owner;
    uint8_t skipProbes = 1;  // while set, every stimulus is in the clear and nothing is probed
    uint8_t disabled = 0;    // while set, both passes do nothing
    StimulusProbe* entries = nullptr;
    uint32_t entryCount = 0;

    static bool Init(PerceptionState* state, const EntityHandle& owner);
    static void Reset(PerceptionState* state);
    static void SetDisabled(PerceptionState* state, uint8_t value) { state->disabled = value; }
};
