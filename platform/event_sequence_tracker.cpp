/*
 * Counts event records by kind in one process-wide tracker and passes a value to the statistics
 * service under two keys. A static initialiser registers both functions as the event-record
 * services, so records reach the tracker through OnGlobalEventRecord.
 */
#include "platform/event_sequence_tracker.h"

#include "character/core/event_record_services.h"
#include "engine/platform/stats_service.h"
#include "entities/events/event_message.h"

namespace {

void OnGlobalEventRecord(const EventMessage* record) {
    EventSequenceTracker::OnEventRecord(EventSequenceTracker::GetGlobal(), record);
}

// Characters tell the tracker and the statistics of their event records from before main on.
[[maybe_unused]] const bool g_registered =
    SetEventRecordServices(EventRecordServices{&SendTwoKeyedEvents, &OnGlobalEventRecord});

}  // namespace

EventSequenceTracker* EventSequenceTracker::GetGlobal() {
    static EventSequenceTracker tracker;
    return &tracker;
}

void EventSequenceTracker::OnEventRecord(EventSequenceTracker* tracker, const EventMessage* record) {
    if (record->kind < 0 || record->kind >= kKindCount) return;
    // Relaxed order loses no concurrent increment, but a count read elsewhere says nothing about
    // other data written by the counting thread.
    tracker->counts[record->kind].fetch_add(1, std::memory_order_relaxed);
}

int64_t EventSequenceTracker::GetCount(const EventSequenceTracker* tracker, int32_t kind) {
    if (kind < 0 || kind >= kKindCount) return 0;
    return tracker->counts[kind].load(std::memory_order_relaxed);
}

void EventSequenceTracker::Reset(EventSequenceTracker* tracker) {
    // The counters are cleared one by one, so a record arriving meanwhile may survive in a counter
    // already cleared.
    for (std::atomic<int64_t>& count : tracker->counts) count.store(0, std::memory_order_relaxed);
}

void SendTwoKeyedEvents(StatsService* service, int32_t value) {
    StatsService::Notify(service, value, kKeyedEventA, 0);
    StatsService::Notify(service, value, kKeyedEventB, 0);
}
