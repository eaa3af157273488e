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
#include "engine/render/pacing.h"
#include "engine/render/render_side.h"
#include "engine/startup/engine_main.h"

namespace {

using namespace std::chrono_literals;

class FrameHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetOutputOptionsForTests();
        ResetRenderSideForTests();
        ResetPacingForTests();
    }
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
        counter_.store(services_.clock()->frameCounter);
        runner_ = std::thread([this, count] {
            for (int32_t i = 0; i < count; ++i) {
                services_.RunFrame();
                counter_.store(services_.clock()->frameCounter);
            }
            done_.store(true);
        });
    }

    // Waits until the clock's frame counter reaches `counter`, then a while longer, and says
    // whether it stayed there: the game side is held.
    bool StopsAt(uint64_t counter) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (counter_.load() < counter && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(50ms);
        return counter_.load() == counter;
    }

    void Join() {
        if (runner_.joinable()) runner_.join();
    }

    // Runs `call` on a thread of its own and says whether it is still waiting a while later.
    template <typename Call>
    bool StaysWaiting(Call call) {
        waiter_ = std::thread([this, call] {
            call();
            waited_.store(true);
        });
        std::this_thread::sleep_for(50ms);
        return !waited_.load();
    }
    // After the wait was released: whether the call has ended.
    bool Ended() {
        waiter_.join();
        return waited_.load();
    }

    ScopedAssertThrow assertThrow_;
    FrameServices services_;
    std::thread runner_;
    std::atomic<bool> done_{false};
    std::atomic<uint64_t> counter_{0};
    std::thread waiter_;
    std::atomic<bool> waited_{false};
};

// The render work of every frame from frame 3 on is held: the render job of frame 4 waits for
// frame 3's work, so the render side finishes frame 3 and no more. The game side then runs ahead
// as far as its depth allows; a depth change waits for the frame's own render.
TEST_F(FrameHandOverTest, TheGameSideRunsAtMostMinOfDepthAndThreeFramesAheadOfAHeldRenderSide) {
    struct Case {
        int32_t depth;
        int32_t laterDepth;
        int32_t framesBeforeChange;  // run after the hold, before the depth changes
        uint64_t stopsAt;            // the frame the game side is held in
        int64_t mostAhead;
        int64_t mostAheadOnceReleased;
    };
    const Case cases[] = {
        {0, 0, 1, 4, 0, 0},    // every frame waits for its own render
        {1, 1, 1, 5, 1, 1},    //
        {3, 3, 1, 7, 3, 3},    //
        {5, 5, 1, 7, 3, 3},    // a depth above 3 acts as 3
        {1, 3, 1, 4, 1, 3},    // the change waits until the render side has taken frame 4
        {1, -1, 2, 5, 1, 3},   // at -1 the change waits for the frame before: frame 4, held
        {-1, -1, 1, 7, 3, 3},  // below 0 the lead is 3: the records of frames in flight stay theirs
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
        RunFrames(c.framesBeforeChange);
        // Frame 3's render needs no held work: it ends whatever the machine's speed.
        JobCounter* renderDone = GetRenderDoneCounter();
        WaitForCounter(&renderDone, -3, 1);
        FramePipelineDepth = c.laterDepth;
        RunFramesInBackground(8);
        EXPECT_TRUE(StopsAt(c.stopsAt));
        EXPECT_FALSE(done_.load());
        EXPECT_EQ(GetRenderedFrame(), 3);
        EXPECT_EQ(GetFrameHandOverState().mostFramesAhead.load(), c.mostAhead);

        HoldRenderWork(false);
        Join();
        EXPECT_TRUE(done_.load());
        EXPECT_EQ(services_.clock()->frameCounter, static_cast<uint64_t>(3 + c.framesBeforeChange + 8));
        EXPECT_LE(GetFrameHandOverState().mostFramesAhead.load(), c.mostAheadOnceReleased);
    }
}

