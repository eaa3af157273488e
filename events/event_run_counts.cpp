#include "events/event_run_counts.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "engine/core/run_summary.h"
#include "events/delayed_response.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"

namespace {

std::atomic<uint64_t> g_raised{0};
std::atomic<uint64_t> g_queued{0};
std::atomic<uint64_t> g_handled{0};

}  // namespace

EventRunTotals GetEventRunTotals() {
    return {g_raised.load(std::memory_order_relaxed), g_queued.load(std::memory_order_relaxed),
            g_handled.load(std::memory_order_relaxed)};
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

void ResetEventRunTotals() {
    for (std::atomic<uint64_t>* value : {&g_raised, &g_queued, &g_handled})
        value->store(0, std::memory_order_relaxed);
    DeferredQueueStore::ResetFlushedCounts();
    DelayedResponseObject::ResetQueuedCount();
}

std::string DescribeEvents() {
    const EventRunTotals t = GetEventRunTotals();
    char line[256];
    std::snprintf(
        line, sizeof(line),
        "%" PRIu64 " raised (%" PRIu64 " queued), %" PRIu64 " handled; flushes ran %" PRIu64
        " starts, %" PRIu64 " raises and %" PRIu64 " instance steps; %" PRId64 " paused responses went on",
        t.raised, t.queued, t.handled, DeferredQueueStore::FlushedCount(PendingEventRequest::kStart),
        DeferredQueueStore::FlushedCount(PendingEventRequest::kRaise),
        DeferredQueueStore::FlushedCount(PendingEventRequest::kInstanceStep),
        DelayedResponseObject::QueuedCount());
    return line;
}

namespace {

const RunSummary::Registration kEventsSummary{"events", &DescribeEvents};

}  // namespace
