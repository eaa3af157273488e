/*
 * Decides whether and how a spawn record becomes an entity, then files the new entity in the
 * registries its properties ask for. HandOver gives the engine the hook table. The hooks that
 * choose before a spawn read the record's keyed properties and one shared set of answers; those
 * that run afterwards work on the record's entity or on the batch. Variant selection and the spawn
 * decision share one tier filter, so they agree on which records their tier rules out. The answers
 * start as false and zero and have to be filled before the hooks can give meaningful results.
 */
#include "app/spawn_hooks.h"

#include "engine/core/name_hash.h"
#include "engine/world/entity.h"
#include "world/world_entity_manager.h"

namespace {

// A key's position is its tier, so reordering the entries changes what every record's tier keys
// mean.
constexpr uint64_t kTierKeys[5] = {0xf0409fb1408a63ee, 0x21159d601e3fd4bb, 0x61053f0e3ebbd272,
                                   0x2e3ab4cc7418679c, 0x363a4907f2d899c4};
constexpr uint64_t kTierModeKeys[5] = {0x4580fab03b7eb9c0, 0x86b763d7737144cb, 0x9939be85b1ebf7ff,
                                       0x034d5a1bef245df2, 0x17cff00edee11d3c};
// The remap the application state may ask for: 0 -> 0, 1 -> 2, 2 -> 3, 3 or 4 -> 4.
constexpr int32_t kRemappedTier[5] = {0, 2, 3, 4, 4};

using SpawnHooks::Selection;
// In the order of the Selection enumerators. SelectVariant returns addresses into this array, so
// it needs static storage.
constexpr Selection kSelections[5] = {Selection::PlayerQueried, Selection::PlayerUnnamed,
                                      Selection::PlayerKnown, Selection::LinkTaken, Selection::TierFiltered};

SpawnHookAnswers answers;

// The tier in force for the record's tier mode. A record without a known mode gets tier 0, and a
// setting outside 0 to 4 also falls back to 0, which keeps the remap lookup in range. Example:
// mode 2 with currentTier[2] = 1 gives 1, or 2 when the remap is asked for.
int32_t CurrentTier(const SpawnRecord* record) {
    const int32_t mode = TierModeFromKey(SpawnRecord::Get(record, SpawnHooks::kTierModeKey, 0));
    int32_t tier = mode < SpawnHooks::kTierModeNone ? answers.currentTier[mode] : 0;
    if (tier < 0 || tier > 4) tier = 0;
    return answers.remapQuery ? kRemappedTier[tier] : tier;
}

// The flag is tested before the link is read. A link whose id equals the engine's current one
// never counts as taken.
bool HasTakenLink(const SpawnRecord* record) {
    if ((record->flags & SpawnRecord::kAttachedLinkFlag) == 0) return false;
    return record->attachedLink.id != answers.currentLinkId && answers.linkTaken;
}

// The player-name property's hash, 0 when the record names nobody.
uint64_t PlayerNameHash(const SpawnRecord* record) {
    return HashName64(SpawnRecord::GetText(record, SpawnHooks::kPlayerNameKey, ""));
}

// Outside replay mode always; inside it only when the replay object accepts.
bool ReplayAllows() {
    return !SpawnRegistries::InReplayMode() || SpawnRegistries::ReplayAccepts();
}

bool IsOfKind(const WorldEntity* entity, uint64_t kind) {
    return IsOfClass(entity->typeRecord, TypeRegistry::Find(kind));
}

// Accepts null, since a batch's list may hold empty places.
bool IsSortable(const WorldEntity* entity) {
    if (entity == nullptr || !IsOfKind(entity, SpawnHooks::kSortedKind)) return false;
    return !IsOfKind(entity, SpawnHooks::kUnsortedKinds[0]) &&
           !IsOfKind(entity, SpawnHooks::kUnsortedKinds[1]);
}

// Adapts the typed return value to the untyped pointer the hook table expects.
const void* SelectVariantHook(const SpawnRecord* record) {
    return SpawnHooks::SelectVariant(record);
}

}  // namespace

void SpawnHookAnswers::Reset() {
    answers = SpawnHookAnswers{};
}

