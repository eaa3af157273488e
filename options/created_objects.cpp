/*
 * Makes and frees objects for type keys registered beforehand, and counts the live ones.
 * RegisterKind has to run before CreateObjectByType for a type, or creation yields null.
 */
#include "options/created_objects.h"

#include <atomic>
#include <mutex>
#include <new>
#include <set>

#include "engine/data/resource_catalog.h"
#include "engine/memory/memory.h"

namespace {

std::mutex g_lock;
std::atomic<int32_t> g_live{0};

std::set<uint64_t>& Kinds() {
    // Built on first use and never deleted, so calls during static initialisation or at exit still
    // find the set. Callers hold g_lock while they use it.
    static auto* kinds = new std::set<uint64_t>;
    return *kinds;
}

}  // namespace

void CreatedObject::Release(CreatedObject* object) {
    if (object == nullptr) return;
    object->~CreatedObject();
    MemFree(object, sizeof(CreatedObject));
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

namespace CreatedObjects {

bool RegisterKind(uint64_t type) {
    const std::lock_guard hold(g_lock);
    // Registering a type twice leaves one entry and still returns true.
    Kinds().insert(type);
    return true;
}

bool IsKnown(uint64_t type) {
    const std::lock_guard hold(g_lock);
    return Kinds().count(type) != 0;
}

int32_t LiveCount() {
    return g_live.load(std::memory_order_relaxed);
}

}  // namespace CreatedObjects

CreatedObject* CreateObjectByType(const void* owner, uint64_t type, const void* parent,
                                  const ResourceDescriptor* descriptor) {
    if (!CreatedObjects::IsKnown(type)) return nullptr;
    void* block = MemAlloc(sizeof(CreatedObject));
    if (block == nullptr) return nullptr;
    // Counted only once memory is in hand, so a refused type or failed allocation leaves the count
    // alone; Release takes off the one added here.
    g_live.fetch_add(1, std::memory_order_relaxed);
    return new (block)
        CreatedObject{type, owner, parent, descriptor != nullptr ? descriptor->resource : 0, 0, {0, 0}};
}
