#pragma once

// The colour log lines of a level are shown in by a console that shows colours; headless the
// colour is kept, not shown. White (0xffffffff) until set.

#include <cstdint>

namespace Log {

// Levels outside 0 to 7 keep no colour.
void SetColor(int32_t level, uint32_t rgba);
uint32_t GetColor(int32_t level);

}  // namespace Log
