#include "engine/navigation/navigation_objects.h"

#include <atomic>

namespace {

std::atomic<NavObjectRemovedCallback> g_callbacks[NavigationObjects::kCapacity];
std::atomic<int32_t> g_count{0};

}  // namespace

bool NavigationObjects::RegisterRemovalCallback(NavObjectRemovedCallback callback) {
    const int32_t count = g_count.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i) {
        if (g_callbacks[i].load(std::memory_order_relaxed) == callback) return true;
    }
    if (count >= kCapacity) return false;
    g_callbacks[count].store(callback, std::memory_order_relaxed);
    g_count.store(count + 1, std::memory_order_release);
    return true;
}

void NavigationObjects::NotifyRemoved(void* object) {
    const int32_t count = g_count.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i) g_callbacks[i].load(std::memory_order_relaxed)(object);
}

void NavigationObjects::Reset() {
    g_count.store(0, std::memory_order_release);
}
