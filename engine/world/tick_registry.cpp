/*
 * Keeps entity pointers in a fixed table behind one mutex, with the slot number as the entity's
 * index. Add takes the lowest free slot and Remove empties it, so an index holds for one entity
 * until its removal and may then pass to another. The entities are not owned.
 */
#include "engine/world/tick_registry.h"

#include <mutex>

namespace {

constexpr int32_t kCapacity = 4096;

struct Registry {
    std::mutex mutex;
    WorldEntity* entries[kCapacity] = {};
    // Changed together with the slots under the mutex, so Count need not scan the table.
    int32_t count = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

namespace TickRegistry {

int32_t Add(WorldEntity* entity) {
    Registry& r = TheRegistry();
    std::lock_guard hold(r.mutex);
    for (int32_t i = 0; i < kCapacity; ++i) {
        if (r.entries[i] != nullptr) continue;
        r.entries[i] = entity;
        ++r.count;
        return i;
    }
    return kNone;
}

void Remove(int32_t index) {
    if (index < 0 || index >= kCapacity) return;
    Registry& r = TheRegistry();
    std::lock_guard hold(r.mutex);
    if (r.entries[index] == nullptr) return;
    r.entries[index] = nullptr;
    --r.count;
}

WorldEntity* Get(int32_t index) {
    if (index < 0 || index >= kCapacity) return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard hold(r.mutex);
    return r.entries[index];
}

int32_t Count() {
    Registry& r = TheRegistry();
    std::lock_guard hold(r.mutex);
    return r.count;
}

void Reset() {
    Registry& r = TheRegistry();
    std::lock_guard hold(r.mutex);
    for (WorldEntity*& entry : r.entries) entry = nullptr;
    r.count = 0;
}

}  // namespace TickRegistry
