#pragma once

// A character's reference to its type: the definition key, the type record it resolved to,
// and the record's list of behaviour modules.

#include <cstdint>

#include "engine/data/named_ref.h"
#include "engine/world/named_records.h"

// One module the type lists: its table index, and whether the module is opt-in (1: it may run
// only on an activation request). The other words belong to the type's data.
struct ModuleListEntry {
    uint32_t moduleIndex;
    uint32_t words[3];
    int32_t optIn;
    uint32_t tail;
};
static_assert(sizeof(ModuleListEntry) == 24);

// The order of the list is the priority order of module selection: earlier entries win.
struct CharacterTypeRecord {
    const ModuleListEntry* modules;
    uint32_t moduleCount;
    // What a character's spawn reads of its type.
    int32_t typeCode = 0;         // picks the team of a character whose spawn names none
    int32_t startLevel = 0;       // unless the spawn overrides it
    float poseScale = 1.0f;       // the third scale word of the character's pose
    uint8_t stampFlag = 0;        // the character's start-stamp flag
    uint64_t postUpdateRecordKey = 0;
    uint64_t variantKey = 0;      // the variant key of a spawn that names none
};

struct CharacterTypeRef {
    uint64_t definitionKey;
    const CharacterTypeRecord* record;
    uint64_t words[3];
    NamedRef nameRef;
    uint64_t tail[6];

    static void Build(CharacterTypeRef* out, uint64_t typeKey, const CharacterTypeRecord* record);
    // Copies the leading words, the name reference and the words after it.
    static void Assign(CharacterTypeRef* ref, const CharacterTypeRef& from);
    static const CharacterTypeRecord* GetRecord(const CharacterTypeRef* ref) { return ref->record; }
    // Looks the definition up again by its key (LookupDataRecord3) and points the reference at
    // what it finds; a key no longer registered leaves the reference without a record.
    static void Rebind(CharacterTypeRef* ref);
};
static_assert(sizeof(CharacterTypeRef) == 40 + sizeof(NamedRef) + 48);

// The character type record the data-record registry holds under the type key; null for key 0,
// an unknown key or without a registry.
const CharacterTypeRecord* LookupDataRecord3(uint64_t typeKey);
