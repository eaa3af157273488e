/*
 * Keeps one process-wide hook in an atomic pointer, so it can be replaced while other threads test
 * points.
 */
#include "engine/spatial/point_test_hook.h"

#include <atomic>

namespace {

std::atomic<PointTestHook> g_hook{nullptr};

}  // namespace

void SetPointTestHook(PointTestHook hook) {
    g_hook.store(hook, std::memory_order_release);
}

PointTestHook GetPointTestHook() {
    return g_hook.load(std::memory_order_acquire);
}

bool TestPointAgainstHook(const Vec4& point) {
    // Loaded once, so the null check and the call use the same pointer even if the hook changes in
    // between.
    const PointTestHook hook = GetPointTestHook();
    return hook != nullptr && hook(point);
}
