#pragma once

// What the event service did over a run, for the run summary's line: the raises dispatched,
// those queued for the flush, the raises handled, the choices the response tables made, the
// pauses and the responses started, how the participants' start requests ended, and the
// records the flushes ran.

#include <cstdint>
#include <string>

struct EventRunTotals {
    uint64_t raised;   // raises that reached dispatch
    uint64_t queued;   // raises kept in the deferred queue
    uint64_t handled;  // raises the response handling took
    uint64_t chosen;   // candidates the response tables chose
    uint64_t paused;   // delayed responses spawned
    uint64_t started;  // responses started on an instance and handed to a participant
};
EventRunTotals GetEventRunTotals();
void CountEventRaise();
void CountEventQueued();
void CountEventHandled();
void CountResponseChosen();
void CountResponsePaused();
void CountResponseStarted();
// Clears these counts and the flushes' counts.
void ResetEventRunTotals();
// The run summary's "events" line.
std::string DescribeEvents();
