#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/jobs/jobs.h"
#include "engine/jobs/tests/bounded_wait.h"

namespace {

using namespace std::chrono_literals;

constexpr int32_t kBurst = 200;

struct Burst {
    std::atomic<int32_t> ended{0};
    std::atomic<int32_t> gaveUp{0};
};

Burst* g_burst = nullptr;

// The first job of the burst holds its worker until every other job has ended: whatever its
// worker took along with it must reach the other workers.
void BurstJob(uint64_t index) {
    if (index == 0) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (g_burst->ended.load() < kBurst - 1) {
            if (std::chrono::steady_clock::now() > deadline) {
                g_burst->gaveUp = 1;
                break;
            }
            std::this_thread::yield();
        }
    }
    g_burst->ended.fetch_add(1);
}

class BurstTest : public ::testing::Test {
protected:
    void SetUp() override { JobSystem::Stop(); }
    void TearDown() override { JobSystem::Stop(); }
};

// A burst kicked at once from outside the pool, with nobody waiting on its counter, so that
// only workers run it: each job runs once, even while the worker holding the oldest is stuck.
TEST_F(BurstTest, ABurstRunsWholeWhileTheWorkerWithItsOldestJobIsHeld) {
    for (int32_t workers : {2, 5}) {
        SCOPED_TRACE(workers);
        JobSystem::Stop();
        JobSystemStartRecord record = {};
        record.workerCount = workers;
        ASSERT_EQ(JobSystem::StartWith(record), workers);
        JobDescriptor descriptors[kBurst] = {};
        for (int32_t i = 0; i < kBurst; ++i) PrepareJob(&descriptors[i], &BurstJob, static_cast<uint64_t>(i));
        for (int32_t round = 0; round < 20; ++round) {
            Burst burst;
            g_burst = &burst;
            FinishesWithin(60s, [&] {
                KickJob(descriptors, kBurst, nullptr, 0, ~0ull);
                while (burst.ended.load() < kBurst) std::this_thread::yield();
            });
            ASSERT_EQ(burst.gaveUp.load(), 0) << "round " << round;
            EXPECT_EQ(JobSystem::Stop(), 0);
            JobSystem::StartWith(record);
            EXPECT_EQ(burst.ended.load(), kBurst);
        }
    }
    g_burst = nullptr;
}

}  // namespace
