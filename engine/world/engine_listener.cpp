/*
 * Keeps announced object ids in one process-wide list that each operation locks for its whole run,
 * so threads may note and ask concurrently.
 */
#include "engine/world/engine_listener.h"

#include <mutex>
#include <vector>

namespace {

struct Listener {
    std::mutex mutex;
    std::vector<uint64_t> noted;
};

Listener& Global() {
    static Listener listener;
    return listener;
}

}  // namespace

namespace EngineListener {

void NoteObject(uint64_t objectId) {
    const std::lock_guard guard(Global().mutex);
    // Repeats are kept: noting id 7 twice adds 2 to NotedCount.
    Global().noted.push_back(objectId);
}

bool WasNoted(uint64_t objectId) {
    const std::lock_guard guard(Global().mutex);
    for (const uint64_t id : Global().noted) {
        if (id == objectId) return true;
    }
    return false;
}

int32_t NotedCount() {
    const std::lock_guard guard(Global().mutex);
    return static_cast<int32_t>(Global().noted.size());
}

void Reset() {
    const std::lock_guard guard(Global().mutex);
    Global().noted.clear();
}

}  // namespace EngineListener
