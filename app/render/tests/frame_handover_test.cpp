#include "app/render/frame_handover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/frame/frame_statistics.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/tests/frame_world.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/render/command_lists.h"
#include "engine/render/frame.h"
#include "engine/render/output_config.h"
#include "engine/render/render_side.h"
#include "engine/startup/engine_main.h"

namespace {

using namespace std::chrono_literals;

class FrameHandOverTest : public ::testing::Test {
protected:
    void SetUp() override { ResetOutputOptionsForTests(); }
    void TearDown() override {
        HoldRenderWork(false);
        FramePipelineDepth = 1;
        ResetOutputOptionsForTests();
    }

    void RunFrames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) services_.RunFrame();
    }

    // Frames run on a thread of their own, so the test can watch the game side stop.
    void RunFramesInBackground(int32_t count) {
        runner_ = std::thread([this, count] {
            for (int32_t i = 0; i < count; ++i) services_.RunFrame();
            done_.store(true);
        });
    }

    // Waits until the clock's frame counter reaches `counter`, then a while longer, and says
    // whether it stayed there: the game side is held.
    bool StopsAt(uint64_t counter) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (services_.clock()->frameCounter < counter && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(50ms);
        return services_.clock()->frameCounter == counter;
    }

    void Join() {
        if (runner_.joinable()) runner_.join();
    }

    ScopedAssertThrow assertThrow_;
    FrameServices services_;
    std::thread runner_;
    std::atomic<bool> done_{false};
};

// The render work of every frame from frame 3 on is held: the render job of frame 4 waits for
// frame 3's work, so the render side finishes frame 3 and no more. The game side then runs ahead
// as far as its depth allows; a depth change (set before frame 4) waits for frame 4's render.
TEST_F(FrameHandOverTest, TheGameSideRunsAtMostMinOfDepthAndThreeFramesAheadOfAHeldRenderSide) {
    struct Case {
        int32_t depth;
        int32_t laterDepth;
        uint64_t stopsAt;  // the frame the game side is held in
        int64_t mostAhead;
    };
    const Case cases[] = {
        {0, 0, 4, 0},                              // every frame waits for its own render
        {1, 1, 5, 1}, {3, 3, 7, 3}, {5, 5, 7, 3},  // a depth above 3 acts as 3
        {1, 3, 4, 1},                              // the change waits until the render side has taken frame 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " then " << c.laterDepth);
        ResetFrameHandOver();
        ResetFramesForTests();
        services_.clock()->frameCounter = 0;
        done_.store(false);
        FramePipelineDepth = c.depth;
        RunFrames(3);
        WaitForRenderJobs();  // frames 0 to 2 rendered and their work finished
        HoldRenderWork(true);
        RunFrames(1);
        FramePipelineDepth = c.laterDepth;
        RunFramesInBackground(8);
        EXPECT_TRUE(StopsAt(c.stopsAt));
        EXPECT_FALSE(done_.load());
        EXPECT_EQ(GetRenderedFrame(), 3);
        EXPECT_EQ(GetFrameHandOverState().mostFramesAhead, c.mostAhead);

        HoldRenderWork(false);
        Join();
        EXPECT_TRUE(done_.load());
        EXPECT_EQ(services_.clock()->frameCounter, 12u);
        EXPECT_LE(GetFrameHandOverState().mostFramesAhead, std::min(c.laterDepth, 3));
    }
}

TEST_F(FrameHandOverTest, APhaseSixOrPacingWaitSkippedOrRepeatedStopsTheProgram) {
    RunFrames(2);
    FrameState* clock = services_.clock();
    clock->frameCounter = 3;  // frame 2 skipped
    EXPECT_THROW(FramePhase6(), AssertionFailure);
    clock->frameCounter = 1;  // frame 1 again
    EXPECT_THROW(FramePhase6(), AssertionFailure);
    EXPECT_THROW(WaitForRenderLag(), AssertionFailure);
    EXPECT_EQ(GetFrameHandOverState().lastSnapshotFrame, 1);
    clock->frameCounter = 2;
    WaitForRenderJobs();
}

TEST_F(FrameHandOverTest, RenderJobsRunOnWorkersAndRecordTheirWaitAndBusyTime) {
    RunFrames(3);
    WaitForRenderJobs();
    const FrameHandOverState& state = GetFrameHandOverState();
    EXPECT_EQ(state.renderJobs.load(), 3);
    EXPECT_EQ(state.renderJobsOnWorkers.load(), 3);
    // Frame 0's job waits for no previous frame.
    EXPECT_EQ(GetFrameRecord(0)->renderWaitBeginTicks, 0u);
    EXPECT_EQ(GetFrameRecord(0)->renderWaitEndTicks, 0u);
    EXPECT_NE(GetFrameRecord(1)->renderWaitBeginTicks, 0u);
    EXPECT_GE(GetFrameRecord(1)->renderWaitEndTicks, GetFrameRecord(1)->renderWaitBeginTicks);
    for (int64_t frame = 0; frame < 3; ++frame) {
        const FrameRecord* record = GetFrameRecord(frame);
        EXPECT_GE(record->renderJobEndTicks, record->renderJobStartTicks);
        EXPECT_NE(LoadRenderStamp(record->renderDoneTicks), 0u);
    }
    EXPECT_EQ(GetRenderedFrame(), 2);
    EXPECT_EQ(GetFrameSeriesB()->count, 3);
    EXPECT_EQ(GetCostSeriesB()->count, 3);
}

