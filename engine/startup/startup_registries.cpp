/*
 * Owns the single registries, flags, reset objects and counters that start-up fills through the
 * pointers handed out, without any lock. The second flag has to be set before
 * StartupResetObject::Reset runs, because that call takes a snapshot of it.
 */
#include "engine/startup/startup_registries.h"

namespace {

StartupRegistry g_registryA{};
StartupRegistry g_registryB{};
StartupFlags g_flags{};
StartupResetObject g_objects[2]{};
int32_t g_inits[2]{};

}  // namespace

// Keys are not compared: a duplicate takes a place of its own, and Find, scanning from the front,
// still returns the first. The record is kept by pointer, so it must outlive its lookups.
bool StartupRegistry::Add(StartupRegistry* registry, uint64_t key, const void* record) {
    if (registry->count >= kCapacity) return false;
    registry->keys[registry->count] = key;
    registry->records[registry->count] = record;
    ++registry->count;
    return true;
}

const void* StartupRegistry::Find(const StartupRegistry* registry, uint64_t key) {
    for (int32_t i = 0; i < registry->count; ++i)
        if (registry->keys[i] == key) return registry->records[i];
    return nullptr;
}

StartupRegistry* GetStartupRegistryA() {
    return &g_registryA;
}

StartupRegistry* GetStartupRegistryB() {
    return &g_registryB;
}

StartupFlags* GetStartupFlags() {
    return &g_flags;
}

void StartupResetObject::Reset(StartupResetObject* object) {
    ++object->resets;
    object->secondFlagAtReset = g_flags.second;
}

StartupResetObject* GetStartupResetObject(int32_t index) {
    return index >= 0 && index < 2 ? &g_objects[index] : nullptr;
}

int32_t* GetStartupInitCount(int32_t index) {
    return index >= 0 && index < 2 ? &g_inits[index] : nullptr;
}

// Assigns in place, so pointers handed out earlier stay valid and see zeroed values.
void ResetStartupRegistries() {
    g_registryA = StartupRegistry{};
    g_registryB = StartupRegistry{};
    g_flags = StartupFlags{};
    g_objects[0] = g_objects[1] = StartupResetObject{};
    g_inits[0] = g_inits[1] = 0;
}