// With service 4 on, the pacing hold's count holds a frame: it waits for its own render. A frame
// that service 4 switches off never begins the hold.
TEST_F(FrameHandOverTest, ThePacingHoldHoldsAFrameThatServiceFourDoesNotSwitchOff) {
    RenderStateService service4{1};
    ServiceLocator::Register(kRenderStateServiceId, &service4, sizeof(service4));
    struct Case {
        uint8_t stateOn;
        int32_t holdCount;
        uint64_t stopsAt;
        bool ended;
        int64_t begins;
    };
    for (const Case& c : {Case{1, 0, 5, false, 8}, Case{1, 1, 4, true, 8}, Case{0, 1, 5, false, 0}}) {
        SCOPED_TRACE(testing::Message() << int(c.stateOn) << " " << c.holdCount);
        ResetFrameHandOver();
        ResetFramesForTests();
        ResetPacingForTests();
        service4.stateOn = c.stateOn;
        services_.clock()->frameCounter = 0;
        done_.store(false);
        const int64_t extraSteps = RenderSide::StepCount(RenderStep::kExtraFrame);
        RunFrames(3);
        WaitForRenderJobs();
        EXPECT_EQ(GetFrameRecord(2)->serviceFourOff, c.stateOn != 0 ? 0 : 1);
        EXPECT_EQ(RenderSide::StepCount(RenderStep::kExtraFrame), extraSteps + (c.stateOn != 0 ? 3 : 0));
        HoldRenderWork(true);
        RunFrames(1);
        GetPacingHold()->holdCount = c.holdCount;
        RunFramesInBackground(4);
        EXPECT_TRUE(StopsAt(c.stopsAt));
        HoldRenderWork(false);
        Join();
        EXPECT_EQ(GetPacingHold()->begins, c.begins);
        EXPECT_EQ(GetPacingHold()->ends > 0, c.ended);
    }
    ServiceLocator::Register(kRenderStateServiceId, nullptr, 0);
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

    // Outside a frame, phase 6 takes the record of the clock's frame.
    clock->frameCounter = 2;
    ASSERT_EQ(GetCurrentFrameRecord(), nullptr);
    FramePhase6();
    EXPECT_NE(GetFrameRecord(2)->frameSettings, nullptr);
    EXPECT_EQ(GetFrameHandOverState().lastSnapshotFrame, 2);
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
    // Each busy sample is its job's span less its wait: never more than the span.
    const FloatRing* busy = GetFrameSeriesB();
    for (int32_t i = 0; i < 3; ++i) {
        const FrameRecord* record = GetFrameRecord(i);
        const float sample = busy->items[(busy->start + i) % busy->capacity];
        EXPECT_GE(sample, 0.0f) << i;
        EXPECT_LE(sample, TicksToSeconds(record->renderJobEndTicks - record->renderJobStartTicks)) << i;
    }
    // The game side paced each frame; each render job but frame 0's completed its predecessor.
    EXPECT_NE(GetFrameRecord(1)->waitBeginTicks, 0u);
    EXPECT_GE(GetFrameRecord(1)->waitEndTicks, GetFrameRecord(1)->waitBeginTicks);
    EXPECT_EQ(GetRenderSide()->frameCompletes, 2);
    EXPECT_EQ(GetRenderSide()->lastCompletedFrame, 1);
    EXPECT_EQ(GetRenderSide()->backgroundJobs, 3);
    EXPECT_EQ(GetFrameSource()->nextFrames, 3);
    EXPECT_EQ(GetFrameSource()->lastFrameIndex, 3);
    EXPECT_EQ(GetFrameSource()->nextFrameReady, 1);
    // The last two frames' job counters are held: the diagnostic sweep may wait for the last.
    int32_t held = 0;
    for (JobCounter* counter : state.outstanding) {
        held += counter != nullptr &&
                        (counter == GetFrameRecord(1)->jobCounter || counter == GetFrameRecord(2)->jobCounter)
                    ? 1
                    : 0;
    }
    EXPECT_EQ(held, 2);
    // Frame 0's counter went back once frame 2 was handed over.
    EXPECT_EQ(std::count_if(std::begin(state.outstanding), std::end(state.outstanding),
                            [](const JobCounter* counter) { return counter != nullptr; }),
              2);
    // At the end the last frame's render work goes back too.
    ResetFrameHandOver();
    EXPECT_EQ(GetFrameRecord(2)->renderCounter, nullptr);
}

// At depth 1 frame 1's pacing waits until frame 0 is rendered: the lead never passes one frame.
TEST_F(FrameHandOverTest, TheFrameSourceHoldsNoFrameUntilOneIsHanded) {
    FrameSource* source = GetFrameSource();
    EXPECT_EQ(source->nextFrames, 0);
    EXPECT_EQ(source->lastFrameIndex, -1);
    EXPECT_EQ(source->nextFrameReady, 0);
    HandNextFrame(source, nullptr);
    EXPECT_EQ(source->nextFrames, 1);
    EXPECT_EQ(source->lastFrameIndex, -1) << "a hand-over without a record names no frame";
}

