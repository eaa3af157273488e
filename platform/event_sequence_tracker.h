#pragma once

// The platform's event-sequence tracker: the progress of the sequences of event-record kinds
// that achievements wait for. It counts the records of each kind it is handed.

#include <atomic>
#include <cstdint>

class EventMessage;
struct StatsService;

class EventSequenceTracker {
public:
    static constexpr int32_t kKindCount = 3;  // kinds 0, 1 and 2; others are not counted

    static EventSequenceTracker* GetGlobal();
    static void OnEventRecord(EventSequenceTracker* tracker, const EventMessage* record);
    static int64_t GetCount(const EventSequenceTracker* tracker, int32_t kind);
    static void Reset(EventSequenceTracker* tracker);

    std::atomic<int64_t> counts[kKindCount] = {};
};

// The two keyed events that a counted record sends the statistics service.
constexpr uint64_t kKeyedEventA = 0x20bfc22a938b6fea;
constexpr uint64_t kKeyedEventB = 0x6519e51dedfcb02e;
void SendTwoKeyedEvents(StatsService* service, int32_t value);
