/*
 * Writes trace entries to the engine log and keeps an atomic count per level, so that posting and
 * counting can run on several threads without a lock.
 */
#include "engine/render/trace_log.h"

#include <atomic>

#include "engine/core/log.h"

namespace {

std::atomic<int64_t> g_counts[TraceLog::kLevels];

}  // namespace

namespace TraceLog {

void Post(const char* message, int32_t level, const char* name, const Vec4& position) {
    // Level -1 becomes 0 and level 7 becomes 3, which also keeps the index into g_counts in range.
    const int32_t clamped = level < 0 ? 0 : level >= kLevels ? kLevels - 1 : level;
    Log::Begin(clamped);
    Log::Printf("trace: %s %s at (%.2f, %.2f, %.2f)", message != nullptr ? message : "",
                name != nullptr ? name : "", position.x, position.y, position.z);
    // Relaxed order is enough, because no other data is published through the counts.
    g_counts[clamped].fetch_add(1, std::memory_order_relaxed);
}

int64_t Count(int32_t level) {
    // Unlike Post, this does not clamp: level 7 gives 0, not the count of level 3.
    return level >= 0 && level < kLevels ? g_counts[level].load(std::memory_order_relaxed) : 0;
}

void Reset() {
    for (std::atomic<int64_t>& count : g_counts) count.store(0, std::memory_order_relaxed);
}

}  // namespace TraceLog
