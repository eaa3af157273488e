#pragma once

// A character's reference to its type: the definition key, the type record it resolved to,
// and the record's list of behaviour modules.

#include <cstdint>

#include "engine/data/named_ref.h"
#include "engine/world/named_records.h"

// One module the type lists: its table index, and whether the module is opt-in (1).
struct ModuleListEntry {
    uint32_t moduleIndex;
    uint32_t words[3];
    int32_t optIn;
};

struct CharacterTypeRecord {
    const ModuleListEntry* modules;
    uint32_t moduleCount;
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
};
static_assert(sizeof(CharacterTypeRef) == 40 + sizeof(NamedRef) + 48);
