/*
 * Queues callbacks per animation node in a host and runs them once, and maps entities to their
 * hosts. Register stores a callback with a copy of its data, and Run hands that copy to it
 * together with the subject. The table's mutex covers the entity lookup, not the queue inside a
 * host.
 */
#include "engine/animation/node_callbacks.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Never destroyed: an entity forgotten during the program's exit still finds the table.
struct HostTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, NodeCallbackHost*> hosts;
};
HostTable& Hosts() {
    static HostTable* const table = new HostTable;
    return *table;
}

}  // namespace

bool NodeCallbackHost::Register(NodeCallbackHost* host, const AnimState* node, NodeCallback callback,
                                const void* data, size_t size) {
    // A null data pointer is accepted only with size 0. The checks come before the count grows, so
    // a refused call leaves the host unchanged.
    if (host == nullptr || node == nullptr || callback == nullptr || host->count >= kMaxCallbacks ||
        size > kMaxData || (data == nullptr && size != 0))
        return false;
    Entry& entry = host->entries[host->count++];
    entry.node = node;
    entry.callback = callback;
    // The bytes are copied, so the caller's data need not outlive this call.
    if (size != 0) std::memcpy(entry.data, data, size);
    return true;
}

int32_t NodeCallbackHost::Run(NodeCallbackHost* host, const AnimState* node, NodeSubject* subject) {
    if (host == nullptr) return 0;
    int32_t ran = 0;
    for (int32_t i = 0; i < host->count; ++i) {
        const Entry& entry = host->entries[i];
        if (entry.node != node) continue;
        entry.callback(node, subject, entry.data);
        ++ran;
    }
    // Empties the whole queue, so callbacks registered for other nodes are dropped without running
    // and are missing from the returned number.
    host->count = 0;
    return ran;
}

namespace NodeCallbacks {

void SetHost(const WorldEntity* entity, NodeCallbackHost* host) {
    const std::lock_guard guard(Hosts().mutex);
    if (host == nullptr) {
        Hosts().hosts.erase(entity);
    } else {
        Hosts().hosts[entity] = host;
    }
}

NodeCallbackHost* GetHost(const WorldEntity* entity) {
    const std::lock_guard guard(Hosts().mutex);
    const auto found = Hosts().hosts.find(entity);
    return found != Hosts().hosts.end() ? found->second : nullptr;
}

}  // namespace NodeCallbacks
