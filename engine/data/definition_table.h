#pragma once

// The engine's definition table: the definition records filed under their 64-bit keys, each
// with an optional name sub-record whose text is the definition's display name.

#include <cstdint>

struct DefinitionNameRecord {
    const char* text;
};

// A definition's pair of further ids, each standing for a name text; 0 for none.
struct DefinitionIdPair {
    uint64_t firstId;
    uint64_t secondId;
};

struct DefinitionRecord {
    uint64_t key;
    const DefinitionNameRecord* name;  // null when the definition has no name sub-record
    // What loading the definition needs: its label, the resource name (and an alternative one),
    // the names of its own dependencies and an optional pair of further ids.
    uint64_t labelId = 0;
    const char* resourceName = nullptr;
    const char* alternativeName = nullptr;
    const char* const* dependencies = nullptr;
    int32_t dependencyCount = 0;
    const DefinitionIdPair* idPair = nullptr;
};

// The ids of a definition's children.
struct DefinitionChildList {
    int32_t count;
    const uint64_t* ids;
};

namespace DefinitionTable {

// Files (or refiles) a record made elsewhere; it must outlive its filing.
void File(const DefinitionRecord* record);
// The record filed under the key, or null (null for key 0).
const DefinitionRecord* Find(uint64_t key);
// The record's name text, or null when it has no name sub-record (null record too).
const char* NameText(const DefinitionRecord* record);
// The children filed for the definition's key, or null.
const DefinitionChildList* FindChildren(uint64_t key);
void FileChildren(uint64_t key, const DefinitionChildList* children);
void Reset();

}  // namespace DefinitionTable
