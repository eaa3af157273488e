#include "engine/render/frame_objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/jobs/jobs.h"
#include "engine/jobs/tests/bounded_wait.h"

namespace {

using namespace std::chrono_literals;

struct EngineKick {
    const char* name;
    JobCounter* (*kick)();
    const std::atomic<int32_t>& (*runs)();
};

const std::atomic<int32_t>& FrameWorkRuns() {
    return GetEngineFrameObjects()->engineWorkRuns;
}

const std::atomic<int32_t>& StageWorkRuns() {
    return GetEngineFrameObjects()->stageWorkRuns;
}

JobCounter* KickFrameWork() {
    JobCounter* counter = nullptr;
    StartEngineFrameWork(&counter);
    return counter;
}

const EngineKick* g_kick = nullptr;
std::atomic<int32_t> g_runsWhileBusy{-1};
JobCounter* g_kicked = nullptr;

// Kicks the engine job, then holds its worker a while without waiting, with the others idle.
void KickAndStayBusyJob(uint64_t) {
    const int32_t before = g_kick->runs().load();
    g_kicked = g_kick->kick();
    const auto end = std::chrono::steady_clock::now() + 5ms;
    while (std::chrono::steady_clock::now() < end) std::this_thread::yield();
    g_runsWhileBusy = g_kick->runs().load() - before;
}

// The engine's frame jobs stay on the worker that kicks them, where the frame's data is: while
// that worker is busy none of the idle ones takes them, and they run once it is free.
TEST(EngineFrameJobsTest, StayOnTheKickingWorkerAndRunOnceItIsFree) {
    const EngineKick kicks[] = {{"frame work", &KickFrameWork, &FrameWorkRuns},
                                {"stage work", &KickEngineStageWork, &StageWorkRuns}};
    JobSystem::Stop();
    JobSystemStartRecord record = {};
    record.workerCount = 4;
    ASSERT_EQ(JobSystem::StartWith(record), 4);
    for (const EngineKick& kick : kicks) {
        SCOPED_TRACE(kick.name);
        g_kick = &kick;
        const int32_t before = kick.runs().load();
        FinishesWithin(20s, [&] {
            JobDescriptor descriptor = {};
            JobCounter* done = nullptr;
            KickJob(PrepareJob(&descriptor, &KickAndStayBusyJob, 0), 1, &done, 0, uint64_t{1} << 1);
            WaitAndReleaseCounter(&done);
            WaitAndReleaseCounter(&g_kicked);
        });
        EXPECT_EQ(g_runsWhileBusy.load(), 0);
        EXPECT_EQ(kick.runs().load() - before, 1);
    }
    g_kick = nullptr;
    JobSystem::Stop();
}

}  // namespace
