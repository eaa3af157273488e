#pragma once

// The engine's definition table: the definition records filed under their 64-bit keys, each
// with an optional name sub-record whose text is the definition's display name.

#include <cstdint>

struct DefinitionNameRecord {
    const char* text;
};

struct DefinitionRecord {
    uint64_t key;
    const DefinitionNameRecord* name;  // null when the definition has no name sub-record
};

namespace DefinitionTable {

// Files (or refiles) a record made elsewhere; it must outlive its filing.
void File(const DefinitionRecord* record);
// The record filed under the key, or null (null for key 0).
const DefinitionRecord* Find(uint64_t key);
// The record's name text, or null when it has no name sub-record (null record too).
const char* NameText(const DefinitionRecord* record);
void Reset();

}  // namespace DefinitionTable
