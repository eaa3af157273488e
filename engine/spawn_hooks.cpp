/*
 * Holds one hook table and one reader pointer, both empty at first; the table getter returns a
 * reference to the live table, so later installs show through it.
 */
#include "engine/spawn_hooks.h"

namespace {
SpawnHookTable g_table = {};
DefinitionReader g_definitionReader = nullptr;
}  // namespace

void EngineDefaultSpawnHook(void*) {}

void SetSpawnHookTable(const SpawnHookTable& table) { g_table = table; }

const SpawnHookTable& GetSpawnHookTable() { return g_table; }

void SetDefinitionReader(DefinitionReader reader) { g_definitionReader = reader; }

DefinitionReader GetDefinitionReader() { return g_definitionReader; }

void ResetSpawnHooksForTests() {
    g_table = {};
    g_definitionReader = nullptr;
}
