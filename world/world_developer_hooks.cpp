/*
 * Keeps one program-wide set of hooks, null until a caller's set is copied in.
 */
#include "world/world_developer_hooks.h"

namespace {
WorldDeveloperHooks g_hooks = {};
}  // namespace

bool SetWorldDeveloperHooks(const WorldDeveloperHooks& hooks) {
    g_hooks = hooks;
    return true;
}

const WorldDeveloperHooks& GetWorldDeveloperHooks() {
    return g_hooks;
}
