/*
 * Asks the installed hook about an entity, and answers false while none is installed.
 */
#include "engine/actors/notice_test.h"

#include <atomic>

namespace {
std::atomic<NoticeTestHook> g_hook{nullptr};
}  // namespace

void SetNoticeTestHook(NoticeTestHook hook) {
    g_hook.store(hook, std::memory_order_release);
}

bool EngineNoticeTest(const WorldEntity* entity) {
    // Loaded once, so the pointer tested for null is the one called even if another thread swaps
    // the hook.
    const NoticeTestHook hook = g_hook.load(std::memory_order_acquire);
    return hook != nullptr && hook(entity);
}
