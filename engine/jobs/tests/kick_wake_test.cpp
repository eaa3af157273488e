#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/jobs/jobs.h"
#include "engine/jobs/tests/bounded_wait.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kRunLimit = 10s;

// True once `flag` is set, false when the limit passed first.
bool SetWithin(const std::atomic<int>& flag, std::chrono::steady_clock::duration limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (flag.load() == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

void SetFlagJob(uint64_t flag) {
    reinterpret_cast<std::atomic<int>*>(flag)->store(1);
}

struct BusyKick {
    std::chrono::microseconds busyFirst{0};
    std::atomic<int> childRan{0};
    std::atomic<int> childSeen{0};
    std::atomic<int> done{0};
};

void Spin(std::chrono::microseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// Runs for `busyFirst`, then kicks a job onto its own worker's queue and holds the worker until
// that job has run, so another worker must take it.
void KickAndHoldJob(uint64_t argument) {
    BusyKick* kick = reinterpret_cast<BusyKick*>(argument);
    Spin(kick->busyFirst);
    JobDescriptor child{};
    KickJob(PrepareJob(&child, &SetFlagJob, reinterpret_cast<uint64_t>(&kick->childRan)), 1, nullptr, 0,
            ~0ull);
    kick->childSeen = SetWithin(kick->childRan, kRunLimit) ? 1 : 0;
    kick->done = 1;
}

// Spins a while that differs from round to round, up to about 1.5 ms: long enough for idle
// workers to go from looking to sleeping, so the next kick meets each step of the way.
void PauseForRound(int32_t round) {
    Spin(std::chrono::microseconds((round * 37) % 1500));
}

// The jobs have no counter anyone waits for, so the kicking thread never runs them itself: a
// kick that wakes nobody while every worker goes to sleep leaves its job unrun, and the round
// fails within its limit instead of hanging. A job busy long enough before its kick that the
// other workers have gone to sleep meanwhile kicks while they sleep with a worker busy.
TEST(KickWake, KicksRacingWorkersOnTheirWayToSleepAlwaysRun) {
    struct Case {
        const char* name;
        int32_t workers;
        bool fromABusyJob;
        std::chrono::microseconds busyFirst;
        int32_t rounds;
    };
    const Case cases[] = {
        {"one worker, kicked from outside the pool", 1, false, 0us, 1000},
        {"two workers, kicked from outside the pool", 2, false, 0us, 1000},
        {"five workers, kicked from outside the pool", 5, false, 0us, 1000},
        {"two workers, kicked by a job that holds its worker", 2, true, 0us, 1000},
        {"five workers, kicked by a job that holds its worker", 5, true, 0us, 1000},
        {"two workers, kicked by a job busy while the other went to sleep", 2, true, 20ms, 25},
        {"five workers, kicked by a job busy while the others went to sleep", 5, true, 20ms, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobSystem::Stop();
        JobSystemStartRecord record = {};
        record.workerCount = c.workers;
        ASSERT_EQ(JobSystem::StartWith(record), c.workers);
        int32_t unrun = 0;
        FinishesWithin(120s, [&] {
            for (int32_t round = 0; round < c.rounds && unrun == 0; ++round) {
                PauseForRound(round);
                // A job left unrun may still run later: what it touches is then left alive.
                if (c.fromABusyJob) {
                    auto* kick = new BusyKick{c.busyFirst};
                    JobDescriptor holder{};
                    KickJob(PrepareJob(&holder, &KickAndHoldJob, reinterpret_cast<uint64_t>(kick)), 1,
                            nullptr, 0, ~0ull);
                    if (!SetWithin(kick->done, 2 * kRunLimit) || kick->childSeen == 0) {
                        ++unrun;
                        continue;
                    }
                    delete kick;
                    continue;
                }
                auto* ran = new std::atomic<int>{0};
                JobDescriptor descriptor{};
                KickJob(PrepareJob(&descriptor, &SetFlagJob, reinterpret_cast<uint64_t>(ran)), 1, nullptr,
                        static_cast<uint8_t>(round % kJobQueueCount), ~0ull);
                if (!SetWithin(*ran, kRunLimit)) {
                    ++unrun;
                    continue;
                }
                delete ran;
            }
        });
        EXPECT_EQ(unrun, 0);
        JobSystem::Stop();
    }
}

struct KeptKick {
    uint64_t childMask;
    std::atomic<int> childRan{0};
};

// Kicks a job kept to the workers of `childMask` (0: its own worker) and ends at once.
void KickKeptAndEndJob(uint64_t argument) {
    KeptKick* kick = reinterpret_cast<KeptKick*>(argument);
    const uint64_t mask = kick->childMask != 0 ? kick->childMask : JobSystem::CurrentWorkerMask();
    JobDescriptor child{};
    KickJob(PrepareJob(&child, &SetFlagJob, reinterpret_cast<uint64_t>(&kick->childRan)), 1, nullptr, 0,
            mask);
}

// A job kept to some workers is for them alone: whether it is kept to its kicker's worker, which
// goes to look for work as the kicker ends, or to another worker, asleep or on its way to sleep,
// it runs.
TEST(KickWake, JobsKeptToOneWorkerRunWhetherItIsTheKickersOrAnother) {
    constexpr int32_t kRounds = 1000;
    struct Case {
        const char* name;
        uint64_t childMask;
    };
    const Case cases[] = {{"kept to the kicker's worker", 0}, {"kept to the other worker", uint64_t{1} << 1}};
    JobSystem::Stop();
    JobSystemStartRecord record = {};
    record.workerCount = 2;
    ASSERT_EQ(JobSystem::StartWith(record), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t unrun = 0;
        FinishesWithin(120s, [&] {
            for (int32_t round = 0; round < kRounds && unrun == 0; ++round) {
                PauseForRound(round);
                // A job left unrun may still run later: what it touches is then left alive.
                auto* kick = new KeptKick{c.childMask};
                JobDescriptor kicker{};
                KickJob(PrepareJob(&kicker, &KickKeptAndEndJob, reinterpret_cast<uint64_t>(kick)), 1, nullptr,
                        0, uint64_t{1} << 0);
                if (!SetWithin(kick->childRan, kRunLimit)) {
                    ++unrun;
                    continue;
                }
                delete kick;
            }
        });
        EXPECT_EQ(unrun, 0);
    }
    JobSystem::Stop();
}

}  // namespace
