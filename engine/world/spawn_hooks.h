#pragma once

// Spawn records and the seven hooks through which the engine asks the game about them:
// whether a record spawns, its variant and flags, and what follows an entity's or a batch's
// spawn. The game hands the hooks over once at start-up; the engine's own default hook sits
// in the fifth slot. Below them, the engine's registries that the after-spawn hooks fill,
// kept as observable records.

#include <cstdint>

class WorldEntity;

// A data record with a 64-bit type key and a keyed property table.
struct SpawnRecord {
    static constexpr uint32_t kAttachedLinkFlag = 0x20;  // bit 5 of flags
    static constexpr uint32_t kMarkedFlag = 0x2;         // bit 1 of flags: set after spawn in replay mode
    static constexpr int32_t kPropertyCapacity = 16;

    struct Property {
        uint64_t key;
        uint64_t value;
        const char* text;  // text properties; null for plain values
    };
    struct Link {
        uint64_t id;
    };

    uint64_t typeKey;
    uint32_t flags;
    Link attachedLink;
    Property properties[kPropertyCapacity];
    int32_t propertyCount;
    WorldEntity* entity;  // the spawned entity, for the after-spawn hooks

    // The value under key, or the fallback when the record has none.
    static uint64_t Get(const SpawnRecord* record, uint64_t key, uint64_t fallback);
    static int32_t GetInt32(const SpawnRecord* record, uint64_t key, int32_t fallback);
    static uint8_t GetByte(const SpawnRecord* record, uint64_t key, uint8_t fallback);
    // The text under key; the fallback when the record has none or the property is no text.
    static const char* GetText(const SpawnRecord* record, uint64_t key, const char* fallback);
    // Stores or replaces a property; false when the table is full.
    static bool Set(SpawnRecord* record, uint64_t key, uint64_t value);
    static bool SetText(SpawnRecord* record, uint64_t key, const char* text);
};

// The entities one spawn batch made.
struct SpawnBatch {
    WorldEntity* const* entities;
    uint32_t count;
};

using SpawnSelectVariantHook = const void* (*)(const SpawnRecord* record);
using SpawnShouldSpawnHook = bool (*)(const SpawnRecord* record);
using SpawnFlagsHook = bool (*)(const SpawnRecord* record, uint32_t flags);
using SpawnAfterSpawnHook = int32_t (*)(SpawnRecord* entityRecord, uint64_t first, uint64_t second);
using SpawnDefaultHook = void (*)(SpawnRecord* record);
using SpawnOnAttachHook = void (*)(SpawnRecord* entityRecord);
using SpawnAfterBatchHook = void (*)(SpawnBatch* batch, uint64_t first, uint64_t second);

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
void EngineDefaultSpawnHook(SpawnRecord* record);

// Installs the table whole; every later spawn-record decision reads it.
void SetSpawnHookTable(const SpawnHookTable& table);
const SpawnHookTable& GetSpawnHookTable();

// The engine's definition-reader slot: fills a record from a definition; returns the record.
using DefinitionReader = void* (*)(void* record, const void* definition);
void SetDefinitionReader(DefinitionReader reader);
DefinitionReader GetDefinitionReader();

// Empties every slot.
void ResetSpawnHooksForTests();

// The engine's registries that spawned entities and batches are handed to.
enum class SpawnRegistry : int32_t {
    KeyedDefinition,  // an entity with a definition key (subsystem 20's keyed reader)
    OptionsTypeSetUp,
    EngineTypeSetUp,
    Entities,
    TickScheduler,  // an entity's tick under a value
    AreaRecords,
    WorldEntry,
    Secondary,
    Groups,       // registered under two values; answers a result
    GroupAttach,  // an entity's id attached to its group
    BatchFirst,   // the first of the engine's two batch registries
    BatchSecond,
    BatchAreaRecords,
    BatchLast,
    SortedList,  // entities added to the engine's sorted list
    SortedListFinished,
    Count,
};

struct SpawnRegistration {
    SpawnRegistry registry;
    const void* subject;  // the entity or the batch
    uint64_t first;
    uint64_t second;
};

namespace SpawnRegistries {
constexpr int32_t kCapacity = 512;

// Records one hand-over; a full log keeps what it has and counts the rest as dropped.
void Add(SpawnRegistry registry, const void* subject, uint64_t first = 0, uint64_t second = 0);
int32_t Count(SpawnRegistry registry);
// The latest registration with that registry, or null.
const SpawnRegistration* Last(SpawnRegistry registry);
bool Holds(SpawnRegistry registry, const void* subject);
// What registering with the group registry answers (0 unless a test sets it).
int32_t GroupResult();
void SetGroupResult(int32_t result);

// The engine's replay mode, its registry of entities and whether its replay object accepts.
bool InReplayMode();
void SetReplayMode(bool on);
bool ReplayHolds(const WorldEntity* entity);
void AddToReplay(const WorldEntity* entity);
bool ReplayAccepts();
void SetReplayAccepts(bool accepts);

void Reset();
}  // namespace SpawnRegistries
