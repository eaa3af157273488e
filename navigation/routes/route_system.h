#pragma once

// The route system: its per-frame step, run in phase 3 where the graph cache step was (route
// graphs change only when built, so there is nothing to do each frame), and what its searches
// did over a run, for the run summary's line.

#include <cstdint>
#include <string>

namespace RouteSystem {

void FrameStep();

struct SearchTotals {
    uint64_t searches;  // graph searches run (a best-path search runs one per start route it tries)
    uint64_t reached;   // searches that reached their goal route
};
SearchTotals GetSearchTotals();
void CountSearch(bool reached);
void ResetSearchTotals();
// The run summary's "routes" line.
std::string Describe();

}  // namespace RouteSystem
