#pragma once

// The measurement run's log line: one line at a level, 1 for information and 3 for errors.

#include <cstdint>

constexpr int32_t kRunLogInfo = 1;
constexpr int32_t kRunLogError = 3;

void LogRunMessage(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Lines written at each level since the program started (0 for a level out of 0..3).
int64_t RunLogLines(int32_t level);
