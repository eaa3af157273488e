#pragma once

// The keys of the progress statistics, by index.

#include <cstdint>

// out = the stat key of index 0 to 4 (index 4 repeats index 0), 0 for any other index.
uint64_t* GetProgressStatKey(uint64_t* out, int32_t index);
