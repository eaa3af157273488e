#pragma once

// The records the event service reads from content: kind records of the kind table, response
// definitions with their entries and details, alias records, the response choice tables of
// the keyed index and the reference a performer keeps to its definition.

#include <cstdint>

#include "engine/world/entity.h"

// The registry tag a response definition is filed with.
constexpr uint64_t kResponseDefinitionTag = 0x956a152fb15efc31;
// The key related to every other key.
constexpr uint64_t kWildcardKey = 0xe6f7b419052023cd;

namespace FamilyB {

// A record of the kind table: a member of a group of kinds. The world's tracker has a record
// of the same short name, so this one lives in the event service's namespace.
struct KindRecord {
    const char* name;
    uint64_t memberKey;
    uint64_t groupKey;
    uint64_t classFlag;  // non-zero: the second class
    uint8_t flagByte;    // bit 0: suppressed
    float value;
    const void* definition;   // the definition the record refers to, or null
    uint8_t keep = 0;         // the participant keeps its resource across assignments
    uint64_t defaultKey = 0;  // the idle request key when the owner's record names none
};

}  // namespace FamilyB

// The kind table as the content set holds it.
struct KindTableVector {
    int32_t count;
    const FamilyB::KindRecord* records;
};

// A detail of a definition entry: a registry record whose first word is its key.
struct DefinitionDetail {
    uint64_t key;
    uint64_t useKey;  // the key its use stamps are kept under
    uint8_t policy;
    const char* text;
};

struct DefinitionEntry {
    uint64_t key;
    uint16_t chance;  // half precision
    int16_t cursor;
    int32_t detailCount;
    const DefinitionDetail* details;
};

struct ResponseDefinition {
    uint64_t identity;
    uint8_t type;  // 0..27
    uint64_t flags;
    uint8_t flagByte;  // bit 6 or 7: a network notice even in quiet mode; bit 7 forces it
    uint16_t chance;   // half precision, as the next two
    uint16_t range;
    uint16_t level;
    uint8_t policy;
    uint8_t entryCount;
    const DefinitionEntry* entries;
    uint16_t lastUseFrame;  // the frame it last started a performer in

    bool HasFlag(int32_t bit) const { return ((flags >> bit) & 1) != 0; }
};

// A record of the alias group: an alias key, the name it stands for and its definition.
struct AliasRecord {
    uint64_t key;
    const char* name;
    uint64_t definitionKey;
};

// A candidate of a response choice table: its key and a word of its own.
struct ResponseCandidate {
    uint64_t key;
    uint64_t word;
};

// A table of the response-table index: its key, its candidates and one criteria record per
// candidate (the rule store's).
struct ResponseChoiceTable {
    uint64_t key;
    int32_t candidateCount;
    const ResponseCandidate* candidates;
    const void* const* criteria;
    // When a performer last started from the table: the frame and the game time.
    mutable uint32_t frameWord = 0;
    mutable int64_t timeWord = 0;
};

// The reference a performer keeps to the definition, entry and detail it performs.
struct DefinitionRef {
    const ResponseDefinition* definition;
    const DefinitionDetail* detail;
    const DefinitionEntry* entry;
    EntityHandle target;
    int32_t targetSlot;  // -1: none
    int32_t detailIndex;
    uint64_t responseKey;
    uint64_t overrideWord;
    uint64_t nameKey;
    uint64_t settingsKey;
    uint8_t type;
    uint8_t flags;
};
