/*
 * Calls the event services through their registered function pointers, as game code would, and
 * checks the effect on the global sequence tracker and on a StatsService of the test's own.
 */
#include <gtest/gtest.h>

#include <memory>

#include "character/core/event_record_services.h"
#include "engine/platform/stats_service.h"
#include "entities/events/event_message.h"
#include "platform/event_sequence_tracker.h"

namespace {

TEST(EventSequenceTracker, TheRegisteredServicesCountRecordsByKindAndSendBothKeyedEvents) {
    const EventRecordServices& services = GetEventRecordServices();
    ASSERT_NE(services.onEventRecord, nullptr) << "registered before main";
    ASSERT_NE(services.sendTwoKeyedEvents, nullptr);
    EventSequenceTracker* tracker = EventSequenceTracker::GetGlobal();
    // The tracker is global, so it is cleared before counting and again afterwards, keeping other
    // tests' records out.
    EventSequenceTracker::Reset(tracker);
    // Kind 0 counts once and kind 2 twice; 5 and -1 fall outside the sequences and must be
    // dropped.
    for (const int32_t kind : {0, 2, 2, 5, -1}) {
        EventMessage record(kind);
        services.onEventRecord(&record);
    }
    EXPECT_EQ(EventSequenceTracker::GetCount(tracker, 0), 1);
    EXPECT_EQ(EventSequenceTracker::GetCount(tracker, 1), 0);
    EXPECT_EQ(EventSequenceTracker::GetCount(tracker, 2), 2);
    EXPECT_EQ(EventSequenceTracker::GetCount(tracker, 5), 0) << "kinds past the sequences are not counted";
    EventSequenceTracker::Reset(tracker);

    auto stats = std::make_unique<StatsService>();
    services.sendTwoKeyedEvents(stats.get(), 1);
    services.sendTwoKeyedEvents(stats.get(), 2);
    int32_t a = 0, b = 0;
    ASSERT_TRUE(StatsService::ReadInt(stats.get(), kKeyedEventA, &a));
    ASSERT_TRUE(StatsService::ReadInt(stats.get(), kKeyedEventB, &b));
    // Values add up under both keys: 1 + 2 = 3, where overwriting would leave 2.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
}

}  // namespace
