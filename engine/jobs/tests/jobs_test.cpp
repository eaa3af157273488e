#include "engine/jobs/jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/assert.h"
#include "engine/jobs/tests/bounded_wait.h"

namespace {

using namespace std::chrono_literals;

class JobsTest : public ::testing::Test {
protected:
    void SetUp() override { JobSystem::Stop(); }
    void TearDown() override { JobSystem::Stop(); }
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
    WaitAndReleaseCounter(&counter, 0, 0);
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
    WaitAndReleaseCounter(&secondCounter);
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
        WaitAndReleaseCounter(&done);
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
    JobSystem::Stop();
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
        RunJobAndWait(&EarlyPhaseJob, 0, 65);
        RunJobAndWait(&LatePhaseJob, 0, 65);
        ASSERT_EQ(work.fill, nullptr);
        ASSERT_EQ(work.follow, nullptr);
        ASSERT_EQ(work.seenSum, 32 * 33 / 2);
        ASSERT_EQ(work.followSum.load(), 32 * 33 / 2);
    }
    g_carried = nullptr;
}
