/*
 * Keeps handlers in a small array searched by key under one lock. Register refuses to rebind a
 * key, so a handler once found under a key stays the same until Reset.
 */
#include "engine/spatial/named_handlers.h"

#include <mutex>

namespace {

struct Entry {
    uint64_t key;
    NamedPathCostHandler handler;
};

std::mutex g_lock;
Entry g_entries[NamedCallbackRegistry::kCapacity];
int32_t g_count = 0;

// The caller must hold g_lock; the pointer leads into the shared array, so it is used only under
// that lock.
Entry* FindLocked(uint64_t key) {
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_entries[i].key == key) return &g_entries[i];
    }
    return nullptr;
}

}  // namespace

namespace NamedCallbackRegistry {

bool Register(uint64_t key, NamedPathCostHandler handler) {
    if (handler == nullptr) return false;
    const std::lock_guard guard(g_lock);
    if (const Entry* found = FindLocked(key)) return found->handler == handler;
    if (g_count == kCapacity) return false;
    g_entries[g_count++] = {key, handler};
    return true;
}

NamedPathCostHandler Find(uint64_t key) {
    const std::lock_guard guard(g_lock);
    const Entry* found = FindLocked(key);
    return found == nullptr ? nullptr : found->handler;
}

bool Call(uint64_t key, const void* context, const void* region, const Vec4* from, const Vec4* to,
          float* out) {
    // Find releases the lock before the handler runs, so a handler may itself use the registry
    // without deadlock.
    const NamedPathCostHandler handler = Find(key);
    if (handler == nullptr) return false;
    *out = handler(context, region, from, to);
    return true;
}

int32_t Count() {
    const std::lock_guard guard(g_lock);
    return g_count;
}

void Reset() {
    const std::lock_guard guard(g_lock);
    g_count = 0;
}

}  // namespace NamedCallbackRegistry
