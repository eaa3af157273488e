/*
 * Counts lifecycle calls and keeps the latest, with one lock over both so that Notify changes them
 * together. CallCount and LastCall lock separately, so another call may land between them.
 */
#include "engine/actors/lifecycle_calls.h"

#include <mutex>

namespace {

std::mutex g_lock;
uint64_t g_count = 0;
EngineLifecycle::Call g_last;

}  // namespace

namespace EngineLifecycle {

void Notify(const WorldEntity* entity, float value, double elapsedSeconds) {
    const std::lock_guard<std::mutex> hold(g_lock);
    ++g_count;
    g_last = Call{EntityHandle::FromEntity(entity), value, elapsedSeconds};
}

uint64_t CallCount() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_count;
}

Call LastCall() {
    const std::lock_guard<std::mutex> hold(g_lock);
    // The copy is made while the lock is still held.
    return g_last;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
    g_last = Call{};
}

}  // namespace EngineLifecycle
