#pragma once

// What the item-action tasks met over a run, for its end-of-run line: how many of their ticks
// found nothing blocking the action, and how often each block reason held. Counted from the
// frame's jobs, so under a lock.

#include <cstdint>
#include <string>
#include <vector>

namespace ItemActionRunCounts {

struct ReasonCount {
    uint64_t reason;
    uint64_t count;
};

// One tick's block reason; 0 means nothing blocked.
void NoteReason(uint64_t reason);
uint64_t ClearTicks();
// The reasons in the order they first held.
std::vector<ReasonCount> ReadReasons();
void Reset();

}  // namespace ItemActionRunCounts

// "<t> ticks, <c> with nothing blocking; blocked by <reason> <n>, ..." with each reason in
// hexadecimal; empty when no item-action task ticked.
std::string DescribeItemActions();
