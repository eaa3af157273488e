/*
 * Keeps entity handles in a list behind one mutex. A handle added twice is held twice, and Remove
 * takes out one entry, so Contains stays true until the removals match the additions.
 */
#include "engine/world/owner_registry.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<EntityHandle> handles;
};

// Never destroyed: an entity removed during the program's exit still leaves it.
Registry& Owners() {
    static Registry* const registry = new Registry;
    return *registry;
}

}  // namespace

namespace OwnerRegistry {

void Add(const EntityHandle& handle) {
    const std::lock_guard hold(Owners().mutex);
    Owners().handles.push_back(handle);
}

void Remove(const EntityHandle& handle) {
    const std::lock_guard hold(Owners().mutex);
    std::vector<EntityHandle>& handles = Owners().handles;
    const auto found = std::find(handles.begin(), handles.end(), handle);
    // Takes out the earliest matching entry and leaves the others in their order.
    if (found != handles.end()) handles.erase(found);
}

bool Contains(const EntityHandle& handle) {
    const std::lock_guard hold(Owners().mutex);
    const std::vector<EntityHandle>& handles = Owners().handles;
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

int32_t Count() {
    const std::lock_guard hold(Owners().mutex);
    // Counts entries, not distinct handles: one handle added twice gives 2.
    return static_cast<int32_t>(Owners().handles.size());
}

void Reset() {
    const std::lock_guard hold(Owners().mutex);
    Owners().handles.clear();
}

}  // namespace OwnerRegistry
