#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "app/frame/tests/frame_world.h"
#include "engine/jobs/jobs.h"
#include "engine/jobs/tests/bounded_wait.h"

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

}  // namespace
