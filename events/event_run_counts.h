#pragma once

// What the event service did over a run, for the run summary's line: the raises dispatched,
// those queued for the flush, the raises handled, and the records the flushes ran.

#include <cstdint>
#include <string>

struct EventRunTotals {
    uint64_t raised;   // raises that reached dispatch
    uint64_t queued;   // raises kept in the deferred queue
    uint64_t handled;  // raises the response handling took
};
EventRunTotals GetEventRunTotals();
void CountEventRaise();
void CountEventQueued();
void CountEventHandled();
// Clears these counts and the flushes' counts.
void ResetEventRunTotals();
// The run summary's "events" line.
std::string DescribeEvents();
