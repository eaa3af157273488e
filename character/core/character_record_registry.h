#pragma once

// Characters filed by what their tuning record names them by: the record key (kind 2) and the
// script id (kind 1). A character asks for each with its tuning record's enter flags; entering
// characters file themselves from the frame's workers, so the registry takes its own lock.

#include <cstdint>
#include <mutex>

#include "engine/world/entity.h"

class Character;

struct CharacterRecordEntry {
    int32_t kind = 0;
    uint64_t key = 0;
    EntityHandle character;
};

struct CharacterRecordRegistry {
    static constexpr int32_t kCapacity = 64;
    static constexpr int32_t kScriptIdKind = 1;
    static constexpr int32_t kRecordKeyKind = 2;
    // The tuning record's enter flags that ask for each kind.
    static constexpr uint8_t kByRecordKeyFlag = 0x04;
    static constexpr uint8_t kByScriptIdFlag = 0x08;

    std::mutex lock;
    CharacterRecordEntry entries[kCapacity];
    int32_t count = 0;

    // Files the character under each key its tuning record asks for (a key of 0 is not filed,
    // nor anything when the registry is full); the entries filed.
    static int32_t RegisterFromTuning(CharacterRecordRegistry* registry, Character* character);
    // Drops every entry of the character.
    static void Unregister(CharacterRecordRegistry* registry, const Character* character);
    // The live character filed under the kind and key, or null.
    static Character* Find(CharacterRecordRegistry* registry, int32_t kind, uint64_t key);
    static int32_t Count(CharacterRecordRegistry* registry);
    static void Reset(CharacterRecordRegistry* registry);
};

// The registry the characters of the world file themselves in.
CharacterRecordRegistry* GetCharacterRecordRegistry();
