#pragma once

// The profile registry: the player's profile records (the current one, its owner, named flags
// and keyed progress entries) as the game's option and unlock code reads them. Named
// PlayerProfileRecord here, since the engine's profile scopes already use ProfileRecord.

#include <cstdint>

// The key of the entry whose word is a profile record's progress level.
constexpr uint32_t ProfileProgressKey = 0x70726f67;

struct PlayerProfileSubRecord {
    uint8_t flag;
};

struct PlayerProfileEntry {
    uint64_t key;
    int16_t progressWord;
};

struct PlayerProfileRecord {
    uint64_t id;
    const PlayerProfileSubRecord* sub;
    const PlayerProfileRecord* owner;
    uint64_t flags;
    const PlayerProfileEntry* entries;
    int32_t entryCount;

    // The entry under `key`, or null.
    static const PlayerProfileEntry* FindEntry(const PlayerProfileRecord* record, uint64_t key);
};

namespace ProfileRegistry {
const PlayerProfileRecord* GetCurrent();
void SetCurrent(const PlayerProfileRecord* record);
const PlayerProfileRecord* GetOwnerRecord(const PlayerProfileRecord* record);
bool TestFlag(uint64_t key);
void SetFlag(uint64_t key, bool on);
void Reset();
}  // namespace ProfileRegistry
