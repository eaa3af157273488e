/*
 * Forwards a time limit to the installed hook, loading the pointer once so the null test and the
 * call use the same value.
 */
#include "engine/core/test_time_limit.h"

#include <atomic>

namespace {

std::atomic<TestTimeLimitHook> g_hook{nullptr};

}  // namespace

void SetTestTimeLimitHook(TestTimeLimitHook hook) {
    g_hook.store(hook);
}

void LimitCurrentTestTime(std::chrono::seconds limit) {
    if (TestTimeLimitHook hook = g_hook.load()) hook(limit);
}
