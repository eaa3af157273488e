#pragma once

// Tables filed in the name registry under a key: a count, keys sorted in unsigned order and a
// record per key. Link definitions name their entry tables and animation sets this way.

#include <cstdint>

struct NameKeyTable {
    int32_t count;
    const uint64_t* keys;  // sorted ascending
    const void* const* records;
};

namespace NameRegistry {
// Files the table under the key (null removes it); the caller keeps it alive while filed.
void RegisterTable(uint64_t key, const NameKeyTable* table);
// The table filed under the key, or null.
const NameKeyTable* Find(uint64_t key);
// The record under the key in the table (a binary search), or null.
const void* Get(const NameKeyTable* table, uint64_t key);
void ResetTables();
// The group filed for the key in the namespace (the table filed under the namespace's key), or
// null.
inline const void* GetGroup(uint64_t nameSpace, uint64_t key) {
    return Get(Find(nameSpace), key);
}
}  // namespace NameRegistry
