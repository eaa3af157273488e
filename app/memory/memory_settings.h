#pragma once

// The memory settings the developer menu binds and the heap start-up reads: two 32-bit
// values, then settings 0 to 17 as bytes. All are 0 at program start.

#include <cstdint>

struct MemorySettings {
    static constexpr int32_t kSettingCount = 18;

    // Setting 9, which a developer-menu mode saves, turns off while it is on and restores.
    static uint8_t GetSetting9();
    static void SetSetting9(uint8_t value);

    int32_t values[2];
    uint8_t settings[kSettingCount];
};

// Setting 13: every heap runs its check at start-up and at each frame end.
constexpr int32_t kHeapCheckSetting = 13;

MemorySettings* GetMemorySettings();
