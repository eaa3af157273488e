#include "engine/jobs/jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/jobs/job_local.h"
#include "engine/jobs/tests/bounded_wait.h"
#include "engine/jobs/threads.h"
#include "engine/memory/memory.h"
#include "engine/sync/sync.h"

namespace {

using namespace std::chrono_literals;

// Stop waits for every job that became ready: a job lost by the test before fails here, in time,
// instead of hanging the binary.
class JobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FinishesWithin(60s, [] { JobSystem::Stop(); });
    }
    void TearDown() override {
        FinishesWithin(60s, [] { JobSystem::Stop(); });
    }
};

std::atomic<int> g_ran{0};

void CountJob(uint64_t) {
    g_ran.fetch_add(1);
}

void AddArgumentJob(uint64_t argument) {
    reinterpret_cast<std::atomic<uint64_t>*>(argument)->fetch_add(1);
}

// Each level waits for the next from inside a job.
void NestedJob(uint64_t depth) {
    if (depth > 0) RunJobAndWait(&NestedJob, depth - 1, 0);
    g_ran.fetch_add(1);
}

void WaitOrFail(const std::atomic<int>& value, int expected) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (value.load() != expected && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(value.load(), expected);
}

TEST_F(JobsTest, NestedWaitsOnTheOnlyWorkerDoNotDeadlock) {
    JobSystem::Start(1);
    ASSERT_EQ(JobSystem::GetWorkerCount(), 1);
    g_ran = 0;
    // The outer job runs on the worker and the main thread stays out of the pool, so only
    // the worker's own helping can finish the inner jobs.
    std::atomic<int> outerDone{0};
    FinishesWithin(20s, [&] {
        JobDescriptor descriptor{};
        PrepareJob(&descriptor, &NestedJob, 5);
        KickJob(&descriptor, 1, nullptr, 0, ~0ull);
        while (g_ran.load() < 6) std::this_thread::sleep_for(1ms);
        outerDone = 1;
    });
    EXPECT_EQ(g_ran.load(), 6);
    EXPECT_EQ(outerDone.load(), 1);

    g_ran = 0;
    FinishesWithin(20s, [] { RunJobAndWait(&NestedJob, 8, 0); });
    EXPECT_EQ(g_ran.load(), 9);
}

TEST_F(JobsTest, KickStartsThePoolLazilyAndStartHonoursTheCap) {
    EXPECT_FALSE(JobSystem::IsRunning());
    static std::atomic<int> workerRuns;
    workerRuns = 0;
    JobDescriptor descriptor{};
    PrepareJob(
        &descriptor, [](uint64_t) { workerRuns += JobSystem::IsWorkerThread() ? 1 : 0; }, 0);
    KickJob(&descriptor, 1, nullptr, 0, ~0ull);
    EXPECT_TRUE(JobSystem::IsRunning());
    EXPECT_GE(JobSystem::GetWorkerCount(), 1);
    EXPECT_FALSE(JobSystem::IsWorkerThread());
    WaitOrFail(workerRuns, 1);  // nobody waits, so a worker ran it

    JobSystem::Stop();
    JobSystem::Start(2);
    EXPECT_GE(JobSystem::GetWorkerCount(), 1);
    EXPECT_LE(JobSystem::GetWorkerCount(), 2);
}

TEST_F(JobsTest, CounterReachesZeroWhenAllJobsOfAKickHaveRun) {
    JobSystem::Start(3);
    std::atomic<uint64_t> total{0};
    std::vector<JobDescriptor> descriptors(64);
    for (JobDescriptor& descriptor : descriptors) {
        descriptor = JobDescriptor{};
        PrepareJob(&descriptor, &AddArgumentJob, reinterpret_cast<uint64_t>(&total));
        descriptor.flags |= kJobFlagSet;
    }
    JobCounter* counter = nullptr;
    KickJob(descriptors.data(), 64, &counter, 0, ~0ull);
    ASSERT_NE(counter, nullptr);
    FinishesWithin(20s, [&] { WaitAndReleaseCounter(&counter, 0, 0); });
    EXPECT_EQ(counter, nullptr);
    EXPECT_EQ(total.load(), 64u);
}

TEST_F(JobsTest, NullCountersAreNeverWaitedFor) {
    JobCounter* none = nullptr;
    WaitAndReleaseCounter(&none);
    WaitForCounter(&none, 0);
    WaitAndReleaseCounter(nullptr);
    EXPECT_EQ(none, nullptr);

    g_ran = 0;
    JobDescriptor descriptor{};
    PrepareJob(&descriptor, &CountJob, 0);
    KickJob(&descriptor, 1, nullptr, 0, ~0ull);
    WaitOrFail(g_ran, 1);
}

TEST_F(JobsTest, ReleasingBeforeTheJobsEndIsSafe) {
    // Under the address sanitizer a counter freed too early would show here.
    JobSystem::Start(2);
    g_ran = 0;
    std::vector<JobDescriptor> descriptors(16);
    for (JobDescriptor& descriptor : descriptors) PrepareJob(&(descriptor = JobDescriptor{}), &CountJob, 0);
    JobCounter* counter = nullptr;
    KickJob(descriptors.data(), 16, &counter, 0, ~0ull);
    ReleaseCounter(counter);
    WaitOrFail(g_ran, 16);
}

// A job that makes a counter of its own on the worker, where the counter of a job that just ended
// there would be handed out first were it given back too early.
struct Reuse {
    std::atomic<int> firstDone{0};
    std::atomic<JobCounter*> made{nullptr};
};

void NoteDoneJob(uint64_t argument) {
    reinterpret_cast<Reuse*>(argument)->firstDone = 1;
}

void MakeCounterJob(uint64_t argument) {
    reinterpret_cast<Reuse*>(argument)->made = CreateCounter(5);
}

TEST_F(JobsTest, ACounterItsHolderKeepsIsNotHandedOutAgain) {
    JobSystem::Start(1);
    Reuse reuse;
    JobCounter* kept = nullptr;
    FinishesWithin(20s, [&] {
        JobDescriptor descriptor{};
        KickJob(PrepareJob(&descriptor, &NoteDoneJob, reinterpret_cast<uint64_t>(&reuse)), 1, &kept, 0,
                ~0ull);
        while (reuse.firstDone.load() == 0) std::this_thread::yield();
        descriptor = JobDescriptor{};
        KickJob(PrepareJob(&descriptor, &MakeCounterJob, reinterpret_cast<uint64_t>(&reuse)), 1, nullptr, 0,
                ~0ull);
        while (reuse.made.load() == nullptr) std::this_thread::yield();
    });
    EXPECT_NE(reuse.made.load(), kept);
    EXPECT_EQ(GetCounterValue(kept), 0);
    WaitAndReleaseCounter(&kept);
    ReleaseCounter(reuse.made.load());
}

struct OrderProbe {
    std::atomic<int> firstDone{0};
    std::atomic<int> secondSawFirst{-1};
};

void SlowFirst(uint64_t argument) {
    std::this_thread::sleep_for(30ms);
    reinterpret_cast<OrderProbe*>(argument)->firstDone = 1;
}

void Second(uint64_t argument) {
    OrderProbe* probe = reinterpret_cast<OrderProbe*>(argument);
    probe->secondSawFirst = probe->firstDone.load();
}

TEST_F(JobsTest, PrerequisitesHoldAJobBackUntilTheirCountersReachZero) {
    JobSystem::Start(4);
    OrderProbe probe;
    JobDescriptor first{};
    PrepareJob(&first, &SlowFirst, reinterpret_cast<uint64_t>(&probe));
    JobCounter* firstCounter = nullptr;
    KickJob(&first, 1, &firstCounter, 0, ~0ull);

    JobDescriptor second{};
    PrepareJob(&second, &Second, reinterpret_cast<uint64_t>(&probe));
    AddJobPrerequisite(&second, firstCounter, 0);
    AddJobPrerequisite(&second, nullptr, 0);  // ignored
    EXPECT_EQ(second.prerequisiteCount, 1);
    JobCounter* secondCounter = nullptr;
    KickJob(&second, 1, &secondCounter, 0, ~0ull);
    // The first counter may be released while the second job still waits on it.
    ReleaseCounter(firstCounter);
    FinishesWithin(20s, [&] { WaitAndReleaseCounter(&secondCounter); });
    EXPECT_EQ(probe.secondSawFirst.load(), 1);
}

TEST_F(JobsTest, WaitValueModeUsesThePrerequisiteValues) {
    JobSystem::Start(2);
    struct Case {
        uint32_t mode;
        int64_t value;
        int releasesNeeded;  // steps of -1 from 3 before the job may run
    };
    const Case cases[] = {{kJobModeWaitValue, 1, 2}, {kJobModeWaitValue, 3, 0}, {0, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        g_ran = 0;
        JobCounter* gate = CreateCounter(3);
        JobDescriptor descriptor{};
        PrepareJob(&descriptor, &CountJob, 0);
        descriptor.mode = c.mode;
        AddJobPrerequisite(&descriptor, gate, c.value);
        JobCounter* done = nullptr;
        KickJob(&descriptor, 1, &done, 0, ~0ull);
        for (int i = 0; i < c.releasesNeeded; ++i) {
            std::this_thread::sleep_for(10ms);
            EXPECT_EQ(g_ran.load(), 0) << "ran with the gate at " << GetCounterValue(gate);
            AddToCounter(gate, -1);
        }
        FinishesWithin(20s, [&] { WaitAndReleaseCounter(&done); });
        EXPECT_EQ(g_ran.load(), 1);
        ReleaseCounter(gate);
    }
}

TEST_F(JobsTest, WaitForCounterReturnsOnceTheValueIsReached) {
    JobCounter* counter = CreateCounter(2);
    EXPECT_EQ(GetCounterValue(counter), 2);
    std::thread lowerer([counter] {
        std::this_thread::sleep_for(10ms);
        AddToCounter(counter, -1);
    });
    FinishesWithin(10s, [&] { WaitForCounter(&counter, 1); });
    EXPECT_EQ(GetCounterValue(counter), 1);
    lowerer.join();
    AddToCounter(counter, -1);
    WaitAndReleaseCounter(&counter);
    EXPECT_EQ(counter, nullptr);
}

TEST_F(JobsTest, ManyThreadsKickAndWaitAtOnce) {
    JobSystem::Start(3);
    std::atomic<uint64_t> total{0};
    std::vector<std::thread> kickers;
    for (int t = 0; t < 8; ++t) {
        kickers.emplace_back([&total] {
            for (int round = 0; round < 20; ++round) {
                JobDescriptor descriptors[8] = {};
                for (JobDescriptor& descriptor : descriptors) {
                    PrepareJob(&descriptor, &AddArgumentJob, reinterpret_cast<uint64_t>(&total));
                }
                JobCounter* counter = nullptr;
                KickJob(descriptors, 8, &counter, 0, ~0ull);
                WaitAndReleaseCounter(&counter);
                RunJobAndWait(&AddArgumentJob, reinterpret_cast<uint64_t>(&total), 1);
            }
        });
    }
    FinishesWithin(60s, [&] {
        for (std::thread& kicker : kickers) kicker.join();
    });
    EXPECT_EQ(total.load(), 8u * 20u * 9u);
}

TEST_F(JobsTest, StopDrainsUntrackedJobs) {
    JobSystem::Start(2);
    g_ran = 0;
    std::vector<JobDescriptor> descriptors(100);
    for (JobDescriptor& descriptor : descriptors) PrepareJob(&(descriptor = JobDescriptor{}), &CountJob, 0);
    KickJob(descriptors.data(), 100, nullptr, 0, ~0ull);
    FinishesWithin(20s, [] { JobSystem::Stop(); });
    EXPECT_FALSE(JobSystem::IsRunning());
    EXPECT_EQ(g_ran.load(), 100);
}

TEST_F(JobsTest, TooManyPrerequisitesIsAFailedCheck) {
    ScopedAssertThrow asserts;
    JobDescriptor descriptor{};
    JobCounter* counters[kMaxJobPrerequisites + 1];
    for (JobCounter*& counter : counters) counter = CreateCounter(0);
    for (int i = 0; i < kMaxJobPrerequisites; ++i) AddJobPrerequisite(&descriptor, counters[i]);
    EXPECT_THROW(AddJobPrerequisite(&descriptor, counters[kMaxJobPrerequisites]), AssertionFailure);
    EXPECT_EQ(descriptor.prerequisiteCount, kMaxJobPrerequisites);
    for (JobCounter* counter : counters) ReleaseCounter(counter);
}

}  // namespace

