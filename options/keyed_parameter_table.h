#pragma once

// Keyed global parameter tables, built from the option that a 64-bit key names.

#include <cstdint>

struct KeyedParameterTable {
    uint64_t key;
    const void* option;  // the named option record, or null when none is registered
    bool built;

    static void Build(KeyedParameterTable* table, uint64_t key, KeyedParameterTable** out);
};

// The two process-wide tables the game build makes.
KeyedParameterTable* GetKeyedParameterTable(int32_t index);

// A definition reader the game build installs in the engine; the build never calls it.
void* FillRecordFromDefinition(void* record, const void* definition);
// The field reader of the same kind, handed to the engine in its start-up record.
void* DefinitionFieldReader(void* record, const void* definition);
