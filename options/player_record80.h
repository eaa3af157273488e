#pragma once

// The process-wide per-player table of 80-byte records.

#include <cstdint>

#include "engine/sync/sync.h"

struct PlayerRecord80 {
    static constexpr int32_t kPlayerCount = 4;

    RwLock lock;
    int32_t index;
    int32_t stateA;
    int32_t stateB;
    int32_t stateC;
    uint8_t value[16];

    // The default value Reset copies into a record.
    static const uint8_t kDefaultValue[16];

    // The index-th record; the caller keeps the index below kPlayerCount.
    static PlayerRecord80* ByIndex(int32_t index);
    // Stores the index, clears the three state fields and copies the default value in, with
    // the record's lock held exclusively.
    static void Reset(PlayerRecord80* record, int32_t index);
    // The record's per-frame step under its lock; nothing while StepsPaused is set.
    static void Step(PlayerRecord80* record);

    // Set: the per-player records are left as they are each frame.
    static uint8_t StepsPaused;
};
