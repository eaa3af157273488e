#pragma once

// The entry tables a character's link definition names: per object kind, the entries a link
// component may enter an object by, and per owner category a group of such tables. Tables are
// filed in the name registry as sorted key tables.

#include <cstdint>

// The four registry keys of an owner's link definition.
struct CharacterLinkDefinition {
    uint64_t kindRegistry = 0;
    uint64_t categoryRegistry = 0;
    uint64_t altKindRegistry = 0;
    uint64_t rigKey = 0;
};

struct KindEntry {
    uint64_t key;
    uint64_t words[3] = {};
    float rate = 1.0f;
    float limit = -1.0f;
    uint64_t wordsB[2] = {};
    uint64_t name = 0x61053f0e3ebbd272;
    int32_t index = 0;
    float valueA = -1.0f;
    uint64_t wordC = 0;
    float valueB = -1.0f;
    float valueC = -1.0f;
    uint64_t wordsD[3] = {};
    uint64_t track = 0x5fed8d7a1d8cf89;
    uint64_t wordsE[2] = {};

    explicit KindEntry(uint64_t entryKey = 0) : key(entryKey) {}
};

struct CategoryEntry {
    uint64_t firstKey;
    uint64_t word = 0;
    int32_t index = 0;
    uint64_t name = 0x61053f0e3ebbd272;
    uint8_t byte = 0;
    uint64_t wordA = 0;
    uint64_t wordB = 0;
    uint64_t secondKey = 0;  // names the entry when set
    float blend = 0.2f;
    float reach = 1.5f;
    float angle = 15.0f;
    float zero = 0.0f;
    float values[3] = {-1.0f, -1.0f, -1.0f};
    uint64_t wordsC[3] = {};
    int32_t indexB = 0;
    uint64_t wordD = 0;

    explicit CategoryEntry(uint64_t key = 0) : firstKey(key) {}
};

struct KindEntryList {
    const KindEntry* entries;
    int32_t count;
};
struct CategoryEntryList {
    const CategoryEntry* entries;
    int32_t count;
};

// The key of an object kind in a kind table; 0 for a kind outside 0 to 4.
uint64_t LinkKindKey(int32_t kind);
// The group key of an owner category in a category table.
uint64_t LinkCategoryGroup(int32_t category);
constexpr uint64_t kLinkDefaultGroup = 0xebada5168620c5fe;

// The kind's entry list in the kind table filed under the registry key, or null.
const KindEntryList* FindLinkKindEntries(uint64_t registryKey, int32_t kind);
// The list for (the category's group, the kind) in the category table under the registry key;
// the default group's list for the kind when the category's group has none; else null.
const CategoryEntryList* FindLinkCategoryEntries(uint64_t registryKey, int32_t category, int32_t kind);
