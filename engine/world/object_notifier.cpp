#include "engine/world/object_notifier.h"

#include <atomic>

namespace {

std::atomic<ObjectNotifyCallback> g_callbacks[ObjectNotifier::kCapacity];
std::atomic<int32_t> g_count{0};

}  // namespace

bool ObjectNotifier::Register(ObjectNotifyCallback callback) {
    const int32_t count = g_count.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i) {
        if (g_callbacks[i].load(std::memory_order_relaxed) == callback) return true;
    }
    if (count >= kCapacity) return false;
    g_callbacks[count].store(callback, std::memory_order_relaxed);
    g_count.store(count + 1, std::memory_order_release);
    return true;
}

void ObjectNotifier::NotifyRemoved(EngineController* object) {
    const int32_t count = g_count.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i) g_callbacks[i].load(std::memory_order_relaxed)(object);
}

int32_t ObjectNotifier::Count() {
    return g_count.load(std::memory_order_acquire);
}

void ObjectNotifier::Reset() {
    g_count.store(0, std::memory_order_release);
}
