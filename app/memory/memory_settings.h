#pragma once

// The memory settings the developer menu binds and the heap start-up reads: two 32-bit
// values, then settings 0 to 17 as bytes. All are 0 at program start.

#include <cstdint>

struct MemorySettings {
    int32_t values[2];
    uint8_t settings[18];
};

// Setting 13: every heap runs its check at start-up and at each frame end.
constexpr int32_t kHeapCheckSetting = 13;

MemorySettings* GetMemorySettings();
