/*
 * Holds one hook table, zeroed before dynamic initialisers run, so early registration survives.
 */
#include "character/class/character_world_hooks.h"

namespace {
CharacterWorldHooks g_hooks = {};
}  // namespace

bool SetCharacterWorldHooks(const CharacterWorldHooks& hooks) {
    g_hooks = hooks;
    return true;
}

const CharacterWorldHooks& GetCharacterWorldHooks() {
    return g_hooks;
}
