#include "app/spawn_hooks.h"

#include "character/core/name_hash.h"
#include "world/world_entity_manager.h"

namespace {

constexpr uint64_t kTierKeys[5] = {0xf0409fb1408a63ee, 0x21159d601e3fd4bb, 0x61053f0e3ebbd272, 0x2e3ab4cc7418679c,
                                   0x363a4907f2d899c4};
constexpr uint64_t kTierModeKeys[5] = {0x4580fab03b7eb9c0, 0x86b763d7737144cb, 0x9939be85b1ebf7ff,
                                       0x034d5a1bef245df2, 0x17cff00edee11d3c};
// The remap the application state may ask for: 0 -> 0, 1 -> 2, 2 -> 3, 3 or 4 -> 4.
constexpr int32_t kRemappedTier[5] = {0, 2, 3, 4, 4};

using SpawnHooks::Selection;
constexpr Selection kSelections[5] = {Selection::PlayerQueried, Selection::PlayerUnnamed, Selection::PlayerKnown,
                                      Selection::LinkTaken, Selection::TierFiltered};

SpawnHookAnswers answers;

int32_t CurrentTier(const SpawnRecord* record) {
    const int32_t mode = TierModeFromKey(SpawnRecord::Get(record, SpawnHooks::kTierModeKey, 0));
    int32_t tier = mode < SpawnHooks::kTierModeNone ? answers.currentTier[mode] : 0;
    if (tier < 0 || tier > 4) tier = 0;
    return answers.remapQuery ? kRemappedTier[tier] : tier;
}

bool HasTakenLink(const SpawnRecord* record) {
    if ((record->flags & SpawnRecord::kAttachedLinkFlag) == 0) return false;
    return record->attachedLinkId != answers.currentLinkId && answers.linkTaken;
}

// The player-name property's hash, 0 when the record names nobody.
uint64_t PlayerNameHash(const SpawnRecord* record) {
    return SpawnRecord::Get(record, SpawnHooks::kPlayerNameKey, 0);
}

}  // namespace

uint64_t SpawnRecord::Get(const SpawnRecord* record, uint64_t key, uint64_t fallback) {
    for (int32_t i = 0; i < record->propertyCount && i < kPropertyCapacity; ++i) {
        if (record->properties[i].key == key) return record->properties[i].value;
    }
    return fallback;
}

bool SpawnRecord::Set(SpawnRecord* record, uint64_t key, uint64_t value) {
    for (int32_t i = 0; i < record->propertyCount; ++i) {
        if (record->properties[i].key != key) continue;
        record->properties[i].value = value;
        return true;
    }
    if (record->propertyCount >= kPropertyCapacity) return false;
    record->properties[record->propertyCount++] = {key, value};
    return true;
}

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
    if (exact != kAnyTier && exact != current) return false;
    const uint64_t minimumKey = SpawnRecord::Get(record, kMinimumTierKey, kNoneKey);
    const uint64_t maximumKey = SpawnRecord::Get(record, kMaximumTierKey, kNoneKey);
    const bool aboveMinimum = minimumKey == kNoneKey || current >= KindFromKey(minimumKey);
    const bool belowMaximum = maximumKey == kNoneKey || KindFromKey(maximumKey) >= current;
    return aboveMinimum && belowMaximum;
}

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
    if (record->typeKey == kPlayerType) {
        if (answers.playerSpawnQuery) return false;
        return PlayerNameHash(record) != 0 && !answers.playerCheck;
    }
    if (record->typeKey == kAreaGatedType) {
        if (answers.areaBit47 || answers.parentAreaBit48) return true;
        if (answers.recordBlocked) return false;
    }
    if (HasTakenLink(record)) return false;
    return SpawnRecord::Get(record, kSpawnSwitchKey, 0) == 0 || answers.overrideQuery;
}

bool SpawnFlags(const SpawnRecord* record, uint32_t flags) {
    const bool forced = record->typeKey == kPlayerType || SpawnRecord::Get(record, kForcedKeyA, 0) != 0 ||
                        SpawnRecord::Get(record, kForcedKeyB, 0) != 0;
    return (flags & kUnforcedBlockFlag) == 0 || forced;
}

int32_t AfterSpawn(SpawnRecord* record, uint64_t /*a*/, uint64_t /*b*/) {
    if (record->entity != nullptr && SpawnRecord::Get(record, kEnterWorldKey, 0) != 0) {
        if (WorldEntityManager* manager = GetWorldEntityManager()) {
            WorldEntityManager::EnterEntity(manager, record->entity);
        }
    }
    return static_cast<int32_t>(SpawnRecord::Get(record, kGroupKey, 0));
}

}  // namespace SpawnHooks
