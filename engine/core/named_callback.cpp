/*
 * Keeps a list of record pointers behind one mutex, in registration order, and runs those whose
 * key matches a raise. Raise copies the matches under the lock, then runs them without it. The
 * list does not own the records, so an owner must unregister a record before destroying it.
 */
#include "engine/core/named_callback.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<NamedCallback*> records;
};

Registry& GetRegistry() {
    // Allocated and never freed, so records can still be unregistered while static objects are
    // being destroyed at exit.
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

void NamedCallback::Register(NamedCallback* record) {
    if (record == nullptr) return;
    Registry& registry = GetRegistry();
    std::lock_guard hold(registry.mutex);
    if (std::find(registry.records.begin(), registry.records.end(), record) != registry.records.end()) return;
    registry.records.push_back(record);
}

void NamedCallback::Unregister(NamedCallback* record) {
    Registry& registry = GetRegistry();
    std::lock_guard hold(registry.mutex);
    // A record that is not in the list, or null, removes nothing.
    std::erase(registry.records, record);
}

int32_t NamedCallback::Raise(uint64_t key, void* argument) {
    // The records run outside the lock, so a record may register or unregister others.
    std::vector<NamedCallback*> matching;
    {
        Registry& registry = GetRegistry();
        std::lock_guard hold(registry.mutex);
        for (NamedCallback* record : registry.records) {
            if (record->key == key) matching.push_back(record);
        }
    }
    int32_t ran = 0;
    // A record registered by one of these runs is not in the copy, so it first runs at the next
    // raise of its key.
    for (NamedCallback* record : matching) {
        // An earlier record may have unregistered this one.
        if (!IsRegistered(record)) continue;
        record->Run(argument);
        ++ran;
    }
    return ran;
}

bool NamedCallback::IsRegistered(const NamedCallback* record) {
    Registry& registry = GetRegistry();
    std::lock_guard hold(registry.mutex);
    return std::find(registry.records.begin(), registry.records.end(), record) != registry.records.end();
}

int32_t NamedCallback::Count() {
    Registry& registry = GetRegistry();
    std::lock_guard hold(registry.mutex);
    return static_cast<int32_t>(registry.records.size());
}

void NamedCallback::ResetForTests() {
    Registry& registry = GetRegistry();
    std::lock_guard hold(registry.mutex);
    registry.records.clear();
}
