#pragma once

// The engine's per-kind counts: for an entity kind id, how many words a record of that kind
// holds. A kind the table does not list has no count (the default data lists none).

#include <cstdint>

namespace EntityKindCounts {

constexpr int32_t kCapacity = 256;

// *out := the kind's count; false (out untouched) when the table does not list the kind.
bool Find(uint64_t kindId, uint32_t* out);
// Lists the kind (a second entry replaces the first); false when the table is full.
bool Set(uint64_t kindId, uint32_t count);
void Reset();

}  // namespace EntityKindCounts
