/*
 * Files entries in a fixed array kept packed from index 0, with each access under one mutex.
 * Register appends, Find and Forget search by owner from the front, and Reset empties the array
 * through its count alone.
 */
#include "engine/actors/replica_registry.h"

#include <mutex>

namespace {

constexpr int32_t kCapacity = 64;

struct Registry {
    std::mutex mutex;
    ReplicaRegistry::Entry entries[kCapacity];
    int32_t count = 0;
};

Registry& State() {
    static Registry registry;
    return registry;
}

}  // namespace

namespace ReplicaRegistry {

bool Register(const char* name, uint64_t keyA, uint64_t keyB, void* object, const WorldEntity* owner) {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.count >= kCapacity) return false;
    // The name is kept as a pointer, so its text has to outlive the entry.
    r.entries[r.count++] = Entry{name, keyA, keyB, object, owner};
    return true;
}

void Forget(const WorldEntity* owner) {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (int32_t i = 0; i < r.count; ++i) {
        if (r.entries[i].owner != owner) continue;
        // The last entry fills the gap, so order is not kept: forgetting A in A, B, C leaves C, B.
        r.entries[i] = r.entries[--r.count];
        return;
    }
}

int32_t Count() {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.count;
}

const Entry* Find(const WorldEntity* owner) {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (int32_t i = 0; i < r.count; ++i)
        if (r.entries[i].owner == owner) return &r.entries[i];
    return nullptr;
}

void Reset() {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.count = 0;
}

}  // namespace ReplicaRegistry
