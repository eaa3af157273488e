/*
 * Runs whole frames, and now and then a single phase or job, against a set of frame services, then
 * reads back what was left behind: the phase trace, the markers, the loop globals and the frame
 * records. Frames count from 0, so after RunFrames(n) on a new fixture the latest is frame n - 1,
 * and many expected values rest on that. The tests steer the frames through the clock, the
 * application state and the pacing settings. State builds up from frame to frame within a test, so
 * the order of runs and checks matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/frame/frame_job.h"
#include "app/frame/frame_trace.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/tests/frame_world.h"
#include "app/render/frame_handover.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/core/time.h"
#include "engine/jobs/jobs.h"
#include "engine/render/debug_draw.h"
#include "engine/render/frame.h"
#include "engine/spatial/simulation.h"
#include "engine/startup/engine_main.h"
#include "entities/appstate/app_state.h"
#include "gameplay/paired_value_step.h"
#include "gameplay/timed_requests.h"
#include "gameplay/trails/owner_table.h"
#include "options/frame_state.h"

namespace {

// GoogleTest builds a new fixture for each test, so the services are constructed anew every time;
// the simulation is not a member and is reset in SetUp instead.
class FrameJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSimulationForTests();
        clock_->referenceTimeSource = 0x1234;
        GetFramePacingSettings().frameLimiterOn = 1;
    }

    void RunFrame() { services_.RunFrame(); }

    void RunFrames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) RunFrame();
    }

    // Adds up the calls of one kind over the whole marker list, which can span several frames, so
    // the result is a total and not a count per frame.
    int32_t CountMarkerCalls(FrameMarkers::Call call) const {
        const FrameMarkers* markers = GetFrameMarkers();
        int32_t n = 0;
        for (int32_t i = 0; i < markers->count; ++i) n += markers->entries[i].call == call ? 1 : 0;
        return n;
    }

    // Declared first, so it is in force before the services are built and until after they are
    // destroyed.
    ScopedAssertThrow assertThrow_;
    FrameServices services_;
    FrameState* clock_ = services_.clock();
    AppState* app_ = services_.app();
};

TEST_F(FrameJobTest, PhaseWordsRunInOrderWithPhaseFlagsAndNeverOne) {
    RunFrames(2);

    const FramePhaseTrace& trace = GetFramePhaseTrace();
    // Two frames ran but eight words are expected, so the trace holds the latest frame alone.
    const std::vector<int32_t> words(trace.phaseWords, trace.phaseWords + trace.count);
    const std::vector<uint32_t> flags(trace.runFlags, trace.runFlags + trace.count);
    EXPECT_EQ(words, (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7, 8}));
    // Phase 6 and the closing word run on the frame job's own thread.
    EXPECT_EQ(flags, (std::vector<uint32_t>{65, 65, 65, 65, 65, 0, 65, 0}));
    EXPECT_EQ(clock_->phaseWord, 8);
    EXPECT_EQ(GetFrameLoopGlobals().inFrame, 0);
    EXPECT_EQ(GetCurrentFrameRecord(), nullptr);
    EXPECT_EQ(GetFrameNumber(), 2);
}

TEST_F(FrameJobTest, FirstFrameTakesReferenceTimeAndGivesNoPreviousMarker) {
    app_->activityCheckOff = 1;  // only the first frame takes the reference time then
    RunFrame();
    EXPECT_EQ(CountMarkerCalls(FrameMarkers::Call::MarkPrevious), 0);
    EXPECT_EQ(GetFrameLoopGlobals().referenceTime, 0x1234u);

    clock_->referenceTimeSource = 0x5678;
    const uint64_t firstId = GetFrameRecord(0)->frameId;
    RunFrame();
    EXPECT_EQ(GetFrameLoopGlobals().referenceTime, 0x1234u);
    ASSERT_EQ(CountMarkerCalls(FrameMarkers::Call::MarkPrevious), 1);
    const FrameMarkers* markers = GetFrameMarkers();
    for (int32_t i = 0; i < markers->count; ++i) {
        if (markers->entries[i].call != FrameMarkers::Call::MarkPrevious) continue;
        EXPECT_EQ(markers->entries[i].frameId, firstId);
    }
    // Before input, after input and the end marker, each frame.
    EXPECT_EQ(CountMarkerCalls(FrameMarkers::Call::Mark), 6);
}

TEST_F(FrameJobTest, TriggerMarkerFollowsBitOneOfTheTriggerInput) {
    // Bit one has the value 2, so states 2 and 3 have it set and state 1 does not. The last case
    // sets it on the neighbouring input, which must not count.
    struct Case {
        int32_t input;
        uint32_t state;
        int32_t triggers;
    };
    const Case cases[] = {
        {kFrameTriggerInput, 2, 1},
        {kFrameTriggerInput, 3, 1},
        {kFrameTriggerInput, 1, 0},
        {kFrameTriggerInput + 1, 2, 0},
    };
    for (const Case& c : cases) {
        // Each case starts over at frame 0, so record 0 is the frame just run and the marker list
        // holds that frame alone.
        ResetFrameHandOver();
        ResetFramesForTests();
        clock_->frameCounter = 0;
        SetEngineInputState(c.input, c.state);
        RunFrame();
        SCOPED_TRACE(testing::Message() << c.input << " " << c.state);
        ASSERT_EQ(CountMarkerCalls(FrameMarkers::Call::MarkTrigger), c.triggers);
        const FrameMarkers* markers = GetFrameMarkers();
        for (int32_t i = 0; i < markers->count; ++i) {
            if (markers->entries[i].call != FrameMarkers::Call::MarkTrigger) continue;
            // Given after the after-input marker, for this frame.
            EXPECT_EQ(markers->entries[i].frameId, GetFrameRecord(0)->frameId);
            // Protects the i - 1 below: ASSERT leaves the test at once, where EXPECT would go on
            // to read before the first entry.
            ASSERT_GT(i, 0);
            EXPECT_EQ(markers->entries[i - 1].value, kMarkAfterInput);
        }
    }
}

TEST_F(FrameJobTest, SnappedFrameEndFallsOnTheGridAndNeedsAPositiveRate) {
    clock_->snapFrameEnd = 1;  // no rate cap: nothing moves the frame end after the snap
    GetFramePacingSettings().snapRate = 50.0;
    RunFrames(2);
    // Length of one grid step in ticks: at 10,000,000 ticks a second and a rate of 50 it is
    // 200,000.
    const double period = static_cast<double>(GetTickFrequency()) / 50.0;
    const uint64_t end = GetFrameLoopGlobals().frameEndTicks;
    // Ticks are whole numbers while the period may not be, hence a tolerance of under one tick
    // instead of an exact zero.
    EXPECT_LT(std::fmod(static_cast<double>(end), period), 1.0);

    // A zero rate leaves the frame end where it was measured, never at tick 0.
    GetFramePacingSettings().snapRate = 0.0;
    RunFrame();
    EXPECT_GT(GetFrameLoopGlobals().frameEndTicks, end);
    EXPECT_LT(GetFrameLoopGlobals().frameSeconds, 10.0f);
}

TEST_F(FrameJobTest, PendingViewRequestIsHandedOverOnce) {
    SetPendingViewRequest(7);
    RunFrame();
    EXPECT_EQ(GetLastHandedViewRequest(), 7);
    // The value -1 stands for no pending request, so the next frame finds nothing to hand over.
    EXPECT_EQ(GetFrameLoopGlobals().pendingViewRequest, -1);
}

TEST_F(FrameJobTest, SettingsChangeShowsInTheNextFrameOnly) {
    RunFrame();
    // Falls between frames 0 and 1, so record 1 carries the change and record 2 is clear again.
    BumpSettingsGeneration();
    RunFrame();
    EXPECT_TRUE(GetFrameRecord(1)->settingsChanged);
    RunFrame();
    EXPECT_FALSE(GetFrameRecord(2)->settingsChanged);
}

TEST_F(FrameJobTest, PausedFrameStartsNoLateWorkAndTurnsHeapsOverPaused) {
    clock_->SetPaused(true);
    app_->LateWorkAsync() = 1;
    RunFrames(3);
    EXPECT_EQ(LateWorkCounter, nullptr);
    EXPECT_EQ(clock_->frameStepSeconds, 0.0f);
    EXPECT_EQ(GetFrameLoopGlobals().runningFrameTimeTotal, 0u);

    const int32_t count = GetHeapTurnoverCount();
    ASSERT_EQ(count, 9);
    // Three heaps turn over in each of the three frames, which makes nine entries; the last three
    // belong to the third frame, in the order of kPagedFrameHeaps.
    const HeapTurnover* last = GetHeapTurnovers() + count - 3;
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(last[i].heapId, kPagedFrameHeaps[i]);
        EXPECT_TRUE(last[i].paused);
        EXPECT_EQ(last[i].nextFrame, 3u);  // the frame after the third
    }
}

TEST_F(FrameJobTest, AsyncJobStartsLateWorkOnlyWhileTheGameSteps) {
    clock_->frameStepSeconds = 0.0f;
    FrameAsyncJob(0);
    EXPECT_EQ(LateWorkCounter, nullptr);
    clock_->frameStepSeconds = 1.0f / 30.0f;
    FrameAsyncJob(0);
    EXPECT_NE(LateWorkCounter, nullptr);
    // Phase 7 is where the late work is waited for and its counter given up, so the pointer goes
    // back to null.
    FramePhase7Job(0);
    EXPECT_EQ(LateWorkCounter, nullptr);
}

// Both steps are the engine's: only their places, and when they are reached, are ours.
TEST_F(FrameJobTest, AsyncJobKeepsThePlaceOfTheDeviceStepsUnlessTurnedOffAndOfTheTimedStepWhileStepping) {
    struct Case {
        uint8_t deviceStepsOff;
        float step;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {0, 0.0f, {"async.deviceSteps (placeholder)"}},
        {0, 1.0f / 30.0f, {"async.deviceSteps (placeholder)", "async.timedStep (placeholder)"}},
        {1, 1.0f / 30.0f, {"async.timedStep (placeholder)"}},
        {1, 0.0f, {}},
    };
    for (const Case& c : cases) {
        app_->asyncDeviceStepsOff = c.deviceStepsOff;
        clock_->frameStepSeconds = c.step;
        ScopedFrameStepRecorder recorder;
        FrameAsyncJob(0);
        EXPECT_EQ(recorder.Steps(), c.steps) << int(c.deviceStepsOff) << " " << c.step;
        // The stepping cases leave LateWorkCounter held and no phase 7 runs here, so it has to be
        // collected before the next case.
        DrainFrameLoopCounters();
    }
}

TEST_F(FrameJobTest, LatencyWaitNeverRunsInFramesZeroToThree) {
    GetFramePacingSettings().latencyWaitOn = 1;
    RunFrames(4);
    EXPECT_EQ(GetFrameLoopGlobals().latencyWaits, 0);
    // Frames 4 and 5 wait once each, which gives the 2 expected below.
    RunFrames(2);
    EXPECT_EQ(GetFrameLoopGlobals().latencyWaits, 2);

    // latencyWaitOn is still set here, so the off switch takes precedence and the count stays at
    // 2.
    GetFramePacingSettings().latencyWaitOff = 1;
    RunFrame();
    EXPECT_EQ(GetFrameLoopGlobals().latencyWaits, 2);
}

TEST_F(FrameJobTest, RateCapSpinsOnlyForAPositiveTarget) {
    struct Case {
        uint8_t capOn;
        float cap;
        uint8_t refreshFloor;
        bool spins;
    };
    // A zero cap counts as no cap; the refresh floor caps at the display's rate.
    const Case cases[] = {{0, 60.0f, 0, false}, {1, 0.0f, 0, false}, {0, 60.0f, 1, true}};
    for (const Case& c : cases) {
        ResetFrameLoop();
        // The first and third cases hold a cap of 60 with its switch off: the value by itself caps
        // nothing, and in the third the refresh floor does the work.
        app_->frameRateCapOn = c.capOn;
        app_->frameRateCap = c.cap;
        GetFramePacingSettings().refreshFloorOn = c.refreshFloor;
        GetFramePacingSettings().displayActive = c.refreshFloor;
        RunFrames(2);
        // A capped frame lasts at least the target; on a loaded machine it may take that long
        // without spinning, so only the uncapped cases can promise no spin.
        if (c.spins) {
            EXPECT_GE(GetFrameLoopGlobals().frameSeconds, 1.0f / 60.0f);
        } else {
            EXPECT_EQ(GetFrameLoopGlobals().rateCapSpins, 0) << int(c.capOn) << " " << c.cap;
        }
    }
}

TEST_F(FrameJobTest, FrameEndAppendsOneSampleToEachSeries) {
    RunFrames(3);
    EXPECT_EQ(GetFrameSeriesA()->count, 3);
    EXPECT_EQ(GetCostSeriesA()->count, 3);
    EXPECT_GT(GetFrameRecord(2)->endTicks, 0u);
    // The render side may still be on the last frame; once its job ends the frame is done.
    WaitForRenderJobs();
    EXPECT_NE(LoadRenderStamp(GetFrameRecord(2)->renderDoneTicks), 0u);
}

class SweepTest : public FrameJobTest {
protected:
    void HoldSweepInput(bool held) { clock_->valueSlots[0].Set(kSweepInputKey, held ? 1 : 0); }
};

TEST_F(SweepTest, InputHeldInFramesZeroAndOneDoesNothing) {
    DebugDraw::Clear();
    HoldSweepInput(true);
    RunFrames(2);
    EXPECT_EQ(GetFrameLoopGlobals().sweepActive, 0);
    EXPECT_EQ(GetFrameLoopGlobals().sweepStep, 0);
    EXPECT_EQ(DebugDraw::TextCount(), 0u);
    RunFrame();
    EXPECT_EQ(GetFrameLoopGlobals().sweepActive, 1);
    EXPECT_EQ(GetFrameLoopGlobals().sweepStep, 1);
    EXPECT_EQ(GetSweepSettings().sweepSettingA, 1);
    // The text shows the step the frame began with, in white.
    ASSERT_EQ(DebugDraw::TextCount(), 1u);
    EXPECT_STREQ(DebugDraw::TextAt(0).text, "sweep step 0");
    EXPECT_EQ(DebugDraw::TextAt(0).colour, 0xffffffffu);
    // Drawn texts pile up until Clear, so this frame's text is at index 1 and shows step 1, which
    // the previous frame reached.
    RunFrame();
    ASSERT_EQ(DebugDraw::TextCount(), 2u);
    EXPECT_STREQ(DebugDraw::TextAt(1).text, "sweep step 1");
    DebugDraw::Clear();
}

TEST_F(FrameJobTest, FrameModeFollowsTheApplicationStateAndService29BracketsEachFrame) {
    FrameBracketService bracket = {};
    ServiceLocator::Register(kFrameBracketServiceId, &bracket, sizeof(bracket));
    struct Case {
        uint8_t one, two;
        int32_t mode;
    };
    // The last case shows the precedence: with both flags set, mode 1 wins.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 1}};
    for (const Case& c : cases) {
        app_->frameModeOne = c.one;
        app_->frameModeTwo = c.two;
        RunFrame();
        EXPECT_EQ(GetFrameModeObject()->mode, c.mode) << int(c.one) << int(c.two);
    }
    EXPECT_EQ(bracket.begun, 4);
    EXPECT_EQ(bracket.ended, 4);
    EXPECT_FALSE(bracket.open);
    // The bracket lives on this test's stack, so it has to be taken out of the locator before the
    // function returns.
    ServiceLocator::Register(kFrameBracketServiceId, nullptr, 0);
}

// A step lasts 301 frames, counting the one that starts it: step 1 covers frames 2 to 302, and
// step n starts at frame 2 + 301 * (n - 1). The run lengths below are worked out from this, so an
// added or removed frame shifts the later checks.
TEST_F(SweepTest, StepsLast301FramesAndTheEndRestoresPipelineDepth) {
    FramePipelineDepth = 3;
    RunFrames(2);
    HoldSweepInput(true);
    RunFrame();  // frame 2 starts step 1
    RunFrames(300);
    EXPECT_EQ(GetFrameLoopGlobals().sweepStep, 1);
    RunFrame();
    EXPECT_EQ(GetFrameLoopGlobals().sweepStep, 2);
    HoldSweepInput(false);  // once started, only running out of steps ends it

    // Goes from frame 304 to frame 1206, the first of step 5.
    RunFrames(3 * 301);
    EXPECT_EQ(GetFrameLoopGlobals().sweepStep, 5);
    // Step 5: every frame waits for its own render, which the hand-over completes.
    EXPECT_EQ(FramePipelineDepth, 0);
    RunFrame();
    EXPECT_EQ(GetCounterValue(GetRenderDoneCounter()), -1207);  // frame 1207 waited for its own render

    // One more frame of step 5 was used up by the check above, hence the - 1: this run ends on
    // frame 3313, the first of step 12.
    RunFrames(7 * 301 - 1);
    EXPECT_EQ(GetFrameLoopGlobals().sweepStep, 12);
    EXPECT_EQ(GetSweepSettings().objectSwitch, 1);
    // Step 12 is the last one; after its 301 frames the step reads -1 in place of 13.
    RunFrames(301);
    EXPECT_EQ(GetFrameLoopGlobals().sweepStep, -1);
    EXPECT_EQ(GetFrameLoopGlobals().sweepActive, 0);
    EXPECT_EQ(FramePipelineDepth, 1);
    EXPECT_EQ(GetSweepSettings().objectSwitch, 0);
}

TEST_F(FrameJobTest, PhaseOneBindsTheSlotValuesAndClearsTheRequestFlag) {
    clock_->alternateSlotValues = 1;
    app_->frameRequestFlag = 1;
    FramePhase1Job(0);
    for (const FrameValueSlot& slot : clock_->valueSlots) {
        EXPECT_EQ(slot.Get(kSlotValueKeys[0], 0), kAlternateSlotValues[0]);
        EXPECT_EQ(slot.Get(kSlotValueKeys[3], 0), kAlternateSlotValues[3]);
    }
    EXPECT_EQ(app_->frameRequestFlag, 0);
}

TEST_F(FrameJobTest, PhasesRunTheGameplayFrameSteps) {
    // Service 2 offers the value 42 under the key 0x77, and the record below asks for that key, so
    // the frames should copy 42 into saved[0].
    EngineStartableService service2 = {};
    service2.modeReported = true;
    service2.namedValueCount = 1;
    service2.namedValues[0] = {0x77, 42};
    ServiceLocator::Register(2, &service2, sizeof(service2));
    PairedValueRecord* record = GetPairedValueRecord();
    *record = {};
    record->enable = 1;
    record->count = 1;
    record->nameHashes[0] = 0x77;
    ResetTimedRequests();
    // A standing owner: its trail takes one point in the first frame's world update.
    AttachedStateB ownerState;
    ownerState.location = LocationRef::At(Vec4{1.0f, 0.0f, 2.0f, 1.0f});
    auto owner = std::make_unique<WorldEntity>();
    owner->attachedState = &ownerState;
    OwnerTable::StartTrail(GetOwnerTable(), owner->GetHandle(), kFarFuture);
    TrailDebugDraw = 1;
    DebugDraw::Clear();
    SetEngineModeForTests(0, true);

    // Adds the two buffers' counts, so the total grows with a swap whichever buffer took the step.
    auto swaps = [] {
        return GetTimedRequests()->buffers[0].stepCount + GetTimedRequests()->buffers[1].stepCount;
    };
    RunFrames(2);  // the second frame steps the game: phase 4 swaps the timed requests
    const int32_t stepped = swaps();
    EXPECT_GE(stepped, 1);
    clock_->SetPaused(true);
    RunFrame();  // paused: no swap

    SetEngineModeForTests(0, false);
    EXPECT_EQ(swaps(), stepped);
    EXPECT_EQ(record->saved[0], 42);
    // Three frames ran, the paused one included, and each draws the single point; a second trail
    // point would raise the count above 3.
    EXPECT_EQ(DebugDraw::SphereCount(), 3u);  // one trail point, drawn once a frame
    TrailDebugDraw = 0;
    owner.reset();
    DebugDraw::Clear();
    ServiceLocator::Register(2, nullptr, 0);
}

TEST(TicksToSecondsTest, KeepsPrecisionOfLargeCounts) {
    const uint64_t f = GetTickFrequency();
    EXPECT_FLOAT_EQ(TicksToSeconds(0), 0.0f);
    EXPECT_FLOAT_EQ(TicksToSeconds(f / 2), 0.5f);
    EXPECT_FLOAT_EQ(TicksToSeconds(f * 3 + f / 4), 3.25f);
    // At 10,000,000 ticks a second this is 10^12 ticks, far beyond the 2^24 up to which a float
    // holds every whole number.
    EXPECT_FLOAT_EQ(TicksToSeconds(f * 100000), 100000.0f);
}

}  // namespace
