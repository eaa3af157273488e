#pragma once

// The game's modes 0 to 3, each standing for a named record of three parameters. Applying
// a mode makes it the current one; the record's parameters take effect with it.

#include <cstdint>

constexpr int32_t kModeCount = 4;

// Applies mode 0..3; other values change nothing.
void ApplyModeByIndex(int32_t mode);
// The mode applied last, 0 before any.
int32_t GetAppliedModeIndex();
// How many times a mode was applied, for tests.
int32_t GetModeApplications();
void ResetModeRecordsForTests();
