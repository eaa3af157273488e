/*
 * Gives out ticks from the monotonic clock or from a stored manual count, and keeps the frame step
 * and a count of sleeps. The state is held in separate atomics, so threads can read and set it
 * without a lock.
 */
#include "engine/core/time.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_manualTicks{0};
// A 60 Hz step answers until the first one is set.
std::atomic<float> g_frameDelta{1.0f / 60.0f};
std::atomic<uint64_t> g_sleepsBegun{0};

// Nanosecond ticks from the monotonic clock.
constexpr uint64_t kFrequency = 1000000000ull;

}  // namespace

uint64_t GetTicks() {
    if (g_manual.load(std::memory_order_acquire)) return g_manualTicks.load(std::memory_order_acquire);
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

uint64_t GetTickFrequency() {
    return kFrequency;
}

void SleepMs(uint32_t milliseconds) {
    // Counted before the sleep starts, so a waiting test sees the count rise without waiting for
    // the sleep to end.
    g_sleepsBegun.fetch_add(1, std::memory_order_release);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t SleepsBegun() {
    return g_sleepsBegun.load(std::memory_order_acquire);
}

float GetFrameDeltaTime() {
    // Relaxed order is enough, as the step publishes no other data.
    return g_frameDelta.load(std::memory_order_relaxed);
}
void SetFrameDeltaTime(float seconds) {
    g_frameDelta.store(seconds, std::memory_order_relaxed);
}

void SetManualTicks(bool enabled, uint64_t ticks) {
    // The count is stored before the flag. A reader that sees manual mode switched on then also
    // sees this count, not an older one.
    g_manualTicks.store(ticks, std::memory_order_release);
    g_manual.store(enabled, std::memory_order_release);
}

void AdvanceManualTicks(uint64_t ticks) {
    g_manualTicks.fetch_add(ticks, std::memory_order_acq_rel);
}
