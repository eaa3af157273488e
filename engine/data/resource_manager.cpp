/*
 * Counts requests per resource id and derives the state each resource reports. A request makes the
 * stored state ready at once, and the release that brings the count to zero drops it to 0. A
 * forced state hides the stored one without changing it. Lookups go by resource id alone, so a
 * reference's kind plays no part in them.
 */
#include "engine/data/resource_manager.h"

#include <cstring>
#include <map>
#include <mutex>

#include "engine/core/name_hash.h"

namespace {

struct Resource {
    int32_t requests = 0;
    int32_t state = 0;
    // A negative value means nothing is forced; 0 does count as forced and makes the resource
    // report 0 even while requests hold it.
    int32_t forced = -1;
};

struct Manager {
    std::mutex lock;
    std::map<uint64_t, Resource> resources;
};

Manager& TheManager() {
    static auto* manager = new Manager;
    return *manager;
}

}  // namespace

NamedResourceRef NamedResourceRef::FromName(int32_t kind, const char* name) {
    const uint64_t hash = name != nullptr ? HashName64(name, std::strlen(name)) : 0;
    return FromKey(kind, hash);
}

NamedResourceRef NamedResourceRef::FromKey(int32_t kind, uint64_t key) {
    return NamedResourceRef{key, kind, key};
}

int32_t* NamedResourceRef::GetState(const NamedResourceRef* ref, int32_t* out) {
    Manager& manager = TheManager();
    const std::lock_guard hold(manager.lock);
    const auto found = manager.resources.find(ref->resourceId);
    *out = 0;
    if (found != manager.resources.end())
        *out = found->second.forced >= 0 ? found->second.forced : found->second.state;
    return out;
}

namespace ResourceManager {

void Request(const NamedResourceRef* ref, int32_t count) {
    Manager& manager = TheManager();
    const std::lock_guard hold(manager.lock);
    Resource& resource = manager.resources[ref->resourceId];
    resource.requests += count;
    resource.state = NamedResourceRef::kReady;
}

void Release(uint64_t resourceId, int32_t count) {
    Manager& manager = TheManager();
    const std::lock_guard hold(manager.lock);
    const auto found = manager.resources.find(resourceId);
    if (found == manager.resources.end()) return;
    // The count never stays below zero: with 2 requests held, releasing 3 gives -1, which is
    // stored as 0, so a later request of 1 counts from 0.
    found->second.requests -= count;
    if (found->second.requests <= 0) {
        found->second.requests = 0;
        found->second.state = 0;
    }
}

int32_t RequestCount(uint64_t resourceId) {
    Manager& manager = TheManager();
    const std::lock_guard hold(manager.lock);
    const auto found = manager.resources.find(resourceId);
    return found != manager.resources.end() ? found->second.requests : 0;
}

void SetState(uint64_t resourceId, int32_t state) {
    Manager& manager = TheManager();
    const std::lock_guard hold(manager.lock);
    // Creates the entry when there is none, so a state can be set before the first request.
    // Requests made meanwhile still count, and their state shows once the forced one is cleared.
    manager.resources[resourceId].forced = state;
}

void Reset() {
    Manager& manager = TheManager();
    const std::lock_guard hold(manager.lock);
    manager.resources.clear();
}

}  // namespace ResourceManager
