#include "engine/data/definition_store.h"

#include <mutex>

namespace {

std::mutex g_lock;
DefinitionLocator g_locators[DefinitionStore::kLocatorCapacity];
int32_t g_count = 0;

DefinitionLocator* FindLocked(uint64_t name) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_locators[i].name == name) return &g_locators[i];
    return nullptr;
}

}  // namespace

const DefinitionLocator* DefinitionStore::Find(uint64_t name) {
    std::lock_guard<std::mutex> hold(g_lock);
    return FindLocked(name);
}

bool DefinitionStore::AddLocator(uint64_t name, const Transform& transform) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (DefinitionLocator* existing = FindLocked(name)) {
        existing->transform = transform;
        return true;
    }
    if (g_count >= kLocatorCapacity) return false;
    g_locators[g_count++] = DefinitionLocator{name, transform};
    return true;
}

Mutex* DefinitionStore::GetMutex() {
    static Mutex mutex;
    return &mutex;
}

void DefinitionStore::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
}
