/*
 * Keeps a colour per level in an array of atomics, read and written without a lock; a level
 * outside it reads as white.
 */
#include "engine/core/log_colour.h"

#include <atomic>

namespace {

constexpr int32_t kLevels = 8;
constexpr uint32_t kWhite = 0xffffffff;
std::atomic<uint32_t> g_colours[kLevels] = {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite};

bool Kept(int32_t level) {
    return level >= 0 && level < kLevels;
}

}  // namespace

namespace Log {

void SetColor(int32_t level, uint32_t rgba) {
    // Relaxed order is enough, as no other data depends on a colour.
    if (Kept(level)) g_colours[level].store(rgba, std::memory_order_relaxed);
}

uint32_t GetColor(int32_t level) {
    return Kept(level) ? g_colours[level].load(std::memory_order_relaxed) : kWhite;
}

}  // namespace Log
