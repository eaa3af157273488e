#pragma once

// What the character core's gates and requests did over a run, for its end-of-run line:
// control requests set, marked-target stamps and the per-frame option refreshes. They run on
// the frame's jobs, so the counts are atomic and only ever added to.

#include <cstdint>
#include <string>

namespace ControlRunCounts {

struct Counts {
    uint64_t requests = 0;
    uint64_t markedStamps = 0;
    uint64_t optionRefreshes = 0;
};

void NoteRequest();
void NoteMarkedStamp();
void NoteOptionRefresh();
Counts Read();
void Reset();

}  // namespace ControlRunCounts

// "<r> requests, <m> marked-target stamps, <o> option refreshes; <a> of <n> characters may
// act", the last counted over the world's characters at the end; empty before any refresh.
std::string DescribeControl();
