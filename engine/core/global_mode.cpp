/*
 * Keeps three independent process-wide values in relaxed atomics: each read or write is whole, but
 * orders no other memory between threads.
 */
#include "engine/core/global_mode.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_globalMode{0};

}  // namespace

int32_t GetGlobalMode() {
    return g_globalMode.load(std::memory_order_relaxed);
}

void SetGlobalMode(int32_t mode) {
    g_globalMode.store(mode, std::memory_order_relaxed);
}

namespace {

std::atomic<float> g_globalLevel{0.0f};
std::atomic<bool> g_alternativeMode{false};

}  // namespace

namespace Engine {

float GetGlobalLevel(int32_t index) {
    // Index 0 is the one level stored: setting index 1 to 5.0 is dropped, and reading index 1
    // gives 0.
    return index == 0 ? g_globalLevel.load(std::memory_order_relaxed) : 0.0f;
}

void SetGlobalLevel(int32_t index, float level) {
    if (index == 0) g_globalLevel.store(level, std::memory_order_relaxed);
}

bool IsAlternativeMode() {
    return g_alternativeMode.load(std::memory_order_relaxed);
}

void SetAlternativeMode(bool on) {
    g_alternativeMode.store(on, std::memory_order_relaxed);
}

}  // namespace Engine
