/*
 * Holds three callback pointers, each in its own atomic, so they can be registered and read from
 * different threads without a lock.
 */
#include "engine/world/world_hooks.h"

#include <atomic>

namespace {

std::atomic<DebugWorldGetter> g_firstGetter{nullptr};
std::atomic<DebugWorldGetter> g_secondGetter{nullptr};
std::atomic<EntityEventHook> g_entityEventHook{nullptr};

}  // namespace

namespace WorldHooks {

void SetDebugGetters(DebugWorldGetter first, DebugWorldGetter second) {
    g_firstGetter = first;
    g_secondGetter = second;
}

DebugWorldGetter FirstDebugGetter() {
    return g_firstGetter;
}

DebugWorldGetter SecondDebugGetter() {
    return g_secondGetter;
}

void SetEntityEventHook(EntityEventHook hook) {
    g_entityEventHook = hook;
}

EntityEventHook GetEntityEventHook() {
    return g_entityEventHook;
}

bool RaiseEntityEvent(WorldEntity* entity, NamedMessage* event) {
    // Loaded once into a local, so a Reset on another thread between the null test and the call
    // cannot make this call through null; a hook just replaced may still run.
    const EntityEventHook hook = g_entityEventHook;
    if (hook == nullptr || entity == nullptr) return false;
    hook(entity, event);
    return true;
}

void Reset() {
    g_firstGetter = nullptr;
    g_secondGetter = nullptr;
    g_entityEventHook = nullptr;
}

}  // namespace WorldHooks