namespace {

TEST_F(JobsTest, StartWithStartsExactlyTheRecordsWorkersAndKeepsTheRecord) {
    struct Case {
        int32_t workers;
        int32_t started;
    };
    // No workers would leave kicked jobs that nobody waits for unrun: at least one starts.
    const Case cases[] = {{3, 3}, {0, 1}, {-4, 1}};
    for (const Case& c : cases) {
        JobSystemStartRecord record = {};
        record.workerCount = c.workers;
        record.secondPoolCount = 2;
        JobSystem::StartWith(record);
        EXPECT_EQ(JobSystem::GetWorkerCount(), c.started) << c.workers;
        JobSystemStartRecord kept = {};
        ASSERT_TRUE(JobSystem::LastStartRecord(&kept));
        EXPECT_EQ(kept.workerCount, c.workers);
        EXPECT_EQ(kept.secondPoolCount, 2);

        record.workerCount = 5;  // while running the pool keeps its workers
        JobSystem::StartWith(record);
        EXPECT_EQ(JobSystem::GetWorkerCount(), c.started);
        JobSystem::Stop();
    }
}

}  // namespace

namespace {

// What a frame loop carries between its phases: counters started by one phase's job and
// waited for by a later phase's job, which may run on another worker.
struct CarriedWork {
    JobCounter* fill = nullptr;
    JobCounter* follow = nullptr;
    int64_t values[32] = {};
    std::atomic<int64_t> followSum{0};
    int64_t seenSum = 0;
};

CarriedWork* g_carried = nullptr;

void FillValueJob(uint64_t index) {
    g_carried->values[index] = static_cast<int64_t>(index) + 1;
}

void FollowJob(uint64_t) {
    int64_t sum = 0;
    for (int64_t value : g_carried->values) sum += value;
    g_carried->followSum.store(sum);
}

void EarlyPhaseJob(uint64_t) {
    JobDescriptor fill[32] = {};
    for (uint64_t i = 0; i < 32; ++i) PrepareJob(&fill[i], &FillValueJob, i);
    KickJob(fill, 32, &g_carried->fill, 4, ~0ull);
    // A job of the same phase that may only start once the fill has finished.
    JobDescriptor follow{};
    PrepareJob(&follow, &FollowJob, 0);
    AddJobPrerequisite(&follow, g_carried->fill, 0);
    KickJob(&follow, 1, &g_carried->follow, 4, ~0ull);
}

void LatePhaseJob(uint64_t) {
    WaitAndReleaseCounter(&g_carried->fill);
    WaitAndReleaseCounter(&g_carried->follow);
    int64_t sum = 0;
    for (int64_t value : g_carried->values) sum += value;
    g_carried->seenSum = sum;
}

}  // namespace

TEST_F(JobsTest, CountersCarriedAcrossPhasesAreWaitedForAndClearedLater) {
    JobSystem::Start(4);
    CarriedWork work;
    g_carried = &work;
    for (int frame = 0; frame < 200; ++frame) {
        for (int64_t& value : work.values) value = 0;
        work.followSum.store(0);
        FinishesWithin(20s, [] {
            RunJobAndWait(&EarlyPhaseJob, 0, 65);
            RunJobAndWait(&LatePhaseJob, 0, 65);
        });
        ASSERT_EQ(work.fill, nullptr);
        ASSERT_EQ(work.follow, nullptr);
        ASSERT_EQ(work.seenSum, 32 * 33 / 2);
        ASSERT_EQ(work.followSum.load(), 32 * 33 / 2);
    }
    g_carried = nullptr;
}

namespace {

// The shape that once hung the game: job A waits inside for a job held back by a gate, and
// job B, which waits for A's counter, gets the worker meanwhile. Every other worker is kept
// busy, so A and B must share one worker; B must never run on top of A's wait.
struct WaitShape {
    JobCounter* gate = nullptr;
    JobCounter* outer = nullptr;
    std::atomic<int> occupied{0};
    std::atomic<int> releaseOccupiers{0};
    std::atomic<int> outerWaiting{0};
    std::atomic<int> followerStarted{0};
    std::atomic<int> innerRan{0};
    std::atomic<int> outerSawInner{0};
    std::atomic<int> followerSawOuter{0};
};

WaitShape* g_shape = nullptr;

void OccupierJob(uint64_t) {
    g_shape->occupied.fetch_add(1);
    while (g_shape->releaseOccupiers.load() == 0) std::this_thread::yield();
}

void InnerJob(uint64_t) {
    g_shape->innerRan = 1;
}

void OuterJob(uint64_t) {
    JobDescriptor inner{};
    PrepareJob(&inner, &InnerJob, 0);
    AddJobPrerequisite(&inner, g_shape->gate, 0);
    JobCounter* counter = nullptr;
    KickJob(&inner, 1, &counter, 0, ~0ull);
    g_shape->outerWaiting = 1;
    WaitAndReleaseCounter(&counter);
    g_shape->outerSawInner = g_shape->innerRan.load();
}

void FollowerJob(uint64_t) {
    g_shape->followerStarted = 1;
    WaitForCounter(&g_shape->outer, 0);
    g_shape->followerSawOuter = g_shape->outerSawInner.load();
}

void WaitUntil(const std::atomic<int>& value, int expected) {
    while (value.load() < expected) std::this_thread::sleep_for(1ms);
}

}  // namespace

TEST_F(JobsTest, AJobWaitingForAWaitingJobNeverSitsOnTopOfIt) {
    for (int32_t workers : {1, 2, 6}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        JobSystemStartRecord record = {};
        record.workerCount = workers;
        ASSERT_EQ(JobSystem::StartWith(record), workers);
        WaitShape shape;
        g_shape = &shape;
        shape.gate = CreateCounter(1);
        FinishesWithin(20s, [&] {
            std::vector<JobDescriptor> occupiers(static_cast<size_t>(workers - 1));
            for (JobDescriptor& occupier : occupiers)
                PrepareJob(&(occupier = JobDescriptor{}), &OccupierJob, 0);
            KickJob(occupiers.data(), workers - 1, nullptr, 0, ~0ull);
            WaitUntil(shape.occupied, workers - 1);

            JobDescriptor outer{};
            PrepareJob(&outer, &OuterJob, 0);
            KickJob(&outer, 1, &shape.outer, 0, ~0ull);
            WaitUntil(shape.outerWaiting, 1);
            JobDescriptor follower{};
            PrepareJob(&follower, &FollowerJob, 0);
            JobCounter* followerDone = nullptr;
            KickJob(&follower, 1, &followerDone, 0, ~0ull);
            WaitUntil(shape.followerStarted, 1);
            std::this_thread::sleep_for(10ms);  // the follower is now waiting for the outer job

            AddToCounter(shape.gate, -1);
            WaitAndReleaseCounter(&followerDone);
            shape.releaseOccupiers = 1;
            WaitAndReleaseCounter(&shape.outer);
        });
        EXPECT_EQ(shape.outerSawInner.load(), 1);
        EXPECT_EQ(shape.followerSawOuter.load(), 1);
        ReleaseCounter(shape.gate);
        JobSystem::Stop();
        g_shape = nullptr;
    }
}

namespace {

// Jobs that can only finish together: each arrives and waits for the rest, giving up after a
// time limit, so a pool that runs them one after another fails instead of hanging.
struct Meeting {
    int32_t size = 0;
    std::atomic<int32_t> arrived{0};
    std::atomic<int32_t> gaveUp{0};
};

void MeetJob(uint64_t argument) {
    Meeting* meeting = reinterpret_cast<Meeting*>(argument);
    meeting->arrived.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (meeting->arrived.load() < meeting->size) {
        if (std::chrono::steady_clock::now() > deadline) {
            meeting->gaveUp.fetch_add(1);
            return;
        }
        std::this_thread::yield();
    }
}

void KickMeeting(Meeting* meeting) {
    std::vector<JobDescriptor> descriptors(static_cast<size_t>(meeting->size));
    for (JobDescriptor& descriptor : descriptors) {
        PrepareJob(&(descriptor = JobDescriptor{}), &MeetJob, reinterpret_cast<uint64_t>(meeting));
    }
    JobCounter* counter = nullptr;
    KickJob(descriptors.data(), meeting->size, &counter, 0, ~0ull);
    WaitAndReleaseCounter(&counter);
}

// Kicks the meeting from inside a job: its wait must free its worker for the meeting.
void KickMeetingJob(uint64_t argument) {
    KickMeeting(reinterpret_cast<Meeting*>(argument));
}

}  // namespace

TEST_F(JobsTest, JobsRunOnEveryWorkerAtOnce) {
    JobSystemStartRecord record = {};
    record.workerCount = 4;
    ASSERT_EQ(JobSystem::StartWith(record), 4);
    for (bool fromAJob : {false, true}) {
        SCOPED_TRACE(fromAJob ? "kicked by a job that waits" : "kicked from outside");
        Meeting meeting;
        meeting.size = 4;
        FinishesWithin(20s, [&] {
            if (fromAJob) {
                RunJobAndWait(&KickMeetingJob, reinterpret_cast<uint64_t>(&meeting), 0);
            } else {
                KickMeeting(&meeting);
            }
        });
        EXPECT_EQ(meeting.arrived.load(), 4);
        EXPECT_EQ(meeting.gaveUp.load(), 0);
    }
}

namespace {

// What a job keeps for itself: a heap scope and a shared hold of a lock, taken before a wait
// and looked at after it, while another job does the same on the same worker.
struct KeptState {
    RwLock lock;
    JobCounter* firstGate = nullptr;
    JobCounter* secondGate = nullptr;
    std::atomic<int> firstWaiting{0};
    std::atomic<int> secondWaiting{0};
    int32_t secondHeapAtStart = 0;
    int32_t secondDepthAtStart = 0;
    int32_t firstHeapAfter = 0;
    int32_t firstDepthAfter = 0;
    int32_t secondHeapAfter = 0;
};

KeptState* g_kept = nullptr;
constexpr int32_t kFirstHeap = 7;
constexpr int32_t kSecondHeap = 9;

void FirstKeeperJob(uint64_t) {
    HeapScope::Push(&kFirstHeap);
    g_kept->lock.LockShared();
    g_kept->firstWaiting = 1;
    WaitForCounter(&g_kept->firstGate, 0);
    g_kept->firstHeapAfter = HeapScope::CurrentId();
    g_kept->firstDepthAfter = g_kept->lock.SharedDepthOfThisThread();
    g_kept->lock.UnlockShared();
    HeapScope::Pop();
}

void SecondKeeperJob(uint64_t) {
    g_kept->secondHeapAtStart = HeapScope::CurrentId();
    g_kept->secondDepthAtStart = g_kept->lock.SharedDepthOfThisThread();
    HeapScope::Push(&kSecondHeap);
    g_kept->secondWaiting = 1;
    WaitForCounter(&g_kept->secondGate, 0);
    g_kept->secondHeapAfter = HeapScope::CurrentId();
    HeapScope::Pop();
}

}  // namespace

