/*
 * Keeps live handles packed at the front of a fixed array, with one mutex over the array and its
 * counters. Add and Count sweep out dead handles, while Contains and Remove leave them be.
 */
#include "engine/actors/engagement_registry.h"

#include <mutex>

namespace {

std::mutex g_lock;
EntityHandle g_entries[EngagementRegistry::kCapacity];
int32_t g_count = 0;
int64_t g_adds = 0;

// Under the lock.
int32_t IndexOf(const EntityHandle& handle) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i] == handle) return i;
    return -1;
}

void DropGone() {
    for (int32_t i = 0; i < g_count;) {
        if (g_entries[i].IsLive()) {
            ++i;
            continue;
        }
        // The last entry fills the gap and i stays put, so the moved one is tested next. With A,
        // gone, C, the C moves to index 1 and is checked there.
        g_entries[i] = g_entries[--g_count];
    }
}

}  // namespace

namespace EngagementRegistry {

bool Add(const EntityHandle& handle) {
    if (!handle.IsLive()) return false;
    const std::lock_guard<std::mutex> hold(g_lock);
    // Tested ahead of the capacity, so a handle already filed succeeds even when the list is full,
    // and is not counted again.
    if (IndexOf(handle) >= 0) return true;
    DropGone();
    if (g_count >= kCapacity) return false;
    g_entries[g_count++] = handle;
    ++g_adds;
    return true;
}

void Remove(const EntityHandle& handle) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const int32_t i = IndexOf(handle);
    // Order is not kept: the last entry takes the freed place.
    if (i >= 0) g_entries[i] = g_entries[--g_count];
}

bool Contains(const EntityHandle& handle) {
    const std::lock_guard<std::mutex> hold(g_lock);
    return IndexOf(handle) >= 0;
}

int32_t Count() {
    const std::lock_guard<std::mutex> hold(g_lock);
    DropGone();
    return g_count;
}

int64_t GetAddCount() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_adds;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
    g_adds = 0;
}

}  // namespace EngagementRegistry
