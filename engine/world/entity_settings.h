#pragma once

// An entity's engine settings (its flag word, motion mode and two motion channels, and its
// steering values) and the engine's validation registry they are submitted to before use.

#include <atomic>
#include <cstdint>

struct EntitySettings {
    struct Channel {
        uint8_t enabled = 0;
        int32_t value = 0;
    };
    static constexpr int32_t kChannelCount = 2;
    static constexpr int32_t kMaxMode = 3;
    static constexpr int32_t kMaxChannelValue = 15;
    uint32_t flagWord = 0;
    int32_t mode = 0;
    Channel channels[kChannelCount];
    float steering[4] = {};
    uint8_t validated = 0;
};

namespace SettingsValidation {

// The registry holds at most this many validated settings at once.
constexpr int32_t kCapacity = 512;
// Validates and files the settings: refused (false) when the mode or a channel's value is out
// of range, or when the registry is full. Submitting filed settings again re-validates them.
bool Submit(EntitySettings* settings);
// Takes the settings out of the registry; nothing for settings it does not hold.
void Withdraw(EntitySettings* settings);
int32_t FiledCount();
uint64_t RefusedCount();
void Reset();

}  // namespace SettingsValidation
