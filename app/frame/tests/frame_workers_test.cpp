#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "app/frame/frame_trace.h"
#include "app/frame/tests/frame_world.h"
#include "engine/jobs/jobs.h"
#include "engine/jobs/tests/bounded_wait.h"
#include "engine/world/world.h"

namespace {

using namespace std::chrono_literals;

// Thousands of whole frames, in rounds on a pool of a random size each: every frame's nested
// waits and counters carried across phases must finish, whatever the number of workers. A
// hang ends the binary as a failure within the round's own time limit.
TEST(FrameWorkersTest, ThousandsOfFramesOnRandomWorkerCountsNeverHang) {
    std::mt19937 random(20261227);
    std::uniform_int_distribution<int32_t> workerCounts(1, 16);
    constexpr int32_t kRounds = 40;
    constexpr int32_t kFramesPerRound = 250;
    for (int32_t round = 0; round < kRounds; ++round) {
        const int32_t workers = workerCounts(random);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << workers << " workers");
        JobSystem::Stop();
        JobSystemStartRecord record = {};
        record.workerCount = workers;
        ASSERT_EQ(JobSystem::StartWith(record), workers);
        const int32_t characters = round % 2 == 0 ? 0 : 16;
        FinishesWithin(120s, [&] {
            FrameWorld world(characters);
            for (int32_t frame = 0; frame < kFramesPerRound; ++frame) {
                if (characters > 0) world.MoveCharacters(frame);
                world.RunFrame();
            }
            DrainFrameLoopCounters();
            EXPECT_EQ(world.clock()->frameCounter, static_cast<uint32_t>(kFramesPerRound));
            EXPECT_EQ(world.manager()->entityPool.inUse, static_cast<uint64_t>(characters));
        });
    }
    JobSystem::Stop();
}

// The worker phase 2 runs on as it begins its first stage, and the one its short player job
// ran on; phase 2 stays busy a while after it kicks that job, with idle workers looking.
std::atomic<uint64_t> g_phaseWorker{0};
std::atomic<uint64_t> g_playerJobWorker{0};

void HoldUpPhaseTwo(const char* step) {
    if (std::string(step) != "2.stage0") return;
    g_phaseWorker = JobSystem::CurrentWorkerMask();
    const auto end = std::chrono::steady_clock::now() + 2ms;
    while (std::chrono::steady_clock::now() < end) std::this_thread::yield();
}

class NotingPlayer : public Character {
public:
    void RunEngineStep() override { g_playerJobWorker = JobSystem::CurrentWorkerMask(); }
};

// A short job the frame kicks stays on the kicking phase's worker, even while that worker is
// busy and others stand idle: it runs once the phase waits for it.
TEST(FrameWorkersTest, AShortFrameJobStaysOnTheWorkerOfThePhaseThatKicksIt) {
    JobSystem::Stop();
    JobSystemStartRecord record = {};
    record.workerCount = 4;
    ASSERT_EQ(JobSystem::StartWith(record), 4);
    {
        FrameWorld world(0);
        NotingPlayer player;
        SetPlayerCharacter(&player);
        SetFrameStepHook(&HoldUpPhaseTwo);
        for (int32_t frame = 0; frame < 10; ++frame) {
            g_phaseWorker = 0;
            g_playerJobWorker = 0;
            world.RunFrame();
            ASSERT_EQ(__builtin_popcountll(g_phaseWorker.load()), 1) << "frame " << frame;
            EXPECT_EQ(g_playerJobWorker.load(), g_phaseWorker.load()) << "frame " << frame;
        }
        SetFrameStepHook(nullptr);
        SetPlayerCharacter(nullptr);
        Entity::ForgetState(&player);
    }
    JobSystem::Stop();
}

}  // namespace
