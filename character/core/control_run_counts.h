#pragma once

// What the character core's gates and requests did over a run, for its end-of-run line:
// control requests set, marked-target stamps and the per-frame option refreshes. They run on
// the frame's jobs, so the counts are atomic and only ever added to.

#include <cstdint>
#include <string>

namespace ControlRunCounts {

struct Counts {
    static constexpr int32_t kKinds = 64;  // request kinds counted one by one; others only in all
    uint64_t requests = 0;
    uint64_t requestsOfKind[kKinds] = {};
    uint64_t markedStamps = 0;
    uint64_t optionRefreshes = 0;
};

void NoteRequest(int32_t kind);
void NoteMarkedStamp();
void NoteOptionRefresh();
Counts Read();
void Reset();

}  // namespace ControlRunCounts

// "<r> requests (kind 2: 1, kind 14: 12), <m> marked-target stamps, <o> option refreshes; <a>
// of <n> characters may act", the last counted over the world's characters at the end; empty
// before any refresh.
std::string DescribeControl();