TEST_F(JobsTest, WhatAJobKeepsForItselfFollowsItAcrossWaits) {
    for (int32_t workers : {1, 3}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        JobSystemStartRecord record = {};
        record.workerCount = workers;
        ASSERT_EQ(JobSystem::StartWith(record), workers);
        KeptState kept;
        g_kept = &kept;
        kept.firstGate = CreateCounter(1);
        kept.secondGate = CreateCounter(1);
        const int failedBefore = GetAssertCount();
        FinishesWithin(20s, [&] {
            JobCounter* first = nullptr;
            JobCounter* second = nullptr;
            JobDescriptor descriptor{};
            KickJob(PrepareJob(&descriptor, &FirstKeeperJob, 0), 1, &first, 0, ~0ull);
            WaitUntil(kept.firstWaiting, 1);
            std::this_thread::sleep_for(5ms);
            descriptor = JobDescriptor{};
            KickJob(PrepareJob(&descriptor, &SecondKeeperJob, 0), 1, &second, 0, ~0ull);
            WaitUntil(kept.secondWaiting, 1);
            // The first job goes on while the second still waits with its own scope pushed.
            AddToCounter(kept.firstGate, -1);
            WaitAndReleaseCounter(&first);
            AddToCounter(kept.secondGate, -1);
            WaitAndReleaseCounter(&second);
        });
        EXPECT_EQ(kept.secondHeapAtStart, -1);  // a job starts with no scope of another's
        EXPECT_EQ(kept.secondDepthAtStart, 0);
        EXPECT_EQ(kept.firstHeapAfter, kFirstHeap);
        EXPECT_EQ(kept.firstDepthAfter, 1);
        EXPECT_EQ(kept.secondHeapAfter, kSecondHeap);
        EXPECT_EQ(GetAssertCount(), failedBefore);  // the unlock after the wait found its hold
        EXPECT_EQ(HeapScope::CurrentId(), -1);
        ReleaseCounter(kept.firstGate);
        ReleaseCounter(kept.secondGate);
        JobSystem::Stop();
        g_kept = nullptr;
    }
}

namespace {

// The arguments of recording jobs in the order they ran, while a blocker holds a worker.
struct RunOrder {
    std::atomic<int> blockerRunning{0};
    std::atomic<int> releaseBlocker{0};
    std::atomic<int> next{0};
    int32_t ran[8] = {};
    JobCounter* remaining = nullptr;  // counted down by each recorded job
};

RunOrder* g_order = nullptr;

void BlockerJob(uint64_t) {
    g_order->blockerRunning = 1;
    while (g_order->releaseBlocker.load() == 0) std::this_thread::yield();
}

void RecordRunJob(uint64_t argument) {
    g_order->ran[g_order->next.fetch_add(1)] = static_cast<int32_t>(argument);
    AddToCounter(g_order->remaining, -1);
}

}  // namespace

