#pragma once

// What the characters' sight did over a run, for the run summary's line: the issue steps that
// sent rays, the targets and rays they sent, and the targets the results pass read, by the
// level each was reported at and whether it was observed on the navigation surface.

#include <cstdint>
#include <string>

struct SightRunTotals {
    uint64_t issues;     // issue steps that sent at least one target's rays
    uint64_t targets;    // targets rays were sent toward
    uint64_t rays;       // rays added to the batch
    uint64_t results;    // targets the results pass reported to knowledge
    uint64_t levels[5];  // results by level 1 to 4 (entry 0 unused)
    uint64_t located;    // results whose observation lies on the navigation surface
};
SightRunTotals GetSightRunTotals();
void CountSightIssue(uint32_t targets, uint32_t rays);
// A result reported at `level`; `located` when its observation has a surface location.
void CountSightResult(int32_t level, bool located);
void ResetSightRunTotals();
// The run summary's "sight" line.
std::string DescribeSight();
