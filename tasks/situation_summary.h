#pragma once

// The run's "situations" line: how many situation updates and option steps ran, and the option
// status of each character with a situation record at the end.

#include <cstdint>
#include <string>

namespace SituationCounts {

void CountUpdates(int32_t records);
void CountOptionSteps(int32_t characters);
uint64_t Updates();
uint64_t OptionSteps();
void Reset();

}  // namespace SituationCounts

// "8 records; 4800 updates, 4800 option steps; status 15: 8", statuses in ascending order; empty
// (no line) when no update ran.
std::string DescribeSituations();
