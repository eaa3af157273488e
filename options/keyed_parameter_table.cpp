/*
 * Holds two tables that start out zeroed, fills a given table with the registry's answer for its
 * key, and has two readers that return their record unchanged.
 */
#include "options/keyed_parameter_table.h"

#include "engine/world/world.h"

namespace {
KeyedParameterTable g_tables[2] = {};
}

void KeyedParameterTable::Build(KeyedParameterTable* table, uint64_t key, KeyedParameterTable** out) {
    table->key = key;
    table->option = NameRegistry::Get(key);
    table->built = true;
    *out = table;
}

KeyedParameterTable* GetKeyedParameterTable(int32_t index) { return &g_tables[index]; }

void* FillRecordFromDefinition(void* record, const void*) { return record; }

void* DefinitionFieldReader(void* record, const void*) {
    return record;
}