SpawnHookAnswers* GetSpawnHookAnswers() {
    return &answers;
}

int32_t KindFromKey(uint64_t key) {
    for (int32_t i = 0; i < 5; ++i) {
        if (kTierKeys[i] == key) return i;
    }
    return SpawnHooks::kAnyTier;
}

int32_t TierModeFromKey(uint64_t key) {
    for (int32_t i = 0; i < 5; ++i) {
        if (kTierModeKeys[i] == key) return i;
    }
    return SpawnHooks::kTierModeNone;
}

namespace SpawnHooks {

bool PassesTierFilter(const SpawnRecord* record) {
    const int32_t exact = KindFromKey(SpawnRecord::Get(record, kExactTierKey, kNoneKey));
    const int32_t current = CurrentTier(record);
    // A record without an exact tier reads as kNoneKey, which is no tier key and so gives
    // kAnyTier: no exact test.
    if (exact != kAnyTier && exact != current) return false;
    const uint64_t minimumKey = SpawnRecord::Get(record, kMinimumTierKey, kNoneKey);
    const uint64_t maximumKey = SpawnRecord::Get(record, kMaximumTierKey, kNoneKey);
    // Both bounds are inclusive: current tier 2 passes a minimum of 2 and a maximum of 2. An
    // unknown key gives 6, so as a minimum it lies above every tier and fails the record, while as
    // a maximum it limits nothing.
    const bool aboveMinimum = minimumKey == kNoneKey || current >= KindFromKey(minimumKey);
    const bool belowMaximum = maximumKey == kNoneKey || KindFromKey(maximumKey) >= current;
    return aboveMinimum && belowMaximum;
}

// Later checks overwrite earlier ones, so a failed tier filter wins over a taken link, and a taken
// link over the player cases. Among the player cases the first match wins.
const Selection* SelectVariant(const SpawnRecord* record) {
    const Selection* selection = nullptr;
    if (record->typeKey == kPlayerType) {
        if (answers.playerSpawnQuery) {
            selection = &kSelections[0];
        } else if (PlayerNameHash(record) == 0) {
            selection = &kSelections[1];
        } else if (answers.playerCheck) {
            selection = &kSelections[2];
        }
    }
    if (HasTakenLink(record)) selection = &kSelections[3];
    if (!PassesTierFilter(record)) selection = &kSelections[4];
    return selection;
}

bool ShouldSpawn(const SpawnRecord* record) {
    if (!PassesTierFilter(record)) return false;
    // A player record is settled in this block; it never reaches the link and switch checks below.
    if (record->typeKey == kPlayerType) {
        if (answers.playerSpawnQuery) return false;
        return PlayerNameHash(record) != 0 && !answers.playerCheck;
    }
    if (record->typeKey == kAreaGatedType) {
        // Either area bit lets the record spawn at once, ahead of the blocked, link and switch
        // checks. With neither bit, a record that is not blocked still has to pass the last two.
        if (answers.areaBit47 || answers.parentAreaBit48) return true;
        if (answers.recordBlocked) return false;
    }
    if (HasTakenLink(record)) return false;
    // A missing switch reads as 0 and lets the record spawn; a non-zero one needs the override
    // query.
    return SpawnRecord::Get(record, kSpawnSwitchKey, 0) == 0 || answers.overrideQuery;
}

// Refuses only when bit 9 is set and nothing forces the record; flags without that bit always
// pass.
bool SpawnFlags(const SpawnRecord* record, uint32_t flags) {
    const bool forced = record->typeKey == kPlayerType || SpawnRecord::Get(record, kForcedKeyA, 0) != 0 ||
                        SpawnRecord::Get(record, kForcedKeyB, 0) != 0;
    return (flags & kUnforcedBlockFlag) == 0 || forced;
}

int32_t AfterSpawn(SpawnRecord* record, uint64_t /*first*/, uint64_t /*second*/) {
    WorldEntity* entity = record->entity;
    if (entity == nullptr) return 0;
    // Marks the record when a replay is running that does not hold this entity.
    if (SpawnRegistries::InReplayMode() && !SpawnRegistries::ReplayHolds(entity)) {
        record->flags |= SpawnRecord::kMarkedFlag;
    }
    const uint64_t definition = SpawnRecord::Get(record, kDefinitionKey, 0);
    // In replay mode the definition and tick registrations also need the replay's consent; the
    // other registrations here do not ask for it.
    if (definition != 0 && ReplayAllows())
        SpawnRegistries::Add(SpawnRegistry::KeyedDefinition, entity, definition);
    if (record->typeKey == kOptionsSetUpType) SpawnRegistries::Add(SpawnRegistry::OptionsTypeSetUp, entity);
    if (record->typeKey == kEngineSetUpType) SpawnRegistries::Add(SpawnRegistry::EngineTypeSetUp, entity);
    if (SpawnRecord::Get(record, kRegisterEntityKey, 0) != 0)
        SpawnRegistries::Add(SpawnRegistry::Entities, entity);
    const uint64_t tick = SpawnRecord::Get(record, kTickKey, 0);
    if (tick != 0 && ReplayAllows()) SpawnRegistries::Add(SpawnRegistry::TickScheduler, entity, tick);
    if (SpawnRecord::Get(record, kAreaRecordsKey, 0) != 0)
        SpawnRegistries::Add(SpawnRegistry::AreaRecords, entity);
    if (SpawnRecord::Get(record, kEnterWorldKey, 0) != 0) {
        if (WorldEntityManager* manager = GetWorldEntityManager())
            WorldEntityManager::EnterEntity(manager, entity);
    }
    if (SpawnRecord::GetInt32(record, kSecondaryKey, 0) != 0)
        SpawnRegistries::Add(SpawnRegistry::Secondary, entity);
    const int32_t group = SpawnRecord::GetInt32(record, kGroupKey, 0);
    if (group == 0) return group;
    SpawnRegistries::Add(SpawnRegistry::Groups, entity, SpawnRecord::Get(record, kGroupFirstKey, 0),
                         SpawnRecord::Get(record, kGroupSecondKey, 0));
    // Read directly after the group is added, so it is that registration's result which is
    // returned.
    return SpawnRegistries::GroupResult();
}

void OnAttach(SpawnRecord* record) {
    WorldEntity* entity = record->entity;
    if (entity == nullptr) return;
    if (SpawnRecord::GetInt32(record, kGroupKey, 0) != 0) {
        SpawnRegistries::Add(SpawnRegistry::GroupAttach, entity, static_cast<uint64_t>(entity->id));
    }
    const uint64_t tick = SpawnRecord::Get(record, kTickKey, 0);
    // Needs a valid entity handle and, unlike AfterSpawn, does not ask the replay.
    if (entity->GetHandle().IsValid() && tick != 0)
        SpawnRegistries::Add(SpawnRegistry::TickScheduler, entity, tick);
}

void AfterBatch(SpawnBatch* batch, uint64_t /*first*/, uint64_t /*second*/) {
    SpawnRegistries::Add(SpawnRegistry::BatchFirst, batch);
    SpawnRegistries::Add(SpawnRegistry::BatchSecond, batch);
    SpawnRegistries::Add(SpawnRegistry::BatchAreaRecords, batch);
    // The batch's characters take their detail tiers at once rather than a frame later.
    if (WorldEntityManager* manager = GetWorldEntityManager()) WorldEntityManager::AssignDetailTiers(manager);
    SpawnRegistries::Add(SpawnRegistry::BatchLast, batch);
    // A batch without an entity list files nothing, whatever its count says.
    for (uint32_t i = 0; batch->entities != nullptr && i < batch->count; ++i) {
        if (IsSortable(batch->entities[i]))
            SpawnRegistries::Add(SpawnRegistry::SortedList, batch->entities[i]);
    }
    // Comes after the loop, so the list is finished only once every sortable entity is in it, and
    // also when there was none.
    SpawnRegistries::Add(SpawnRegistry::SortedListFinished, batch);
}

void HandOver() {
    // The entries are matched by position, so their order must follow the engine's table.
    SetSpawnHookTable({&SelectVariantHook, &ShouldSpawn, &SpawnFlags, &AfterSpawn, &EngineDefaultSpawnHook,
                       &OnAttach, &AfterBatch});
}

}  // namespace SpawnHooks