// Held in the middle of its work, a render job shows its heaps registered and itself active.
TEST_F(FrameHandOverTest, TheFrameHeapsAreRegisteredOnlyWhileTheRenderJobRuns) {
    for (bool development : {false, true}) {
        SCOPED_TRACE(development);
        ResetFrameHandOver();
        ResetFramesForTests();
        services_.clock()->frameCounter = 0;
        SetEngineModeForTests(0, development);
        RunFrames(1);
        WaitForRenderJobs();
        HoldRenderWork(true);
        RunFrames(1);  // frame 1's work is held: frame 2's job waits in the middle
        RunFramesInBackground(1);
        const FrameRecord* record = GetFrameRecord(2);
        while (GetFrameHandOverState().renderJobActive.load() == 0) std::this_thread::yield();
        const int32_t ids[] = {77, 80, 78, 82, 84};
        Allocator* expected[] = {record->frameHeaps[0], record->frameHeaps[0], record->frameHeaps[1],
                                 development ? record->frameHeaps[2] : nullptr,
                                 development ? record->frameHeaps[2] : nullptr};
        for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(HeapRegistry::Get(&ids[i]), expected[i]) << ids[i];
        EXPECT_EQ(GetCurrentRenderRecord(), record);

        HoldRenderWork(false);
        Join();
        WaitForRenderJobs();
        EXPECT_EQ(GetFrameHandOverState().renderJobActive.load(), 0);
        for (int32_t id : ids) EXPECT_EQ(HeapRegistry::Get(&id), nullptr) << id;
        EXPECT_EQ(GetCurrentRenderRecord(), nullptr);
    }
    SetEngineModeForTests(0, false);
}

TEST_F(FrameHandOverTest, TheFirstBitSetEndsAsTheUnionOfTheOther24) {
    FrameRecord* record = GetFrameRecord(0);
    record->frameBits[0].words[5] = 0xff;  // stale bits of the first set do not survive
    record->frameBits[1].words[0] = 0x1;
    record->frameBits[7].words[0] = 0x6;
    record->frameBits[24].words[255] = 0x8000000000000000;
    RunFrames(1);
    WaitForRenderJobs();
    EXPECT_EQ(record->frameBits[0].words[0], 0x7u);
    EXPECT_EQ(record->frameBits[0].words[5], 0u);
    EXPECT_EQ(record->frameBits[0].words[255], 0x8000000000000000u);
    EXPECT_EQ(GetRenderSide()->lastBitCount, 4);
}

TEST_F(FrameHandOverTest, TheOutputModeFollowsTheFirstOptionAndNoPreviousFrameCountsAs101) {
    struct Case {
        uint8_t firstOption;
        int32_t mode;
        uint8_t modeChangedAtFrame0;
    };
    for (const Case& c : {Case{1, 101, 0}, Case{0, 29, 1}}) {
        SCOPED_TRACE(int(c.firstOption));
        ResetFrameHandOver();
        ResetFramesForTests();
        ResetOutputOptionsForTests();
        services_.clock()->frameCounter = 0;
        GetOutputOptions()->firstOption = c.firstOption;
        FrameRecord* first = GetFrameRecord(0);
        UpdateRenderConfiguration(first);  // as the start-up's init jobs do
        EXPECT_EQ(first->output.modeValue, c.mode);
        EXPECT_EQ(first->output.modeChanged, c.modeChangedAtFrame0);
        EXPECT_EQ(first->output.reconfigure, 1);  // frame 0 always configures
        EXPECT_EQ(first->output.applied, 1);

        RunFrames(2);  // phase 6 configures each next frame
        const FrameRecord* unchanged = GetFrameRecord(2);
        EXPECT_EQ(unchanged->output.modeValue, c.mode);
        EXPECT_EQ(unchanged->output.modeChanged, 0);
        EXPECT_EQ(unchanged->output.reconfigure, 0);
        EXPECT_EQ(unchanged->output.applied, 0);

        // A new output value asks for the configuration to be applied.
        GetOutputOptions()->outputValues[0] = 1280;
        RunFrames(1);
        const FrameRecord* changed = GetFrameRecord(3);
        EXPECT_EQ(changed->output.reconfigure, 1);
        EXPECT_EQ(changed->output.applied, 1);
        EXPECT_EQ(changed->output.derivedOutput, (uint64_t{1080} << 32) | 1280);
        WaitForRenderJobs();
    }
}

TEST_F(FrameHandOverTest, ARequiredApplyWaitsForThePreviousFramesFence) {
    RunFrames(2);
    WaitForRenderJobs();
    HoldRenderWork(true);
    RunFrames(1);  // frame 2's render work is held: its fence does not pass
    WaitForRenderJobs();
    EXPECT_FALSE(IsFrameFencePassed(2));
    GetOutputOptions()->applyAnswer = 1;
    std::atomic<bool> applied{false};
    std::thread apply([&] {
        UpdateRenderConfiguration(GetFrameRecord(3));
        applied.store(true);
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(applied.load());
    HoldRenderWork(false);
    apply.join();
    EXPECT_TRUE(IsFrameFencePassed(2));
    EXPECT_EQ(GetOutputOptions()->lastAppliedFrame, 3);
}

}  // namespace
