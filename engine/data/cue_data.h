#pragma once

// The engine data cue names are assembled from: key-to-text tables, cue sets (published in
// one registry of sorted ids), and named text records (a text, a variant text and flags per
// key). Records come from the start-up data and live until Reset.

#include <cstdint>

class PropertyTree;

// The slots of a cue set's texts, each at its fixed place.
enum class CueSetSlot : int32_t {
    Prefix,
    Suffix,
    AlternateSuffix,
    FirstEvent,
    SecondEvent,
    HeldObject0,
    HeldObject1,
    HeldObject2,
    HeldObject3,
    State0,
    State1,
    State2,
    State3,
};
constexpr int32_t kCueSetSlotCount = 13;

struct CueSetPartTexts {
    const char* texts[6];
};
struct CueSetKindTexts {
    const char* texts[3];
};

struct CueSet {
    uint64_t id;
    const char* texts[kCueSetSlotCount];  // null or "" for an empty slot
    uint16_t flags;
    int16_t priority;
    const CueSetPartTexts* partTexts;  // null when missing
    const CueSetKindTexts* kindTexts;

    static const char* Text(const CueSet* set, CueSetSlot slot) {
        return set->texts[static_cast<int32_t>(slot)];
    }
};

// The cue-set registry, filed under kCueSetRegistryName: ids ascending, sets parallel.
constexpr uint64_t kCueSetRegistryName = 0x1a1434933d069956;
struct CueSetRegistry {
    int32_t count;
    const uint64_t* ids;
    CueSet* const* sets;
};

// A key-to-text table: entries sorted by key, ascending unsigned.
struct KeyTextEntry {
    const char* text;
    uint64_t key;
};
struct KeyTextTable {
    uint32_t count;
    const KeyTextEntry* entries;
};

struct NamedTextRecord {
    static constexpr uint8_t kLayeringFlag = 0x01;

    uint64_t key;
    const char* text;
    const char* variantText;
    uint8_t flags;

    // The record filed under the key, or null.
    static const NamedTextRecord* Find(uint64_t key);
};

namespace CueData {

// {"key": table name, "entries": [[key text, text], ...]}: filed by its name hash.
bool AddKeyTextTableFromData(uint64_t name, const PropertyTree* data, const char** whyRefused);
// {"key": id, "prefix", "suffix", "alternateSuffix", "firstEvent", "secondEvent": text,
// "heldObjects", "states": [4 texts], "parts": [6 texts], "kinds": [3 texts], "flags",
// "priority"}: filed in the registry.
bool AddCueSetFromData(uint64_t id, const PropertyTree* data, const char** whyRefused);
// {"key": key, "text", "variantText": text, "layering": bool}.
bool AddNamedTextFromData(uint64_t key, const PropertyTree* data, const char** whyRefused);
// Files a set made in code (tests, tools); the set must outlive its filing.
void FileCueSet(CueSet* set);
void FileKeyTextTable(uint64_t name, const KeyTextTable* table);
void FileNamedText(const NamedTextRecord* record);
// Unfiles and frees every record.
void Reset();

}  // namespace CueData
