/*
 * Counts what the event service does in six atomic counters and joins them with counts kept by
 * other classes into one line of text. The Count functions each add one to their own counter,
 * GetEventRunTotals copies all six, and DescribeEvents formats that copy. A static registration at
 * the end hands DescribeEvents to the run summary, so nothing here has to be called to set it up.
 */
#include "events/event_run_counts.h"
#include "events/text_fallback_object.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "engine/core/run_summary.h"
#include "events/delayed_response.h"
#include "events/service/completion_record.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"

namespace {

// Relaxed order is enough because no other data is published through these counters; each
// increment is still counted when threads add at once.
std::atomic<uint64_t> g_raised{0};
std::atomic<uint64_t> g_queued{0};
std::atomic<uint64_t> g_handled{0};
std::atomic<uint64_t> g_chosen{0};
std::atomic<uint64_t> g_paused{0};
std::atomic<uint64_t> g_started{0};

// "code 6: 2, code 17: 1" for the start requests that ended since the reset; "none" for none.
std::string DescribeStartOutcomes() {
    std::string text;
    for (int32_t code = 0; code < kStartResultCodeCount; ++code) {
        const uint64_t count = StartResultCount(code);
        // Codes that never occurred are left out, so counts of 2 for code 6 and 1 for code 17 give
        // "code 6: 2, code 17: 1".
        if (count == 0) continue;
        char part[48];
        std::snprintf(part, sizeof(part), "%scode %d: %" PRIu64, text.empty() ? "" : ", ", code, count);
        text += part;
    }
    return text.empty() ? "none" : text;
}

}  // namespace

EventRunTotals GetEventRunTotals() {
    // The values must stay in the field order of EventRunTotals. The six loads are separate, so a
    // copy taken while other threads count can mix slightly different moments.
    return {g_raised.load(std::memory_order_relaxed),  g_queued.load(std::memory_order_relaxed),
            g_handled.load(std::memory_order_relaxed), g_chosen.load(std::memory_order_relaxed),
            g_paused.load(std::memory_order_relaxed),  g_started.load(std::memory_order_relaxed)};
}

void CountEventRaise() {
    g_raised.fetch_add(1, std::memory_order_relaxed);
}

void CountEventQueued() {
    g_queued.fetch_add(1, std::memory_order_relaxed);
}

void CountEventHandled() {
    g_handled.fetch_add(1, std::memory_order_relaxed);
}

void CountResponseChosen() {
    g_chosen.fetch_add(1, std::memory_order_relaxed);
}

void CountResponsePaused() {
    g_paused.fetch_add(1, std::memory_order_relaxed);
}

void CountResponseStarted() {
    g_started.fetch_add(1, std::memory_order_relaxed);
}

void ResetEventRunTotals() {
    // A new counter has to be added to this list as well, or it carries its value over into the
    // next run.
    for (std::atomic<uint64_t>* value : {&g_raised, &g_queued, &g_handled, &g_chosen, &g_paused, &g_started})
        value->store(0, std::memory_order_relaxed);
    ResetStartResultCounts();
    DeferredQueueStore::ResetFlushedCounts();
    DelayedResponseObject::ResetQueuedCount();
    TextFallbackObject::ResetCounts();
}

std::string DescribeEvents() {
    const EventRunTotals t = GetEventRunTotals();
    char line[512];
    // The arguments must follow the order and width of the format's fields; QueuedCount is the one
    // signed value. snprintf cuts a text that is longer than the buffer and still terminates it.
    std::snprintf(
        line, sizeof(line),
        "%" PRIu64 " raised (%" PRIu64 " queued), %" PRIu64 " handled; %" PRIu64 " table choices, %" PRIu64
        " pauses, %" PRIu64 " responses started; start requests ended: %s; flushes ran %" PRIu64
        " starts, %" PRIu64 " raises and %" PRIu64 " instance steps; %" PRId64
        " paused responses went on; %" PRIu64 " text fallbacks shown (%" PRIu64 " ran out)",
        t.raised, t.queued, t.handled, t.chosen, t.paused, t.started, DescribeStartOutcomes().c_str(),
        DeferredQueueStore::FlushedCount(PendingEventRequest::kStart),
        DeferredQueueStore::FlushedCount(PendingEventRequest::kRaise),
        DeferredQueueStore::FlushedCount(PendingEventRequest::kInstanceStep),
        DelayedResponseObject::QueuedCount(), TextFallbackObject::SpawnedCount(),
        TextFallbackObject::ExpiredCount());
    return line;
}

namespace {

const RunSummary::Registration kEventsSummary{"events", &DescribeEvents};

}  // namespace
