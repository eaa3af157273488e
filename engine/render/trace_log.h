#pragma once

// The trace log: one line per entry, each a message of the poster's, a level, the name of
// what it is about and where that stands. Entries are counted by level for the run's summary.

#include <cstdint>

#include "engine/world/transform.h"

namespace TraceLog {

constexpr int32_t kLevels = 4;

// Writes "trace: <message> <name> at (x, y, z)" at the level (clamped to 0..3) and counts it.
void Post(const char* message, int32_t level, const char* name, const Vec4& position);
// Entries posted at the level since the start or the last Reset; 0 outside 0..3.
int64_t Count(int32_t level);
void Reset();

}  // namespace TraceLog
