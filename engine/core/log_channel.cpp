/*
 * Keeps a switch and a toggle count per channel in atomics, without a lock. A channel out of range
 * reads as off with 0 toggles.
 */
#include "engine/core/log_channel.h"

#include <atomic>

namespace {

struct ChannelSwitch {
    std::atomic<bool> on{true};
    std::atomic<int64_t> toggles{0};
};
ChannelSwitch g_channels[LogChannel::kChannelCount];

bool InRange(int32_t channel) {
    return channel >= 0 && channel < LogChannel::kChannelCount;
}

}  // namespace

namespace LogChannel {

void Toggle(int32_t channel, int32_t on) {
    if (!InRange(channel)) return;
    g_channels[channel].on.store(on != 0);
    // Counts calls, not changes: switching an already-on channel on again still adds 1.
    g_channels[channel].toggles.fetch_add(1);
}

bool IsOn(int32_t channel) {
    return InRange(channel) && g_channels[channel].on.load();
}

int64_t ToggleCount(int32_t channel) {
    return InRange(channel) ? g_channels[channel].toggles.load() : 0;
}

void ResetForTests() {
    for (ChannelSwitch& channel : g_channels) {
        channel.on.store(true);
        channel.toggles.store(0);
    }
}

}  // namespace LogChannel
