/*
 * Starts event flushes as jobs on a one-worker job system, waits on their counters, and compares
 * the running total of completed flushes with the value noted at the start.
 */
#include <gtest/gtest.h>

#include "engine/jobs/jobs.h"
#include "events/event_service.h"

namespace {

class EventFlushTest : public ::testing::Test {
protected:
    void SetUp() override { JobSystem::Start(1); }
    void TearDown() override { JobSystem::Stop(); }
};

TEST_F(EventFlushTest, AFlushRunsWithOrWithoutAPrerequisiteAndIsCountedOnce) {
    const uint64_t before = EventService::FlushesCompleted();
    JobCounter* done = nullptr;
    EventService::StartFlush(EventService::Get(), &done, nullptr);
    ASSERT_NE(done, nullptr);
    WaitAndReleaseCounter(&done);
    EXPECT_EQ(EventService::FlushesCompleted(), before + 1);

    // The gate starts at 1 and holds the flush back until it reaches 0. Stopping the system in
    // between shows one job still held, which runs after the restart.
    JobCounter* gate = CreateCounter(1);
    EventService::StartFlush(EventService::Get(), &done, &gate);
    EXPECT_EQ(JobSystem::Stop(), 1);  // the flush still waits for its prerequisite
    EXPECT_EQ(EventService::FlushesCompleted(), before + 1);
    JobSystem::Start(1);
    AddToCounter(gate, -1);
    WaitAndReleaseCounter(&done);
    EXPECT_EQ(EventService::FlushesCompleted(), before + 2);
    ReleaseCounter(gate);
}

}  // namespace
