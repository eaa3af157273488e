#pragma once

// What the world's frame jobs did, for the run summary's line: the state stream, the
// interaction requests, the threat feedback and the collision pairs the physics step filtered.

#include <cstdint>
#include <string>

struct InteractionRequestTotals {
    uint64_t runs;
    uint64_t built;    // requests handed to the interaction system
    uint64_t queued;   // candidates that entered the ring
    uint64_t dropped;  // candidates the full ring turned away
};
InteractionRequestTotals GetInteractionRequestTotals();
void CountInteractionRun(uint64_t built, uint64_t queued, uint64_t dropped);

struct ThreatFeedbackTotals {
    uint64_t levelSends;
    uint64_t spawned;
    uint64_t modeChanges;
};
ThreatFeedbackTotals GetThreatFeedbackTotals();
void CountThreatLevelSend();
void CountThreatControllerSpawn();
void CountThreatModeChange();

void ResetWorldJobTotals();
// The run summary's "world jobs" line.
std::string DescribeWorldJobs();
