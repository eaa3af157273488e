#pragma once

// The engine's event log: short texts entities report under their id, counted and kept last
// first for whoever reads the log.

#include <cstdint>

namespace EventLog {

void Record(const char* text, uint64_t id);
uint64_t Count();
// The last text recorded for the id, or null.
const char* LastFor(uint64_t id);
void Reset();

}  // namespace EventLog
