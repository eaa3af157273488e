#pragma once

// What the stimuli did over a run, for the run summary's line: how many the ring took, how
// many probe rays the characters' probe passes sent, and how many stimuli characters perceived.

#include <cstdint>
#include <string>

struct PerceptionRunTotals {
    uint64_t posted;     // stimuli the ring took
    uint64_t probeRays;  // visibility probes submitted
    uint64_t perceived;  // stimuli handed to a character's knowledge
};
PerceptionRunTotals GetPerceptionRunTotals();
void CountPerceptionProbes(int32_t rays);
void CountPerceivedStimulus();
// Clears these counts and the ring's count of posted stimuli.
void ResetPerceptionRunTotals();
// The run summary's "stimuli" line.
std::string DescribeStimuli();
