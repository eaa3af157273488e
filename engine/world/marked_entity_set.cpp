#include "engine/world/marked_entity_set.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_lock;
EntityHandle g_handles[MarkedEntitySet::kCapacity];
int32_t g_count = 0;

EntityHandle* FindLocked(const EntityHandle& handle) {
    EntityHandle* end = g_handles + g_count;
    EntityHandle* at = std::find(g_handles, end, handle);
    return at != end ? at : nullptr;
}

}  // namespace

bool MarkedEntitySet::Contains(const EntityHandle& handle) {
    if (!handle.IsSet()) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    return FindLocked(handle) != nullptr;
}

bool MarkedEntitySet::Add(const EntityHandle& handle) {
    if (!handle.IsSet()) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    if (FindLocked(handle) != nullptr) return true;
    if (g_count == kCapacity) return false;
    g_handles[g_count++] = handle;
    return true;
}

void MarkedEntitySet::Remove(const EntityHandle& handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    EntityHandle* at = FindLocked(handle);
    if (at == nullptr) return;
    *at = g_handles[--g_count];
    g_handles[g_count] = EntityHandle{};
}

int32_t MarkedEntitySet::Count() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_count;
}

void MarkedEntitySet::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    std::fill(g_handles, g_handles + g_count, EntityHandle{});
    g_count = 0;
}