TEST_F(FrameHandOverTest, AtDepthOneFrameOneWaitsUntilFrameZeroIsRendered) {
    FramePipelineDepth = 1;
    services_.clock()->frameCounter = 1;
    EXPECT_TRUE(StaysWaiting([] { WaitForRenderLag(); }));
    CompleteFrameRender(GetFrameRecord(0));
    EXPECT_TRUE(Ended());
    EXPECT_EQ(GetFrameHandOverState().lastPacedFrame, 1);
}

// The stop waits until the last frame's render work has finished before it lets the frame
// memory go.
TEST_F(FrameHandOverTest, TheStopWaitsForTheLastFramesRenderWork) {
    RunFrames(2);
    WaitForRenderJobs();
    HoldRenderWork(true);
    RunFrames(1);
    WaitForRenderJobs();  // frame 2's job has ended; its work is still held
    EXPECT_TRUE(StaysWaiting([] { FinishRenderSide(); }));
    HoldRenderWork(false);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(GetFinishedRenderWork(), 2);
    EXPECT_EQ(GetFrameRecord(2)->renderCounter, nullptr);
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
        // The job has taken the frame once it stamps it; it then waits for frame 1's work.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (LoadRenderStamp(record->renderTakenTicks) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(GetFrameHandOverState().renderJobActive.load(), 1);
        const int32_t ids[] = {77, 80, 78, 82, 84};
        Allocator* expected[] = {record->frameHeaps[0], record->frameHeaps[0], record->frameHeaps[1],
                                 development ? record->frameHeaps[2] : nullptr,
                                 development ? record->frameHeaps[2] : nullptr};
        for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(HeapRegistry::Get(&ids[i]), expected[i]) << ids[i];
        EXPECT_EQ(GetCurrentRenderRecord(), record);
        // Taken, not yet done.
        EXPECT_NE(LoadRenderStamp(record->renderTakenTicks), 0u);
        EXPECT_EQ(LoadRenderStamp(record->renderDoneTicks), 0u);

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

TEST_F(FrameHandOverTest, TheFurtherOutputSettingsFollowTheOutputTest) {
    struct Case {
        uint8_t tested;
        int32_t o1, o2, o3;
        uint8_t testHeld;
        int32_t valueA, modeB;
        uint8_t optionByte;
    };
    const Case cases[] = {
        {0, 0, 4, 1, 0, 0, 4, 0}, {0, 2, 4, 0, 0, 2, 4, 1}, {1, 0, 4, 0, 1, 1, 6, 0},
        {1, 0, 4, 1, 1, 1, 6, 1}, {1, 3, 4, 0, 1, 3, 6, 1},
    };
    for (const Case& c : cases) {
        OutputOptions* options = GetOutputOptions();
        options->testAnswer = c.tested;
        options->testObjectValue = 9;
        options->options[0] = c.o1;
        options->options[1] = c.o2;
        options->options[2] = c.o3;
        FrameRecord* record = GetFrameRecord(0);
        UpdateRenderConfiguration(record);
        SCOPED_TRACE(testing::Message() << int(c.tested) << c.o1 << c.o3);
        EXPECT_EQ(record->output.testHeld, c.testHeld);
        EXPECT_EQ(record->output.testValue, c.tested != 0 ? 9 : -1);
        EXPECT_EQ(record->output.valueA, c.valueA);
        EXPECT_EQ(record->output.modeB, c.modeB);
        EXPECT_EQ(record->output.optionByte, c.optionByte);
    }
}

TEST_F(FrameHandOverTest, TheSecondOptionSwitchingOnOrOffReconfigures) {
    UpdateRenderConfiguration(GetFrameRecord(0));
    RunFrames(1);
    GetOutputOptions()->optionWords[1] = 1;  // switched on
    RunFrames(1);
    EXPECT_EQ(GetFrameRecord(2)->output.reconfigure, 1);
    GetOutputOptions()->optionWords[1] = 2;  // still on
    RunFrames(1);
    EXPECT_EQ(GetFrameRecord(3)->output.reconfigure, 0);
    GetOutputOptions()->optionWords[1] = 0;  // off again
    RunFrames(1);
    EXPECT_EQ(GetFrameRecord(4)->output.reconfigure, 1);
    WaitForRenderJobs();
    // A switch reconfigures even when the engine already has a reconfiguration pending.
    GetOutputOptions()->optionWords[1] = 1;
    FrameRecord* record = GetFrameRecord(3);
    record->output.reconfigurePending = 1;
    UpdateRenderConfiguration(record);
    EXPECT_EQ(record->output.reconfigure, 1);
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
