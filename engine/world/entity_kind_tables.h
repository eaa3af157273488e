#pragma once

// The engine's two kind tables: the key each entity kind (the bit index of its type record)
// carries, looked up in the first table and then in the second. Data fills them; a kind in
// neither has no key.

#include <cstdint>

namespace EntityKindTables {

constexpr int32_t kTableCount = 2;
constexpr int32_t kCapacity = 256;

// *out := the key of the kind, from the first table that lists it; false (out untouched) when
// neither does.
bool Find(uint32_t kind, uint64_t* out);
// Lists the kind in table 0 or 1 (a second entry replaces the first); false for another table,
// a zero key or a full table.
bool Add(int32_t table, uint32_t kind, uint64_t key);
void Reset();

}  // namespace EntityKindTables