TEST_F(JobsTest, HigherQueueBytesRunFirst) {
    JobSystemStartRecord record = {};
    record.workerCount = 1;
    ASSERT_EQ(JobSystem::StartWith(record), 1);
    RunOrder order;
    g_order = &order;
    FinishesWithin(20s, [&] {
        JobDescriptor blocker{};
        KickJob(PrepareJob(&blocker, &BlockerJob, 0), 1, nullptr, 0, ~0ull);
        WaitUntil(order.blockerRunning, 1);
        // Queue bytes from kJobQueueCount up share the top band. The jobs keep no counter of
        // their own, so the waiting thread runs none of them and the one worker runs them all.
        // The two of queue 3 go last, as one kick: a kick of more than one job queues what the
        // thread held back first, so every job is queued before the blocker ends.
        const uint8_t queues[] = {0, 4, 200, 1};
        order.remaining = CreateCounter(6);
        for (uint8_t queue : queues) {
            JobDescriptor descriptor{};
            KickJob(PrepareJob(&descriptor, &RecordRunJob, queue), 1, nullptr, queue, ~0ull);
        }
        JobDescriptor pair[2] = {};
        PrepareJob(&pair[0], &RecordRunJob, 3);
        PrepareJob(&pair[1], &RecordRunJob, 3);
        KickJob(pair, 2, nullptr, 3, ~0ull);
        order.releaseBlocker = 1;
        WaitAndReleaseCounter(&order.remaining);
    });
    const int32_t expected[] = {200, 4, 3, 3, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(order.ran[i], expected[i]) << i;
    g_order = nullptr;
}

namespace {

struct Start {
    std::atomic<std::thread::id> thread{};
    std::atomic<int> order{0};
};

std::atomic<int> g_starts{0};

void RecordStartJob(uint64_t argument) {
    Start* start = reinterpret_cast<Start*>(argument);
    start->order = g_starts.fetch_add(1) + 1;
    start->thread = std::this_thread::get_id();
}

}  // namespace

namespace {

std::atomic<int32_t> g_heldRan{0};

void CountHeldJob(uint64_t) {
    g_heldRan.fetch_add(1);
}

}  // namespace

// Jobs a thread outside the pool kicks one at a time and never waits for are held for it only a
// moment: the workers, asleep when they come, still run every one, a lone job and runs longer
// than the thread holds at once alike.
namespace {

std::atomic<int32_t> g_gatedStarts{0};
JobCounter* g_gate = nullptr;

// Counts its start, then waits on the gate: each such job holds a fiber of its own until the gate
// opens.
void WaitOnGateJob(uint64_t) {
    g_gatedStarts.fetch_add(1);
    WaitForCounter(&g_gate, 0);
}

}  // namespace

// Threads outside the pool that run a job each keep the fiber it ran on for their next one, and
// give it back as they end: after more such threads than there are fibers, as many jobs as ever
// can still wait side by side, each on its own fiber.
TEST_F(JobsTest, ThreadsOutsideThePoolGiveTheirFibersBackAsTheyEnd) {
    JobSystemStartRecord record = {};
    record.workerCount = 2;
    ASSERT_EQ(JobSystem::StartWith(record), 2);
    g_ran = 0;
    constexpr int32_t kThreads = 600;  // more than the pool's fibers
    FinishesWithin(20s, [] {
        for (int32_t i = 0; i < kThreads; ++i) std::thread([] { RunJobAndWait(&CountJob, 0, 0); }).join();
    });
    EXPECT_EQ(g_ran.load(), kThreads);

    constexpr int32_t kWaiting = 64;
    g_gatedStarts = 0;
    g_gate = CreateCounter(1);
    std::vector<JobDescriptor> descriptors(kWaiting);
    for (JobDescriptor& descriptor : descriptors) PrepareJob(&descriptor, &WaitOnGateJob, 0);
    JobCounter* all = nullptr;
    KickJob(descriptors.data(), kWaiting, &all, 0, ~0ull);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (g_gatedStarts.load() < kWaiting && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(g_gatedStarts.load(), kWaiting);
    AddToCounter(g_gate, -1);
    FinishesWithin(20s, [&] { WaitAndReleaseCounter(&all); });
    ReleaseCounter(g_gate);
    g_gate = nullptr;
}

TEST_F(JobsTest, JobsAThreadOutsideThePoolKicksAloneAndNeverWaitsForAllRun) {
    JobSystemStartRecord record = {};
    record.workerCount = 2;
    ASSERT_EQ(JobSystem::StartWith(record), 2);
    for (int32_t jobs : {1, 9, 20}) {
        SCOPED_TRACE(jobs);
        std::this_thread::sleep_for(20ms);  // the workers have gone to sleep
        g_heldRan = 0;
        FinishesWithin(20s, [&] {
            JobDescriptor descriptor{};
            PrepareJob(&descriptor, &CountHeldJob, 0);
            for (int32_t i = 0; i < jobs; ++i) KickJob(&descriptor, 1, nullptr, 0, ~0ull);
            while (g_heldRan.load() < jobs) std::this_thread::sleep_for(1ms);
        });
        EXPECT_EQ(g_heldRan.load(), jobs);
    }
}

namespace {

struct ClaimedRun {
    std::atomic<int32_t> runs{0};
    std::atomic<int32_t> onWorker{0};
};

void ClaimedRunJob(uint64_t argument) {
    auto* run = reinterpret_cast<ClaimedRun*>(argument);
    if (JobSystem::IsWorkerThread()) run->onWorker.fetch_add(1);
    run->runs.fetch_add(1);
}

}  // namespace

// A job a thread outside the pool kicks alone and then waits for is claimed once, by the waiting
// thread or by an idle worker, however the wait and the workers' looks fall: none runs twice and
// none is lost. A round whose thread does not wait until the job has run leaves it to the workers.
TEST_F(JobsTest, AJobKickedAloneAndWaitedForRunsOnceWhoeverClaimsIt) {
    JobSystem::Start(3);
    constexpr int32_t kThreads = 2;
    constexpr int32_t kRounds = 3000;
    std::vector<std::vector<ClaimedRun>> runs(kThreads);
    for (std::vector<ClaimedRun>& thread : runs) thread = std::vector<ClaimedRun>(kRounds);
    FinishesWithin(60s, [&] {
        std::vector<std::thread> kickers;
        for (std::vector<ClaimedRun>& thread : runs) {
            kickers.emplace_back([&thread] {
                for (int32_t round = 0; round < kRounds; ++round) {
                    ClaimedRun& run = thread[round];
                    JobDescriptor descriptor{};
                    JobCounter* counter = nullptr;
                    KickJob(PrepareJob(&descriptor, &ClaimedRunJob, reinterpret_cast<uint64_t>(&run)), 1,
                            &counter, 0, ~0ull);
                    if (round % 3 == 1) {
                        // About as long as the job stands held before an idle worker may take it.
                        const auto until =
                            std::chrono::steady_clock::now() + std::chrono::microseconds(round % 12);
                        while (std::chrono::steady_clock::now() < until) {
                        }
                    } else if (round % 3 == 2) {
                        while (run.runs.load() == 0) std::this_thread::yield();
                    }
                    WaitAndReleaseCounter(&counter);
                }
            });
        }
        for (std::thread& kicker : kickers) kicker.join();
    });
    int32_t twice = 0;
    int32_t lost = 0;
    int32_t leftToWorkers = 0;
    for (const std::vector<ClaimedRun>& thread : runs) {
        for (int32_t round = 0; round < kRounds; ++round) {
            const int32_t count = thread[round].runs.load();
            if (count > 1) ++twice;
            if (count == 0) ++lost;
            if (round % 3 == 2 && thread[round].onWorker.load() == 1) ++leftToWorkers;
        }
    }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(leftToWorkers, kThreads * (kRounds / 3));
}

// More threads outside the pool at once than have a tally of their own: the rest share one, hold
// nothing, and their lone kicks still run once each.
TEST_F(JobsTest, MoreThreadsAtOnceThanHaveTalliesKickAloneAndWait) {
    JobSystem::Start(3);
    constexpr int32_t kThreads = 80;
    constexpr int32_t kRounds = 50;
    std::atomic<uint64_t> total{0};
    std::barrier allHaveKicked(kThreads);
    FinishesWithin(60s, [&] {
        std::vector<std::thread> kickers;
        for (int32_t t = 0; t < kThreads; ++t) {
            kickers.emplace_back([&] {
                const auto kickAndWait = [&total] {
                    JobDescriptor descriptor{};
                    JobCounter* counter = nullptr;
                    KickJob(PrepareJob(&descriptor, &AddArgumentJob, reinterpret_cast<uint64_t>(&total)), 1,
                            &counter, 0, ~0ull);
                    WaitAndReleaseCounter(&counter);
                };
                kickAndWait();
                allHaveKicked.arrive_and_wait();
                for (int32_t round = 1; round < kRounds; ++round) kickAndWait();
            });
        }
        for (std::thread& kicker : kickers) kicker.join();
    });
    EXPECT_EQ(total.load(), uint64_t{kThreads} * kRounds);
}

namespace {

// Lone kicks in runs: each run a thread outside the pool fills is offered whole to one worker.
constexpr int32_t kLoneKicks = 64 * 6 + 5;

struct RunOfKicks {
    ClaimedRun runs[kLoneKicks];
    JobCounter* all = nullptr;
    std::atomic<int32_t> blockerRunning{0};
    std::atomic<bool> releaseBlocker{false};
};
RunOfKicks* g_kicks = nullptr;

// Long enough that idle workers steal from the queue of the one that took the run.
void SlowCountedJob(uint64_t argument) {
    ClaimedRunJob(argument);
    const auto until = std::chrono::steady_clock::now() + 2us;
    while (std::chrono::steady_clock::now() < until) {
    }
    AddToCounter(g_kicks->all, -1);
}

void HoldWorkerJob(uint64_t) {
    g_kicks->blockerRunning.store(1);
    while (!g_kicks->releaseBlocker.load()) std::this_thread::yield();
}

}  // namespace

// However the runs of lone kicks go (taken whole by a worker and stolen from, or back to the
// waiting thread while the one worker is busy), each job runs exactly once and every wait ends.
TEST_F(JobsTest, LoneKicksByTheRunRunOnceWhetherAWorkerTakesThemOrTheWaitingThread) {
    struct Case {
        const char* name;
        int32_t workers;
        bool ownCounters;  // each kick with a counter of its own, waited for in turn
        bool blockWorker;
    };
    const Case cases[] = {{"one counter for all, runs stolen", 4, false, false},
                          {"a counter each, the one worker busy", 1, true, true},
                          {"a counter each, workers idle", 3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobSystem::Start(c.workers);
        auto kicks = std::make_unique<RunOfKicks>();
        g_kicks = kicks.get();
        FinishesWithin(60s, [&] {
            if (c.blockWorker) {
                JobDescriptor blocker{};
                KickJob(PrepareJob(&blocker, &HoldWorkerJob, 0), 1, nullptr, 0, ~0ull);
                while (kicks->blockerRunning.load() == 0) std::this_thread::yield();
            }
            kicks->all = CreateCounter(c.ownCounters ? 0 : kLoneKicks);
            std::vector<JobCounter*> counters(kLoneKicks, nullptr);
            for (int32_t i = 0; i < kLoneKicks; ++i) {
                JobDescriptor descriptor{};
                PrepareJob(&descriptor, c.ownCounters ? &ClaimedRunJob : &SlowCountedJob,
                           reinterpret_cast<uint64_t>(&kicks->runs[i]));
                KickJob(&descriptor, 1, c.ownCounters ? &counters[i] : nullptr, 0, ~0ull);
            }
            for (JobCounter*& counter : counters) {
                if (counter) WaitAndReleaseCounter(&counter);
            }
            WaitAndReleaseCounter(&kicks->all);
            kicks->releaseBlocker.store(true);
        });
        // The blocker may still be on its way out.
        FinishesWithin(60s, [] { JobSystem::Stop(); });
        int32_t twice = 0;
        int32_t lost = 0;
        int32_t onWorkers = 0;
        for (const ClaimedRun& run : kicks->runs) {
            twice += run.runs.load() > 1;
            lost += run.runs.load() == 0;
            onWorkers += run.onWorker.load();
        }
        EXPECT_EQ(twice, 0);
        EXPECT_EQ(lost, 0);
        // The busy worker ran none of them: the waiting thread found each of its jobs in turn.
        if (c.blockWorker) {
            EXPECT_EQ(onWorkers, 0);
        }
    }
}

namespace {

constexpr int32_t kLow = 65;  // a full run offered, and one held behind it
constexpr int32_t kHigh = 2;

struct BandOrder {
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> bands[80] = {};
    JobCounter* all = nullptr;
};
BandOrder* g_bandOrder = nullptr;

void NoteBandJob(uint64_t band) {
    g_bandOrder->bands[g_bandOrder->next.fetch_add(1)].store(static_cast<int32_t>(band));
    AddToCounter(g_bandOrder->all, -1);
}

}  // namespace

// A run of low-band lone kicks offered to the workers waits behind jobs of a higher band, as the
// shared queue's jobs do.
TEST_F(JobsTest, AnOfferedRunOfLoneKicksWaitsBehindAHigherBand) {
    JobSystem::Start(1);
    auto order = std::make_unique<BandOrder>();
    g_bandOrder = order.get();
    auto kicks = std::make_unique<RunOfKicks>();
    g_kicks = kicks.get();
    FinishesWithin(60s, [&] {
        JobDescriptor blocker{};
        KickJob(PrepareJob(&blocker, &HoldWorkerJob, 0), 1, nullptr, 0, ~0ull);
        while (kicks->blockerRunning.load() == 0) std::this_thread::yield();
        order->all = CreateCounter(kLow + kHigh);
        std::thread([] {
            JobDescriptor low{};
            PrepareJob(&low, &NoteBandJob, 0);
            for (int32_t i = 0; i < kLow; ++i) KickJob(&low, 1, nullptr, 0, ~0ull);
        }).join();
        // From this thread, whose tally is its own: a thread that took the ended kicker's tally
        // would queue its held jobs first.
        JobDescriptor high[kHigh] = {};
        for (JobDescriptor& descriptor : high) PrepareJob(&descriptor, &NoteBandJob, 3);
        KickJob(high, kHigh, nullptr, 3, ~0ull);
        kicks->releaseBlocker.store(true);
        WaitAndReleaseCounter(&order->all);
    });
    EXPECT_EQ(order->bands[0].load(), 3);
    EXPECT_EQ(order->bands[1].load(), 3);
    FinishesWithin(60s, [] { JobSystem::Stop(); });
}

TEST_F(JobsTest, AThreadOutsideThePoolRunsOnlyItsOwnJobsThatAreNextInLine) {
    JobSystemStartRecord record = {};
    record.workerCount = 1;
    ASSERT_EQ(JobSystem::StartWith(record), 1);
    struct Case {
        const char* name;
        bool otherFirst;
        uint8_t otherQueue;
        int32_t otherCount;  // kicked at once, so that they wait in the shared queue
    };
    const Case cases[] = {{"its own job next in line", false, 0, 1},
                          {"another's job ahead of it", true, 0, 1},
                          {"another's job in a higher band", true, 3, 1},
                          {"another's jobs ahead of it in the shared queue", true, 0, 2},
                          {"another's jobs in a higher shared band", true, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOrder order;
        g_order = &order;
        g_starts = 0;
        Start own;
        Start other;
        std::thread::id waiter;
        std::thread releaser;
        FinishesWithin(20s, [&] {
            waiter = std::this_thread::get_id();
            JobDescriptor blocker{};
            KickJob(PrepareJob(&blocker, &BlockerJob, 0), 1, nullptr, 0, ~0ull);
            WaitUntil(order.blockerRunning, 1);
            if (c.otherFirst) {
                JobDescriptor descriptors[2] = {};
                for (JobDescriptor& descriptor : descriptors)
                    PrepareJob(&descriptor, &RecordStartJob, reinterpret_cast<uint64_t>(&other));
                KickJob(descriptors, c.otherCount, nullptr, c.otherQueue, ~0ull);
                // Only the worker may run the other job: it is freed a while after the wait begins.
                releaser = std::thread([&] {
                    std::this_thread::sleep_for(20ms);
                    order.releaseBlocker = 1;
                });
            }
            JobDescriptor descriptor{};
            JobCounter* counter = nullptr;
            KickJob(PrepareJob(&descriptor, &RecordStartJob, reinterpret_cast<uint64_t>(&own)), 1, &counter,
                    0, ~0ull);
            // With the one worker held, only this thread can run its own job next in line.
            WaitAndReleaseCounter(&counter);
            order.releaseBlocker = 1;
            if (releaser.joinable()) releaser.join();
        });
        // The blocker has ended before the next case gives it another order to read.
        JobSystem::Stop();
        JobSystem::StartWith(record);
        g_order = nullptr;
        if (!c.otherFirst) {
            EXPECT_EQ(own.thread.load(), waiter);
            continue;
        }
        EXPECT_NE(other.thread.load(), waiter);
        EXPECT_LT(other.order.load(), own.order.load());
    }
}

// A thread that waits on a counter another thread's kick made runs none of that kick's jobs,
// though nobody has begun them and they stand first in line: they wait for the worker.
TEST_F(JobsTest, AThreadWaitingOnAnotherThreadsCounterRunsNoneOfItsJobs) {
    JobSystemStartRecord record = {};
    record.workerCount = 1;
    ASSERT_EQ(JobSystem::StartWith(record), 1);
    RunOrder order;
    g_order = &order;
    Start starts[2];
    std::thread::id waiter;
    FinishesWithin(20s, [&] {
        JobDescriptor blocker{};
        KickJob(PrepareJob(&blocker, &BlockerJob, 0), 1, nullptr, 0, ~0ull);
        WaitUntil(order.blockerRunning, 1);
        JobCounter* counter = nullptr;
        std::thread kicker([&] {
            JobDescriptor descriptors[2] = {};
            for (int i = 0; i < 2; ++i)
                PrepareJob(&descriptors[i], &RecordStartJob, reinterpret_cast<uint64_t>(&starts[i]));
            KickJob(descriptors, 2, &counter, 0, ~0ull);  // at once, so that they wait in the shared queue
        });
        kicker.join();
        std::thread releaser([&] {
            std::this_thread::sleep_for(20ms);
            order.releaseBlocker = 1;
        });
        std::thread([&] {
            waiter = std::this_thread::get_id();
            WaitAndReleaseCounter(&counter);
        }).join();
        releaser.join();
    });
    JobSystem::Stop();
    g_order = nullptr;
    for (const Start& start : starts) {
        EXPECT_NE(start.thread.load(), std::thread::id{});
        EXPECT_NE(start.thread.load(), waiter);
    }
}

namespace {

// Jobs that a thread outside the pool waits for while the one worker is held by a blocker, which
// could begin only because the job already on that worker parked as it waited.
struct OwnJobs {
    std::thread::id waiter;
    JobLocalSlot slot = 0;
    std::atomic<int> ran{0};
    std::atomic<int> offTheWaiter{0};  // runs on another thread
    std::atomic<int> dirtyStarts{0};   // storage that did not start zeroed
    std::atomic<int> lostStorage{0};   // storage that another job overwrote meanwhile
    JobCounter* gate = nullptr;        // the parked job waits for it
    std::atomic<int> parkedOnWorker{0};
    std::atomic<int> parkedWaiting{0};
    std::atomic<int> parkedDone{0};
    std::atomic<int> blockerRunning{0};
    std::atomic<int> releaseBlocker{0};
};

OwnJobs* g_own = nullptr;
constexpr size_t kOwnBytes = 16;

// Checks that the job's storage starts zeroed and marks it with `mark`.
unsigned char* NoteOwnRun(unsigned char mark) {
    auto* bytes = static_cast<unsigned char*>(GetJobLocal(g_own->slot));
    if (std::any_of(bytes, bytes + kOwnBytes, [](unsigned char b) { return b != 0; })) ++g_own->dirtyStarts;
    std::memset(bytes, mark, kOwnBytes);
    ++g_own->ran;
    if (std::this_thread::get_id() != g_own->waiter) ++g_own->offTheWaiter;
    return bytes;
}

void CheckOwnStorage(const unsigned char* bytes, unsigned char mark) {
    if (std::any_of(bytes, bytes + kOwnBytes, [mark](unsigned char b) { return b != mark; }))
        ++g_own->lostStorage;
}

void OwnLeafJob(uint64_t) {
    NoteOwnRun(0x11);
}

void OwnKickingJob(uint64_t) {
    const unsigned char* bytes = NoteOwnRun(0x22);
    JobDescriptor child{};
    JobCounter* counter = nullptr;
    KickJob(PrepareJob(&child, &OwnLeafJob, 0), 1, &counter, 0, ~0ull);
    WaitAndReleaseCounter(&counter);
    CheckOwnStorage(bytes, 0x22);
}

void OwnRunningJob(uint64_t) {
    const unsigned char* bytes = NoteOwnRun(0x33);
    RunJobAndWait(&OwnLeafJob, 0, 0);
    CheckOwnStorage(bytes, 0x33);
}

void ParkingJob(uint64_t) {
    g_own->parkedOnWorker = JobSystem::IsWorkerThread() ? 1 : 0;
    g_own->parkedWaiting = 1;
    WaitForCounter(&g_own->gate, 0);
    g_own->parkedDone = 1;
}

void OwnBlockerJob(uint64_t) {
    g_own->blockerRunning = 1;
    while (g_own->releaseBlocker.load() == 0) std::this_thread::yield();
}

void KickAlone(JobEntry entry) {
    JobDescriptor descriptor{};
    KickJob(PrepareJob(&descriptor, entry, 0), 1, nullptr, 0, ~0ull);
}

// Needs more stack than the thread below has: it must get a fiber's.
void DeepStackJob(uint64_t ranOn) {
    volatile unsigned char deep[160 * 1024];
    for (size_t i = 0; i < sizeof(deep); i += 1024) deep[i] = 1;
    reinterpret_cast<std::atomic<std::thread::id>*>(ranOn)->store(std::this_thread::get_id());
}

struct SmallStackWait {
    std::atomic<std::thread::id> waiter{};
    std::atomic<std::thread::id> ranOn{};
};

void KickDeepStackJobAndWait(void* argument) {
    auto* wait = static_cast<SmallStackWait*>(argument);
    wait->waiter = std::this_thread::get_id();
    JobDescriptor descriptor{};
    JobCounter* counter = nullptr;
    KickJob(PrepareJob(&descriptor, &DeepStackJob, reinterpret_cast<uint64_t>(&wait->ranOn)), 1, &counter, 0,
            ~0ull);
    WaitAndReleaseCounter(&counter);
}

}  // namespace

TEST_F(JobsTest, AWaitingThreadRunsItsOwnJobsWhileTheOneWorkerIsBusyAndAWaitingJobParks) {
    JobSystemStartRecord record = {};
    record.workerCount = 1;
    ASSERT_EQ(JobSystem::StartWith(record), 1);
    static const JobLocalSlot slot = RegisterJobLocal(kOwnBytes);
    OwnJobs own;
    own.slot = slot;
    own.gate = CreateCounter(1);
    g_own = &own;
    struct Case {
        const char* name;
        JobEntry entry;
        int32_t kicked;  // at once, with one counter
        int jobs;        // that run for each kick
    };
    const Case cases[] = {{"a job alone", &OwnLeafJob, 1, 1},
                          {"two jobs of one kick", &OwnLeafJob, 2, 2},
                          {"a job that kicks one and waits for it", &OwnKickingJob, 1, 2},
                          {"a job that runs one and waits for it", &OwnRunningJob, 1, 2}};
    SmallStackWait smallStack;
    FinishesWithin(20s, [&] {
        own.waiter = std::this_thread::get_id();
        KickAlone(&ParkingJob);
        WaitUntil(own.parkedWaiting, 1);
        KickAlone(&OwnBlockerJob);
        WaitUntil(own.blockerRunning, 1);
        auto* threadBytes = static_cast<unsigned char*>(GetJobLocal(slot));
        std::memset(threadBytes, 0x5a, kOwnBytes);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            own.ran = 0;
            for (int round = 0; round < 3; ++round) {
                JobDescriptor descriptors[2] = {};
                for (JobDescriptor& descriptor : descriptors) PrepareJob(&descriptor, c.entry, 0);
                JobCounter* counter = nullptr;
                KickJob(descriptors, c.kicked, &counter, 0, ~0ull);
                WaitAndReleaseCounter(&counter);
            }
            EXPECT_EQ(own.ran.load(), 3 * c.jobs);
        }
        // More rounds than there are counters: each one's counter comes back to the pool.
        for (int round = 0; round < 40000; ++round) {
            JobDescriptor descriptor{};
            JobCounter* counter = nullptr;
            KickJob(PrepareJob(&descriptor, &OwnLeafJob, 0), 1, &counter, 0, ~0ull);
            WaitAndReleaseCounter(&counter);
            RunJobAndWait(&OwnLeafJob, 0, 0);
        }
        // A thread with less stack than a fiber has runs its job on a fiber.
        ThreadHandle thread{};
        ASSERT_TRUE(CreateThread(&thread, ThreadParams{128 * 1024, 0, -1, 0, "small stack"},
                                 &KickDeepStackJobAndWait, &smallStack));
        Thread::Close(&thread);
        const bool threadStorageKept =
            std::all_of(threadBytes, threadBytes + kOwnBytes, [](unsigned char b) { return b == 0x5a; });
        std::memset(threadBytes, 0, kOwnBytes);
        EXPECT_TRUE(threadStorageKept);
        own.releaseBlocker = 1;
        AddToCounter(own.gate, -1);
        WaitUntil(own.parkedDone, 1);
    });
    EXPECT_EQ(own.parkedOnWorker.load(), 1);
    EXPECT_EQ(smallStack.ranOn.load(), smallStack.waiter.load());
    EXPECT_EQ(own.offTheWaiter.load(), 0);
    EXPECT_EQ(own.dirtyStarts.load(), 0);
    EXPECT_EQ(own.lostStorage.load(), 0);
    ReleaseCounter(own.gate);
    JobSystem::Stop();
    g_own = nullptr;
}

namespace {

// Two jobs of one kick: the waiting thread runs the first, which lets the worker begin the second,
// and the second ends only a while after the first, so that the thread waits for it.
struct Pair {
    std::atomic<int> started{0};
    std::atomic<int> firstEnded{0};
};

Pair* g_pair = nullptr;

void PairJob(uint64_t) {
    if (g_pair->started.fetch_add(1) == 0) {
        while (g_pair->started.load() < 2) std::this_thread::yield();
        g_pair->firstEnded = 1;
        return;
    }
    while (g_pair->firstEnded.load() == 0) std::this_thread::yield();
    const auto until = std::chrono::steady_clock::now() + 5us;
    while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

}  // namespace

// A counter whose waiter ran one of its jobs and then waited for the other comes back to the pool:
// later kicks are handed the same few counters again, where a counter kept back would make each
// round's counter a fresh one (and, once the pool ran dry, the kick would wait for good).
TEST_F(JobsTest, AThreadThatRunsPartOfItsWaitsJobsGivesTheCounterBack) {
    JobSystem::Start(1);
    constexpr int kRounds = 2000;
    std::vector<JobCounter*> handed;
    handed.reserve(kRounds);
    FinishesWithin(60s, [&] {
        JobDescriptor descriptors[2] = {};
        for (JobDescriptor& descriptor : descriptors) PrepareJob(&descriptor, &PairJob, 0);
        for (int round = 0; round < kRounds; ++round) {
            Pair pair;
            g_pair = &pair;
            JobCounter* counter = nullptr;
            KickJob(descriptors, 2, &counter, 0, ~0ull);
            handed.push_back(counter);
            WaitAndReleaseCounter(&counter);
        }
    });
    g_pair = nullptr;
    std::sort(handed.begin(), handed.end());
    const auto distinct = std::unique(handed.begin(), handed.end()) - handed.begin();
    EXPECT_LT(distinct, kRounds / 4);
}

namespace {

struct Placement {
    JobCounter* gate = nullptr;
    std::mutex mutex;
    std::vector<std::thread::id> before;
    std::vector<std::thread::id> after;
};

Placement* g_placement = nullptr;

void RecordPlacementJob(uint64_t) {
    const std::thread::id before = std::this_thread::get_id();
    WaitForCounter(&g_placement->gate, 0);
    const std::thread::id after = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(g_placement->mutex);
    g_placement->before.push_back(before);
    g_placement->after.push_back(after);
}

}  // namespace

TEST_F(JobsTest, AMaskKeepsAJobOnItsWorkersAndOneNamingNoneAllowsAll) {
    JobSystemStartRecord record = {};
    record.workerCount = 3;
    ASSERT_EQ(JobSystem::StartWith(record), 3);
    struct Case {
        uint64_t mask;
        size_t threads;  // distinct threads the jobs may see; 0 for any number
    };
    const Case cases[] = {{uint64_t{1} << 2, 1}, {uint64_t{1} << 40, 0}, {0, 0}, {~uint64_t{0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << std::hex << c.mask);
        Placement placement;
        g_placement = &placement;
        placement.gate = CreateCounter(1);
        FinishesWithin(20s, [&] {
            std::vector<JobDescriptor> descriptors(12);
            for (JobDescriptor& descriptor : descriptors)
                PrepareJob(&(descriptor = JobDescriptor{}), &RecordPlacementJob, 0);
            JobCounter* counter = nullptr;
            KickJob(descriptors.data(), 12, &counter, 0, c.mask);
            std::this_thread::sleep_for(10ms);
            AddToCounter(placement.gate, -1);
            WaitAndReleaseCounter(&counter);
        });
        ASSERT_EQ(placement.before.size(), 12u);
        if (c.threads == 1) {
            std::vector<std::thread::id> seen = placement.before;
            seen.insert(seen.end(), placement.after.begin(), placement.after.end());
            for (const std::thread::id& id : seen) EXPECT_EQ(id, seen.front());
        }
        ReleaseCounter(placement.gate);
        g_placement = nullptr;
    }
}

namespace {

struct StopProbe {
    std::atomic<int> first{0};
    std::atomic<int> follower{0};
    std::atomic<int> gated{0};
};

StopProbe* g_stopProbe = nullptr;

void SlowFirstJob(uint64_t) {
    std::this_thread::sleep_for(20ms);
    g_stopProbe->first = 1;
}

void FollowerOfFirstJob(uint64_t) {
    g_stopProbe->follower = g_stopProbe->first.load();
}

void GatedJob(uint64_t) {
    g_stopProbe->gated = 1;
}

}  // namespace

TEST_F(JobsTest, StopRunsJobsWhosePrerequisitesTheOthersMeetAndKeepsThoseWaitingOnAGate) {
    JobSystem::Start(2);
    StopProbe probe;
    g_stopProbe = &probe;
    JobCounter* gate = CreateCounter(1);
    JobCounter* first = nullptr;
    JobDescriptor descriptor{};
    KickJob(PrepareJob(&descriptor, &SlowFirstJob, 0), 1, &first, 0, ~0ull);
    descriptor = JobDescriptor{};
    PrepareJob(&descriptor, &FollowerOfFirstJob, 0);
    AddJobPrerequisite(&descriptor, first, 0);
    KickJob(&descriptor, 1, nullptr, 0, ~0ull);
    descriptor = JobDescriptor{};
    PrepareJob(&descriptor, &GatedJob, 0);
    AddJobPrerequisite(&descriptor, gate, 0);
    KickJob(&descriptor, 1, nullptr, 0, ~0ull);
    ReleaseCounter(first);

    int32_t waiting = -1;
    FinishesWithin(20s, [&] { waiting = JobSystem::Stop(); });
    EXPECT_EQ(waiting, 1);
    EXPECT_FALSE(JobSystem::IsRunning());
    EXPECT_EQ(probe.first.load(), 1);
    EXPECT_EQ(probe.follower.load(), 1);
    EXPECT_EQ(probe.gated.load(), 0);

    // Its gate opens after the stop: the job runs on a pool started for it.
    AddToCounter(gate, -1);
    WaitOrFail(probe.gated, 1);
    EXPECT_TRUE(JobSystem::IsRunning());
    ReleaseCounter(gate);
    g_stopProbe = nullptr;
}

TEST_F(JobsTest, AThreadLimitStartsTheWorkersItAllowsAndSaysHowManyItRefused) {
    struct Case {
        int32_t limit;
        int32_t started;
        const char* line;
    };
    const Case cases[] = {
        {2, 2,
         "job system: 3 of 5 workers could not be started (Resource temporarily unavailable); running with "
         "2"},
        {0, 0, "job system: none of its 5 workers could be started: Resource temporarily unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScopedLogCapture capture;
        SetThreadLimitForTests(c.limit);
        JobSystemStartRecord record = {};
        record.workerCount = 5;
        EXPECT_EQ(JobSystem::StartWith(record), c.started);
        SetThreadLimitForTests(-1);
        EXPECT_TRUE(capture.Contains(c.line));
        EXPECT_EQ(JobSystem::IsRunning(), c.started > 0);
        EXPECT_EQ(JobSystem::GetWorkerCount(), c.started);
        if (c.started > 0) {
            g_ran = 0;
            FinishesWithin(20s, [] { RunJobAndWait(&NestedJob, 3, 0); });
            EXPECT_EQ(g_ran.load(), 4);
        }
        JobSystem::Stop();
    }
}

namespace {

std::atomic<int> g_kickedRan{0};

void KickedJob(uint64_t) {
    g_kickedRan = 1;
}

// Kicks a job and goes on working without waiting, until the job has run elsewhere.
void BusyKickerJob(uint64_t sawRun) {
    JobDescriptor descriptor{};
    KickJob(PrepareJob(&descriptor, &KickedJob, 0), 1, nullptr, 0, ~0ull);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (g_kickedRan.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    reinterpret_cast<std::atomic<int>*>(sawRun)->store(g_kickedRan.load());
}

}  // namespace

TEST_F(JobsTest, AJobKickedByABusyJobRunsOnAnotherWorker) {
    JobSystemStartRecord record = {};
    record.workerCount = 2;
    ASSERT_EQ(JobSystem::StartWith(record), 2);
    for (int round = 0; round < 20; ++round) {
        g_kickedRan = 0;
        std::atomic<int> sawRun{0};
        FinishesWithin(20s, [&] {
            // Kicked, not run and waited for: the kicker must run on a worker.
            JobDescriptor descriptor{};
            JobCounter* counter = nullptr;
            KickJob(PrepareJob(&descriptor, &BusyKickerJob, reinterpret_cast<uint64_t>(&sawRun)), 1, &counter,
                    0, ~0ull);
            WaitAndReleaseCounter(&counter);
        });
        ASSERT_EQ(sawRun.load(), 1) << "round " << round;
        // Let the idle worker fall asleep now and then, so that both a looking and a sleeping
        // worker are asked to take the job over.
        if (round % 2 == 1) std::this_thread::sleep_for(5ms);
    }
}

namespace {

struct ScopeSeen {
    std::atomic<int> childrenWithAScope{0};
    std::atomic<int> children{0};
    int32_t parentAfterRun = 0;
    int32_t parentAfterKick = 0;
};

ScopeSeen* g_scopeSeen = nullptr;
constexpr int32_t kParentHeap = 11;
constexpr int32_t kChildHeap = 12;

void ScopeChildJob(uint64_t) {
    if (HeapScope::CurrentId() != -1) g_scopeSeen->childrenWithAScope.fetch_add(1);
    g_scopeSeen->children.fetch_add(1);
    HeapScope::Push(&kChildHeap);
    HeapScope::Pop();
}

// Waits for jobs it made both ways while its own scope is pushed; those jobs may well run on
// its worker, on its stack, but never inside its scope.
void ScopeParentJob(uint64_t) {
    HeapScope::Push(&kParentHeap);
    RunJobAndWait(&ScopeChildJob, 0, 0);
    g_scopeSeen->parentAfterRun = HeapScope::CurrentId();
    JobDescriptor children[4] = {};
    for (JobDescriptor& child : children) PrepareJob(&child, &ScopeChildJob, 0);
    JobCounter* counter = nullptr;
    KickJob(children, 4, &counter, 0, ~0ull);
    WaitAndReleaseCounter(&counter);
    g_scopeSeen->parentAfterKick = HeapScope::CurrentId();
    HeapScope::Pop();
}

}  // namespace

TEST_F(JobsTest, JobsAJobWaitsForStartWithStorageOfTheirOwn) {
    for (int32_t workers : {1, 4}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        JobSystemStartRecord record = {};
        record.workerCount = workers;
        ASSERT_EQ(JobSystem::StartWith(record), workers);
        ScopeSeen seen;
        g_scopeSeen = &seen;
        FinishesWithin(20s, [] {
            for (int round = 0; round < 50; ++round) {
                JobDescriptor parent{};
                JobCounter* counter = nullptr;
                KickJob(PrepareJob(&parent, &ScopeParentJob, 0), 1, &counter, 0, ~0ull);
                WaitAndReleaseCounter(&counter);
            }
        });
        EXPECT_EQ(seen.children.load(), 50 * 5);
        EXPECT_EQ(seen.childrenWithAScope.load(), 0);
        EXPECT_EQ(seen.parentAfterRun, kParentHeap);
        EXPECT_EQ(seen.parentAfterKick, kParentHeap);
        JobSystem::Stop();
        g_scopeSeen = nullptr;
    }
}

namespace {

// A slot first registered while a job already uses its storage starts zeroed too, also in
// a job run inline on a waiter's stack, whose storage there is whatever the stack held.
JobLocalSlot g_earlySlot = 0;
std::atomic<int> g_lateSlotNonZeroBytes{-1};

[[gnu::noinline]] void DirtyTheStackBelow() {
    volatile unsigned char junk[16 * 1024];
    for (size_t i = 0; i < sizeof(junk); ++i) junk[i] = 0xab;
}

void LateSlotJob(uint64_t) {
    static_cast<void>(GetJobLocal(g_earlySlot));
    const JobLocalSlot late = RegisterJobLocal(64);
    const auto* bytes = static_cast<const unsigned char*>(GetJobLocal(late));
    int nonZero = 0;
    for (int i = 0; i < 64; ++i) nonZero += bytes[i] != 0;
    g_lateSlotNonZeroBytes.store(nonZero);
}

void RunsLateSlotJobInlineJob(uint64_t) {
    static_cast<void>(GetJobLocal(g_earlySlot));
    DirtyTheStackBelow();
    RunJobAndWait(&LateSlotJob, 0, 0);
}

}  // namespace

TEST_F(JobsTest, ASlotRegisteredWhileAJobRunsStartsZeroed) {
    g_earlySlot = RegisterJobLocal(16);
    JobSystemStartRecord record = {};
    record.workerCount = 1;
    ASSERT_EQ(JobSystem::StartWith(record), 1);
    FinishesWithin(20s, [] {
        JobDescriptor outer{};
        JobCounter* counter = nullptr;
        KickJob(PrepareJob(&outer, &RunsLateSlotJobInlineJob, 0), 1, &counter, 0, ~0ull);
        WaitAndReleaseCounter(&counter);
    });
    EXPECT_EQ(g_lateSlotNonZeroBytes.load(), 0);
}

namespace {

// A job that waits for part of what it kicked and then opens the gate the rest waits for: the
// waiting job must not be buried under the gated one.
struct PartialWait {
    JobCounter* gate = nullptr;
    std::atomic<int> gatedRan{0};
};

PartialWait* g_partial = nullptr;

void GatedByParentJob(uint64_t) {
    WaitForCounter(&g_partial->gate, 0);
    g_partial->gatedRan = 1;
}

void PartialWaitParentJob(uint64_t) {
    JobDescriptor children[2] = {};
    PrepareJob(&children[0], &CountJob, 0);
    PrepareJob(&children[1], &GatedByParentJob, 0);
    JobCounter* counter = nullptr;
    KickJob(children, 2, &counter, 0, ~0ull);
    WaitForCounter(&counter, 1);
    AddToCounter(g_partial->gate, -1);
    WaitAndReleaseCounter(&counter);
}

}  // namespace

TEST_F(JobsTest, AJobWaitingForPartOfItsJobsGoesOnWhileTheRestWaitForIt) {
    for (int32_t workers : {1, 3}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        JobSystemStartRecord record = {};
        record.workerCount = workers;
        ASSERT_EQ(JobSystem::StartWith(record), workers);
        PartialWait partial;
        g_partial = &partial;
        g_ran = 0;
        for (int round = 0; round < 20; ++round) {
            partial.gate = CreateCounter(1);
            partial.gatedRan = 0;
            FinishesWithin(20s, [] {
                JobDescriptor parent{};
                JobCounter* counter = nullptr;
                KickJob(PrepareJob(&parent, &PartialWaitParentJob, 0), 1, &counter, 0, ~0ull);
                WaitAndReleaseCounter(&counter);
            });
            EXPECT_EQ(partial.gatedRan.load(), 1);
            ReleaseCounter(partial.gate);
        }
        EXPECT_EQ(g_ran.load(), 20);
        JobSystem::Stop();
        g_partial = nullptr;
    }
}

namespace {

// Jobs run one after another on the same worker, each dirtying its storage: the next one must
// still start zeroed, however the worker hands it its fiber.
JobLocalSlot g_backToBackSlot = 0;
std::atomic<int> g_dirtyStarts{0};

void DirtiesItsStorageJob(uint64_t) {
    auto* bytes = static_cast<unsigned char*>(GetJobLocal(g_backToBackSlot));
    for (int i = 0; i < 32; ++i) {
        if (bytes[i] != 0) {
            g_dirtyStarts.fetch_add(1);
            break;
        }
    }
    for (int i = 0; i < 32; ++i) bytes[i] = 0xcd;
}

}  // namespace

TEST_F(JobsTest, JobsRunBackToBackOnOneWorkerEachStartWithZeroedStorage) {
    g_backToBackSlot = RegisterJobLocal(32);
    JobSystemStartRecord record = {};
    record.workerCount = 1;
    ASSERT_EQ(JobSystem::StartWith(record), 1);
    g_dirtyStarts = 0;
    FinishesWithin(20s, [] {
        JobDescriptor jobs[64] = {};
        for (JobDescriptor& job : jobs) PrepareJob(&job, &DirtiesItsStorageJob, 0);
        for (int round = 0; round < 20; ++round) {
            JobCounter* counter = nullptr;
            KickJob(jobs, 64, &counter, 0, ~0ull);
            WaitAndReleaseCounter(&counter);
        }
    });
    EXPECT_EQ(g_dirtyStarts.load(), 0);
}

namespace {

// The thread of each worker, learnt by a job kept to each worker in turn.
constexpr int32_t kPlacementWorkers = 8;
std::thread::id g_workerThreads[kPlacementWorkers];

void NoteWorkerThreadJob(uint64_t index) {
    g_workerThreads[index] = std::this_thread::get_id();
}

void LearnWorkerThreads() {
    for (int32_t i = 0; i < kPlacementWorkers; ++i) {
        JobDescriptor descriptor{};
        JobCounter* counter = nullptr;
        KickJob(PrepareJob(&descriptor, &NoteWorkerThreadJob, static_cast<uint64_t>(i)), 1, &counter, 0,
                uint64_t{1} << i);
        WaitAndReleaseCounter(&counter);
    }
}

// Out of line and opaque: the thread's id may not be carried across a wait, after which the job
// may be on another thread.
[[gnu::noinline]] int32_t ThisWorker() {
    asm volatile("" ::: "memory");
    for (int32_t i = 0; i < kPlacementWorkers; ++i) {
        if (g_workerThreads[i] == std::this_thread::get_id()) return i;
    }
    return -1;
}

// Long enough that the job waiting for it is set aside first, short enough that the waiting
// job's worker still looks for work as it ends.
void BriefJob(uint64_t) {
    const auto end = std::chrono::steady_clock::now() + 100us;
    while (std::chrono::steady_clock::now() < end) {
    }
}

struct Stay {
    JobCounter* done = nullptr;
    std::atomic<int> stayed{0};
};

// Waits for a job kept to the next worker and counts whether it went on on its own.
void WaitsForTheNextWorkerJob(uint64_t argument) {
    Stay* stay = reinterpret_cast<Stay*>(argument);
    const int32_t own = ThisWorker();
    JobDescriptor descriptor{};
    JobCounter* counter = nullptr;
    KickJob(PrepareJob(&descriptor, &BriefJob, 0), 1, &counter, 0,
            uint64_t{1} << ((own + 1) % kPlacementWorkers));
    WaitAndReleaseCounter(&counter);
    if (ThisWorker() == own) stay->stayed.fetch_add(1);
    AddToCounter(stay->done, -1);
}

}  // namespace

namespace {

// What a thread outside the pool sees of where its jobs run: the worker that ran the job it
// handed over, and the worker its own job ended on.
struct Handover {
    int32_t innerWorker = -1;
    int32_t endWorker = -1;
};

void NoteInnerWorkerJob(uint64_t handover) {
    reinterpret_cast<Handover*>(handover)->innerWorker = ThisWorker();
}

// Run by a thread outside the pool: it hands the job it waits for to a worker and goes on there.
void HandsOverJob(uint64_t argument) {
    RunJobAndWait(&NoteInnerWorkerJob, argument, 0);
    reinterpret_cast<Handover*>(argument)->endWorker = ThisWorker();
}

void NothingJob(uint64_t) {}

// Sets every worker but one looking for work, each as eager as that one to take the next job.
void StirAllBut(int32_t kept) {
    for (int32_t i = 0; i < kPlacementWorkers; ++i) {
        if (i == kept) continue;
        JobDescriptor descriptor{};
        KickJob(PrepareJob(&descriptor, &NothingJob, 0), 1, nullptr, 0, uint64_t{1} << i);
    }
    BriefJob(0);  // time for them to wake and look
}

// Kicks `job` with `round` to the workers and waits until the job counts down `*done`, a counter
// of the round's own: this thread waits for that counter alone, so it leaves the job to them.
void RunRoundOnTheWorkers(JobEntry job, uint64_t round, JobCounter** done) {
    *done = CreateCounter(1);
    JobDescriptor descriptor{};
    KickJob(PrepareJob(&descriptor, job, round), 1, nullptr, 0, ~0ull);
    WaitForCounter(done, 0);
    ReleaseCounter(*done);
}

}  // namespace

// A choice of where work goes on, not of whether it runs, so it is counted over rounds: in a
// round in which the machine kept the worker from looking in time, the job goes elsewhere.
TEST_F(JobsTest, AJobReleasedOnAnotherWorkerGoesOnWhereItWaited) {
    JobSystemStartRecord record = {};
    record.workerCount = kPlacementWorkers;
    ASSERT_EQ(JobSystem::StartWith(record), kPlacementWorkers);
    constexpr int kRounds = 40;
    Stay stay;
    FinishesWithin(20s, [&] {
        LearnWorkerThreads();
        for (int round = 0; round < kRounds; ++round) {
            RunRoundOnTheWorkers(&WaitsForTheNextWorkerJob, reinterpret_cast<uint64_t>(&stay), &stay.done);
        }
    });
    EXPECT_GE(stay.stayed.load(), kRounds / 2);
}

namespace {

constexpr int kHandoverRounds = 40;

// The rounds, of kHandoverRounds, in which the job that `handsOver` (run by this thread, outside
// the pool) handed over ran on the worker the last round's wait ended on. With `stirBetween`,
// every other worker is set looking for work between rounds.
int HandoversToTheLastEnd(JobEntry handsOver, bool stirBetween) {
    int sameWorker = 0;
    FinishesWithin(20s, [&] {
        LearnWorkerThreads();
        int32_t lastEnd = -1;
        for (int round = 0; round < kHandoverRounds; ++round) {
            Handover handover;
            RunJobAndWait(handsOver, reinterpret_cast<uint64_t>(&handover), 0);
            if (handover.innerWorker == lastEnd) ++sameWorker;
            lastEnd = handover.endWorker;
            if (stirBetween) StirAllBut(lastEnd);
        }
    });
    return sameWorker;
}

}  // namespace

TEST_F(JobsTest, TheJobAThreadOutsideThePoolHandsOverRunsOnTheWorkerItsLastWaitEndedOn) {
    JobSystemStartRecord record = {};
    record.workerCount = kPlacementWorkers;
    ASSERT_EQ(JobSystem::StartWith(record), kPlacementWorkers);
    EXPECT_GE(HandoversToTheLastEnd(&HandsOverJob, true), kHandoverRounds * 2 / 3);
}

namespace {

// Hands over a job that, before it ends, sets every other worker looking for work: they hold
// every place for lookers as its worker ends the thread's wait and goes to look.
void NoteInnerWorkerAndStirJob(uint64_t handover) {
    auto* noted = reinterpret_cast<Handover*>(handover);
    noted->innerWorker = ThisWorker();
    StirAllBut(noted->innerWorker);
}

void HandsOverAStirringJob(uint64_t argument) {
    RunJobAndWait(&NoteInnerWorkerAndStirJob, argument, 0);
    reinterpret_cast<Handover*>(argument)->endWorker = ThisWorker();
}

}  // namespace

TEST_F(JobsTest, TheWorkerThatEndsAThreadsWaitLooksForItsNextJobHoweverManyOthersLook) {
    JobSystemStartRecord record = {};
    record.workerCount = kPlacementWorkers;
    ASSERT_EQ(JobSystem::StartWith(record), kPlacementWorkers);
    EXPECT_GE(HandoversToTheLastEnd(&HandsOverAStirringJob, false), kHandoverRounds * 2 / 3);
}

namespace {

struct GateRound {
    JobCounter* done = nullptr;
    std::atomic<int32_t> openerWorker{-1};
    std::atomic<int32_t> gatedWorker{-1};
};

void NoteGatedWorkerJob(uint64_t round) {
    reinterpret_cast<GateRound*>(round)->gatedWorker = ThisWorker();
}

// Kicks a job held back by a gate of its own, sets the other workers looking for work, then
// opens the gate and waits for the job.
void OpensAGateJob(uint64_t argument) {
    auto* round = reinterpret_cast<GateRound*>(argument);
    round->openerWorker = ThisWorker();
    JobCounter* gate = CreateCounter(1);
    JobDescriptor descriptor{};
    AddJobPrerequisite(PrepareJob(&descriptor, &NoteGatedWorkerJob, argument), gate);
    JobCounter* gated = nullptr;
    KickJob(&descriptor, 1, &gated, 0, ~0ull);
    StirAllBut(round->openerWorker);
    AddToCounter(gate, -1);
    ReleaseCounter(gate);
    WaitAndReleaseCounter(&gated);
    AddToCounter(round->done, -1);
}

}  // namespace

// Counted over rounds, as where work goes is a choice: in a round in which the machine kept the
// opening job from waiting in time, a looking worker takes the gated job.
TEST_F(JobsTest, AJobWhoseGateAJobOpensRunsOnThatJobsWorker) {
    JobSystemStartRecord record = {};
    record.workerCount = kPlacementWorkers;
    ASSERT_EQ(JobSystem::StartWith(record), kPlacementWorkers);
    constexpr int kRounds = 40;
    int sameWorker = 0;
    FinishesWithin(20s, [&] {
        LearnWorkerThreads();
        for (int round = 0; round < kRounds; ++round) {
            GateRound gateRound;
            RunRoundOnTheWorkers(&OpensAGateJob, reinterpret_cast<uint64_t>(&gateRound), &gateRound.done);
            if (gateRound.gatedWorker.load() == gateRound.openerWorker.load()) ++sameWorker;
        }
    });
    EXPECT_GE(sameWorker, kRounds * 2 / 3);
}

namespace {

constexpr int32_t kBatchJobs = 16;

struct Batch;

// One job of a batch and the thread it ran on.
struct Seat {
    Batch* batch = nullptr;
    std::thread::id ranOn;
    std::chrono::steady_clock::time_point began;
};

struct Batch {
    JobCounter* done = nullptr;
    std::thread::id kicker;
    std::atomic<int32_t> ran{0};
    Seat seats[kBatchJobs];
    std::chrono::steady_clock::time_point kicked;
};

// As short as a job can be: it notes its thread and nothing else.
void SeatedJob(uint64_t argument) {
    Seat* seat = reinterpret_cast<Seat*>(argument);
    seat->began = std::chrono::steady_clock::now();
    seat->ranOn = std::this_thread::get_id();
    seat->batch->ran.fetch_add(1);
}

// Kicks a batch of short jobs while every other worker looks for work, then spins until they
// have run instead of waiting for them: only other workers can run them meanwhile.
void KicksABatchAndStallsJob(uint64_t argument) {
    Batch* batch = reinterpret_cast<Batch*>(argument);
    StirAllBut(ThisWorker());
    batch->kicker = std::this_thread::get_id();
    JobDescriptor jobs[kBatchJobs] = {};
    for (int32_t i = 0; i < kBatchJobs; ++i) {
        batch->seats[i].batch = batch;
        PrepareJob(&jobs[i], &SeatedJob, reinterpret_cast<uint64_t>(&batch->seats[i]));
    }
    JobCounter* counter = nullptr;
    KickJob(jobs, kBatchJobs, &counter, 0, ~0ull);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (batch->ran.load() < kBatchJobs && std::chrono::steady_clock::now() < deadline) {
    }
    WaitAndReleaseCounter(&counter);
    AddToCounter(batch->done, -1);
}

}  // namespace

// However short the jobs a worker queued, a worker stuck in a long job does not hold them back:
// other workers take them, the last one included.
TEST_F(JobsTest, ShortJobsQueuedByAStalledJobAreTakenByOtherWorkers) {
    JobSystemStartRecord record = {};
    record.workerCount = kPlacementWorkers;
    ASSERT_EQ(JobSystem::StartWith(record), kPlacementWorkers);
    FinishesWithin(60s, [&] {
        LearnWorkerThreads();
        for (int round = 0; round < 20; ++round) {
            Batch batch;
            RunRoundOnTheWorkers(&KicksABatchAndStallsJob, reinterpret_cast<uint64_t>(&batch), &batch.done);
            const bool onKicker = std::any_of(std::begin(batch.seats), std::end(batch.seats),
                                              [&](const Seat& seat) { return seat.ranOn == batch.kicker; });
            EXPECT_FALSE(onKicker) << "round " << round;
        }
    });
}

namespace {

constexpr int32_t kPairJobs = 2;

// Kicks two short jobs while every other worker looks for work, and waits for them after a
// moment of work of its own, as a frame's phase does.
void KicksAPairAndWaitsJob(uint64_t argument) {
    Batch* batch = reinterpret_cast<Batch*>(argument);
    StirAllBut(ThisWorker());
    batch->kicker = std::this_thread::get_id();
    JobDescriptor jobs[kPairJobs] = {};
    for (int32_t i = 0; i < kPairJobs; ++i) {
        batch->seats[i].batch = batch;
        PrepareJob(&jobs[i], &SeatedJob, reinterpret_cast<uint64_t>(&batch->seats[i]));
    }
    JobCounter* counter = nullptr;
    batch->kicked = std::chrono::steady_clock::now();
    KickJob(jobs, kPairJobs, &counter, 0, ~0ull);
    const auto end = std::chrono::steady_clock::now() + 1us;
    while (std::chrono::steady_clock::now() < end) {
    }
    WaitAndReleaseCounter(&counter);
    AddToCounter(batch->done, -1);
}

}  // namespace

// A choice of where work goes on, counted over rounds: workers looking for work leave a few short
// jobs to the worker that kicked them when it soon waits for them, where their data is. Only the
// rounds whose jobs all began soon after the kick count: in the others the kicker came late (its
// processor taken, or a sanitizer slowing it), and lookers may take work left that long.
TEST_F(JobsTest, AFewShortJobsTheirKickerSoonWaitsForRunOnItsWorker) {
    JobSystemStartRecord record = {};
    record.workerCount = kPlacementWorkers;
    ASSERT_EQ(JobSystem::StartWith(record), kPlacementWorkers);
    constexpr int kRounds = 40;
    constexpr auto kSoon = 4us;  // before lookers take a job that has waited
    int counted = 0;
    int onKicker = 0;
    FinishesWithin(60s, [&] {
        LearnWorkerThreads();
        for (int round = 0; counted < kRounds && round < kRounds * 50; ++round) {
            Batch batch;
            RunRoundOnTheWorkers(&KicksAPairAndWaitsJob, reinterpret_cast<uint64_t>(&batch), &batch.done);
            const Seat* seats = batch.seats;
            if (std::any_of(seats, seats + kPairJobs,
                            [&](const Seat& s) { return s.began - batch.kicked > kSoon; }))
                continue;
            ++counted;
            if (std::all_of(seats, seats + kPairJobs, [&](const Seat& s) { return s.ranOn == batch.kicker; }))
                ++onKicker;
        }
    });
    if (counted < kRounds)
        GTEST_SKIP() << "only " << counted << " rounds ran their jobs soon enough to count";
    EXPECT_GE(onKicker, counted / 2);
}

namespace {

// Jobs kept to their kicker's worker, and where each of them ran.
struct KeptChain {
    static constexpr int kJobs = 6;
    uint64_t kickerMask = 0;
    std::atomic<uint64_t> ranOn[kJobs] = {};
    JobCounter* kept = nullptr;
};

KeptChain* g_chain = nullptr;

void NoteWorkerJob(uint64_t slot) {
    g_chain->ranOn[slot].store(JobSystem::CurrentWorkerMask());
}

// Kicks the chain's jobs onto its own worker only, so that nobody else may take them.
void KickKeptJobs() {
    g_chain->kickerMask = JobSystem::CurrentWorkerMask();
    JobDescriptor descriptors[KeptChain::kJobs] = {};
    for (int i = 0; i < KeptChain::kJobs; ++i) PrepareJob(&descriptors[i], &NoteWorkerJob, i);
    KickJob(descriptors, KeptChain::kJobs, &g_chain->kept, 0, g_chain->kickerMask);
}

// Waits for the kept jobs from a job nested eight deep on the kicker's own fiber: the worker
// must set the whole nest aside to run them.
void WaitForKeptJobsNested(uint64_t depth) {
    if (depth > 0) return RunJobAndWait(&WaitForKeptJobsNested, depth - 1, 0);
    WaitAndReleaseCounter(&g_chain->kept);
}

// Keeps its worker busy without waiting, while the other workers look for work.
void KickKeptJobsThenStayBusy(uint64_t) {
    KickKeptJobs();
    const auto end = std::chrono::steady_clock::now() + 20ms;
    while (std::chrono::steady_clock::now() < end) std::this_thread::yield();
}

void KickKeptJobsThenWaitNested(uint64_t) {
    KickKeptJobs();
    WaitForKeptJobsNested(8);
}

}  // namespace

TEST_F(JobsTest, OutsideThePoolTheCurrentWorkerMaskNamesEveryWorker) {
    JobSystem::Start(2);
    EXPECT_EQ(JobSystem::CurrentWorkerMask(), 0u);
}

// Jobs kicked with the kicker's own worker mask run there and nowhere else, and finish whether
// their worker is busy without waiting until its job ends (while the others stand idle) or
// sets aside a nest of waits for them.
TEST_F(JobsTest, JobsKeptToTheirKickersWorkerRunThereWhenItIsBusyOrWaits) {
    JobSystemStartRecord record = {};
    record.workerCount = 4;
    ASSERT_EQ(JobSystem::StartWith(record), 4);
    const JobEntry kickers[] = {&KickKeptJobsThenStayBusy, &KickKeptJobsThenWaitNested};
    for (JobEntry kicker : kickers) {
        KeptChain chain;
        g_chain = &chain;
        FinishesWithin(20s, [&] {
            JobDescriptor descriptor = {};
            JobCounter* done = nullptr;
            // On a worker for sure: a waiting thread may run a job it waits for itself.
            KickJob(PrepareJob(&descriptor, kicker, 0), 1, &done, 0, uint64_t{1} << 1);
            WaitAndReleaseCounter(&done);
            WaitAndReleaseCounter(&chain.kept);
        });
        ASSERT_EQ(__builtin_popcountll(chain.kickerMask), 1);
        for (const std::atomic<uint64_t>& ranOn : chain.ranOn) EXPECT_EQ(ranOn.load(), chain.kickerMask);
        g_chain = nullptr;
    }
}

namespace {

// Where the waiting job's frame and each of its jobs' frames lay on the stack.
struct WaitFrames {
    static constexpr int kJobs = 4;
    uintptr_t waiter = 0;
    std::atomic<uintptr_t> job[kJobs] = {};
};

WaitFrames* g_frames = nullptr;

[[gnu::noinline]] uintptr_t FrameHere() {
    asm volatile("" ::: "memory");
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

void NoteJobFrame(uint64_t slot) {
    g_frames->job[slot].store(FrameHere());
}

// Kicks jobs kept to this worker (a non-zero argument) or jobs any worker may run, and waits.
void KickJobsAndWait(uint64_t keptToWorker) {
    g_frames->waiter = FrameHere();
    JobDescriptor descriptors[WaitFrames::kJobs] = {};
    for (int i = 0; i < WaitFrames::kJobs; ++i) PrepareJob(&descriptors[i], &NoteJobFrame, i);
    JobCounter* counter = nullptr;
    KickJob(descriptors, WaitFrames::kJobs, &counter, 0,
            keptToWorker ? JobSystem::CurrentWorkerMask() : ~0ull);
    WaitAndReleaseCounter(&counter);
}

}  // namespace

// A job that waits for the jobs it queued on its own worker runs them on its own stack, just below
// its frame, instead of setting itself aside for them: those kept to that worker, and those any
// worker may run while the only other worker is held, so that none is taken elsewhere.
TEST_F(JobsTest, AJobWaitingForJobsQueuedOnItsWorkerRunsThemOnItsOwnStack) {
    struct Case {
        const char* name;
        int32_t workers;
        uint64_t keptToWorker;
        uint64_t waiterMask;
    };
    const Case cases[] = {{"kept to its worker", 4, 1, uint64_t{1} << 2},
                          {"any worker's, the other worker held", 2, 0, uint64_t{1} << 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobSystem::Stop();
        JobSystemStartRecord record = {};
        record.workerCount = c.workers;
        ASSERT_EQ(JobSystem::StartWith(record), c.workers);
        for (int round = 0; round < 20; ++round) {
            WaitFrames frames;
            g_frames = &frames;
            RunOrder order;
            g_order = &order;
            FinishesWithin(20s, [&] {
                if (c.workers == 2) {
                    JobDescriptor blocker{};
                    KickJob(PrepareJob(&blocker, &BlockerJob, 0), 1, nullptr, 0, uint64_t{1} << 1);
                    WaitUntil(order.blockerRunning, 1);
                }
                JobDescriptor descriptor = {};
                JobCounter* done = nullptr;
                KickJob(PrepareJob(&descriptor, &KickJobsAndWait, c.keptToWorker), 1, &done, 0, c.waiterMask);
                WaitAndReleaseCounter(&done);
                order.releaseBlocker = 1;
            });
            for (const std::atomic<uintptr_t>& job : frames.job) {
                const uintptr_t at = job.load();
                EXPECT_TRUE(at < frames.waiter && frames.waiter - at < 32 * 1024) << "round " << round;
            }
            // The blocker has ended before the next round gives it another order to read.
            JobSystem::Stop();
            JobSystem::StartWith(record);
            g_frames = nullptr;
            g_order = nullptr;
        }
    }
}

namespace {

constexpr int kTakeOrderJobs = 4;

// Kicks the jobs one at a time, kept to this worker where `keptBits` has their bit, and ends
// without waiting: its worker takes them as it looks for work.
void KickKeptAndSharedJob(uint64_t keptBits) {
    for (int i = 0; i < kTakeOrderJobs; ++i) {
        const uint64_t mask = ((keptBits >> i) & 1) != 0 ? JobSystem::CurrentWorkerMask() : ~0ull;
        JobDescriptor descriptor{};
        KickJob(PrepareJob(&descriptor, &RecordRunJob, static_cast<uint64_t>(i)), 1, nullptr, 0, mask);
    }
}

}  // namespace

// A worker takes the jobs kept to it and those any worker may run newest first alike, as the one
// worker of a pool takes them all, so the order a job's jobs run in does not change with the
// number of workers. The other worker is held meanwhile, so that it takes none of them.
TEST_F(JobsTest, AWorkerTakesTheJobsItKeepsAndItsOtherJobsNewestFirstWhateverTheWorkerCount) {
    struct Case {
        const char* name;
        uint64_t keptBits;
    };
    const Case cases[] = {
        {"all kept", 0xf}, {"kept first, then in turn", 0x5}, {"shared first, then in turn", 0xa}};
    for (int32_t workers : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers");
            // Started anew for each case: the Stop that ends a case leaves no pool, and a kick would
            // start one of every processor.
            JobSystemStartRecord record = {};
            record.workerCount = workers;
            ASSERT_EQ(JobSystem::StartWith(record), workers);
            RunOrder order;
            g_order = &order;
            FinishesWithin(20s, [&] {
                if (workers > 1) {
                    JobDescriptor blocker{};
                    KickJob(PrepareJob(&blocker, &BlockerJob, 0), 1, nullptr, 0, uint64_t{1} << 1);
                    WaitUntil(order.blockerRunning, 1);
                }
                order.remaining = CreateCounter(kTakeOrderJobs);
                JobDescriptor kicker{};
                KickJob(PrepareJob(&kicker, &KickKeptAndSharedJob, c.keptBits), 1, nullptr, 0,
                        uint64_t{1} << 0);
                WaitAndReleaseCounter(&order.remaining);
                order.releaseBlocker = 1;
            });
            EXPECT_EQ(std::vector<int>(order.ran, order.ran + kTakeOrderJobs),
                      std::vector<int>({3, 2, 1, 0}));
            JobSystem::Stop();
            g_order = nullptr;
        }
    }
}
