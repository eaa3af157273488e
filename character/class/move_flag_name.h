#pragma once

// The display name of a move flag value (0, 1 or 2), for debug lines.

#include <cstdint>

// Any value other than 0, 1 or 2 gives "move flag ?".
const char* MoveFlagName(int32_t value);
