#pragma once

// The hooks the engine asks before and after it spawns an entity from a spawn record:
// whether the record spawns, which variant and flags it gets, and the per-entity set-up.

#include <cstdint>

#include "engine/world/spawn_hooks.h"

// What the application state and the engine answer the hooks; the game's start-up and
// tests fill it.
struct SpawnHookAnswers {
    bool playerSpawnQuery;   // the application state's player-spawn query
    bool remapQuery;         // the application state's tier remap query
    bool playerCheck;        // the engine's player check of a player-name hash
    bool areaBit47;          // the current area record's bit 47
    bool parentAreaBit48;    // its parent record's bit 48
    bool recordBlocked;      // the engine reports the record's id as blocked
    uint64_t currentLinkId;  // the engine's current id for an attached link
    bool linkTaken;          // service 6 reports the link's id as taken
    bool overrideQuery;      // the engine's override query
    int32_t currentTier[5];  // the tiered-records setting per tier mode

    static void Reset();
};
SpawnHookAnswers* GetSpawnHookAnswers();

// A tier key's tier: the five tier keys give 0 to 4, any other key 6.
int32_t KindFromKey(uint64_t key);
// A tier-mode key's mode: 0 to 4, any other key (and none) 5.
int32_t TierModeFromKey(uint64_t key);

namespace SpawnHooks {

constexpr uint64_t kNoneKey = 0xe6f09b190519daa4;
constexpr uint64_t kPlayerType = 0x83b9dd509c75d218;
constexpr uint64_t kAreaGatedType = 0x99abc3a158822080;
constexpr uint64_t kPlayerNameKey = 0x82eb6fe7b75f7166;
constexpr uint64_t kSpawnSwitchKey = 0x759fb80387904097;
constexpr uint64_t kExactTierKey = 0x621c5b29633c1cce;
constexpr uint64_t kTierModeKey = 0xfec7dea3f8d70b31;
constexpr uint64_t kMinimumTierKey = 0xc615b0901c0160b3;
constexpr uint64_t kMaximumTierKey = 0xc631c6901c1a00cd;
constexpr uint64_t kForcedKeyA = 0x39d4850c0e899006;
constexpr uint64_t kForcedKeyB = 0x095e5a1ce3291897;
constexpr uint64_t kDefinitionKey = 0x9197d7324388538f;
constexpr uint64_t kOptionsSetUpType = 0x357e3049b8b9173d;
constexpr uint64_t kEngineSetUpType = 0xa1940a08d0718171;
constexpr uint64_t kRegisterEntityKey = 0xf89e4926c5c92089;
constexpr uint64_t kTickKey = 0xf6c4a628837850de;
constexpr uint64_t kAreaRecordsKey = 0xa39f0823779d9e4b;
constexpr uint64_t kEnterWorldKey = 0x31450b22bb21e1f0;
constexpr uint64_t kSecondaryKey = 0x369c85b7cb70ff88;
constexpr uint64_t kGroupKey = 0x95b1533c45e5182b;
constexpr uint64_t kGroupFirstKey = 0x929871cfa3aa6e01;
constexpr uint64_t kGroupSecondKey = 0x3774dbc5c4f448e0;
// Batch entities of the sortable kind, unless of either excluded kind, go to the sorted list.
constexpr uint64_t kSortedKind = 0x3701f119c2f4d8d0;
constexpr uint64_t kUnsortedKinds[2] = {0x14952548f253a0a3, 0x9ac5fba6ad7337b9};
constexpr uint32_t kUnforcedBlockFlag = 0x200;  // bit 9 of the spawn flags
constexpr int32_t kAnyTier = 6;
constexpr int32_t kTierModeNone = 5;

// The five selection values SelectVariant points to.
enum class Selection : int32_t { PlayerQueried, PlayerUnnamed, PlayerKnown, LinkTaken, TierFiltered };

// Whether the record passes its exact, minimum and maximum tiers.
bool PassesTierFilter(const SpawnRecord* record);
const Selection* SelectVariant(const SpawnRecord* record);  // null: no selection
bool ShouldSpawn(const SpawnRecord* record);
bool SpawnFlags(const SpawnRecord* record, uint32_t flags);
// The per-entity set-up after a spawn: the registrations its properties ask for, entering
// the world, and last the group registration, whose result it returns (0 without a group).
int32_t AfterSpawn(SpawnRecord* record, uint64_t first = 0, uint64_t second = 0);
void OnAttach(SpawnRecord* record);
// Hands the batch to the registries and the detail tiers, then files its sortable entities.
void AfterBatch(SpawnBatch* batch, uint64_t first = 0, uint64_t second = 0);
// Gives the engine the seven hooks in their order, its own default hook fifth.
void HandOver();

}  // namespace SpawnHooks
