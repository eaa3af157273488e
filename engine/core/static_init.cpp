/*
 * Lets one thread build a static while the others sleep, moving its guard byte from 0 through
 * building to done. All guards share one mutex and one condition variable.
 */
#include "engine/core/static_init.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A guard starts at 0: nothing built yet.
constexpr uint8_t kGuardBuilding = 1;
constexpr uint8_t kGuardDone = 2;

std::mutex g_guardMutex;
std::condition_variable g_guardDone;

}  // namespace

bool StaticInitGuardBegin(uint8_t* guard) {
    std::atomic_ref<uint8_t> state(*guard);
    // Once done, this skips the mutex; the acquire pairs with End's release, making the built
    // object visible.
    if (state.load(std::memory_order_acquire) == kGuardDone) return false;
    std::unique_lock<std::mutex> lock(g_guardMutex);
    g_guardDone.wait(lock, [&state] { return state.load(std::memory_order_acquire) != kGuardBuilding; });
    if (state.load(std::memory_order_acquire) == kGuardDone) return false;
    state.store(kGuardBuilding, std::memory_order_relaxed);
    return true;
}

void StaticInitGuardEnd(uint8_t* guard) {
    std::lock_guard<std::mutex> lock(g_guardMutex);
    std::atomic_ref<uint8_t>(*guard).store(kGuardDone, std::memory_order_release);
    // Waiters on different guards share the variable, so all must wake and recheck their own.
    g_guardDone.notify_all();
}
