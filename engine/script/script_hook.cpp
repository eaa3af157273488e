/*
 * Finds hooks by name; the cast is unchecked, so the name must be registered with a ScriptHook.
 */
#include "engine/script/script_hook.h"

#include "engine/world/world.h"

ScriptHook* ScriptHook::Find(uint64_t name) {
    return static_cast<ScriptHook*>(NameRegistry::Get(name));
}
