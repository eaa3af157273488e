/*
 * Keeps the last submitted position under a mutex, and a count that can be read without it.
 */
#include "engine/actors/position_sink.h"

#include <atomic>
#include <mutex>

namespace {

// Characters take their late update on several workers at once.
std::mutex g_lock;
Vec4 g_last;
std::atomic<uint64_t> g_count{0};

}  // namespace

namespace PositionSink {

void Submit(const Vec4& position) {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_last = position;
    // Raised under the lock, so count and position change together for other writers. Relaxed
    // order is enough because no reader relies on the count to see other data.
    g_count.fetch_add(1, std::memory_order_relaxed);
}

Vec4 GetLast() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_last;
}

uint64_t GetCount() {
    return g_count.load(std::memory_order_relaxed);
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_last = Vec4{};
    g_count.store(0, std::memory_order_relaxed);
}

}  // namespace PositionSink
