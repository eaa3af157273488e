#pragma once

// The engine's activity tables: a table named in the name registry takes postings of a few
// values (an award for a hit, say) and says whether it took them. Headless, a table keeps a
// count of what it took and the last values, so a caller can read them back.

#include <cstdint>

struct ActivityTable {
    static constexpr int32_t kMaxValues = 5;
    uint8_t accepts = 1;  // 0: the table takes no postings
    uint32_t postings = 0;
    uint64_t lastValues[kMaxValues] = {};
};

namespace Activity {
// True when the table took the values (at most kMaxValues are kept); false for a null table.
bool PostValues(ActivityTable* table, const uint64_t* values, int32_t count);
}  // namespace Activity
