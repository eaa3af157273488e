/*
 * Keeps a fixed table of object pointers and sizes indexed by id, which threads read without a
 * lock. An id outside 0 to 63 finds null and size 0, and Register reports it and stores nothing.
 */
#include "engine/core/services.h"

#include <atomic>

#include "engine/core/assert.h"

namespace ServiceLocator {
namespace {

struct Entry {
    std::atomic<void*> object{nullptr};
    std::atomic<size_t> size{0};
};

Entry g_entries[kMaxServices];

bool ValidId(int32_t id) {
    return id >= 0 && id < kMaxServices;
}

}  // namespace

void* Get(int32_t id, int32_t) {
    if (!ValidId(id)) return nullptr;
    return g_entries[id].object.load(std::memory_order_acquire);
}

void Register(int32_t id, void* object, size_t size) {
    if (!Check(ValidId(id), "ValidId(id)", "service id out of range")) return;
    // The size goes in before the pointer's release store, so a thread whose Get sees the new
    // pointer also sees its size.
    g_entries[id].size.store(object ? size : 0, std::memory_order_relaxed);
    g_entries[id].object.store(object, std::memory_order_release);
}

size_t GetSize(int32_t id) {
    return ValidId(id) ? g_entries[id].size.load(std::memory_order_relaxed) : 0;
}

void Reset() {
    for (Entry& entry : g_entries) {
        entry.object.store(nullptr);
        entry.size.store(0);
    }
}

}  // namespace ServiceLocator
