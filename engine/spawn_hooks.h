#pragma once

// The seven hooks through which the engine asks the game about spawn records: whether a
// record spawns, its variant and flags, and what follows an entity's or a batch's spawn.
// The game hands them over once at start-up; the engine's own default hook sits in the
// fifth slot. Records are the engine's and pass through as opaque pointers.

#include <cstdint>

using SpawnSelectVariantHook = const void* (*)(const void* record);
using SpawnShouldSpawnHook = bool (*)(const void* record);
using SpawnFlagsHook = bool (*)(const void* record, uint32_t flags);
using SpawnAfterSpawnHook = int32_t (*)(void* entityRecord, uint64_t first, uint64_t second);
using SpawnDefaultHook = void (*)(void* record);
using SpawnOnAttachHook = void (*)(void* entityRecord);
using SpawnAfterBatchHook = void (*)(void* batchRecord, uint64_t first, uint64_t second);

// The slots in the order they are handed over.
struct SpawnHookTable {
    SpawnSelectVariantHook selectVariant;
    SpawnShouldSpawnHook shouldSpawn;
    SpawnFlagsHook spawnFlags;
    SpawnAfterSpawnHook afterSpawn;
    SpawnDefaultHook engineDefault;
    SpawnOnAttachHook onAttach;
    SpawnAfterBatchHook afterBatch;
};

// The engine's own hook of the fifth slot: nothing to add to a record here.
void EngineDefaultSpawnHook(void* record);

// Installs the table whole; every later spawn-record decision reads it.
void SetSpawnHookTable(const SpawnHookTable& table);
const SpawnHookTable& GetSpawnHookTable();

// The engine's definition-reader slot: fills a record from a definition; returns the record.
using DefinitionReader = void* (*)(void* record, const void* definition);
void SetDefinitionReader(DefinitionReader reader);
DefinitionReader GetDefinitionReader();

// Empties every slot.
void ResetSpawnHooksForTests();
