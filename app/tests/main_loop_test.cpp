#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/assert.h"
#include "engine/engine_main.h"
#include "engine/frame.h"
#include "engine/log.h"
#include "engine/memory.h"
#include "engine/quit.h"
#include "engine/services.h"
#include "engine/settings.h"
#include "engine/store.h"
#include "engine/time.h"
#include "gameplay/target_point_providers.h"
#include "options/frame_state.h"

namespace {

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogQuiet(true);
        ResetQuit();
        ServiceLocator::Reset();
        EngineSettings::ResetForTests();
        EngineMain::ResetForTests();
        ResetFramesForTests();
        ResetMainLoopState();
        SetIdleQuestions({});
        frameState_ = FrameState::Construct(frameBlock_);
        ServiceLocator::Register(kFrameStateServiceId, frameState_, sizeof(FrameState));
    }

    void TearDown() override {
        SetManualTicks(false);
        SetIdleQuestions({});
        frameState_->~FrameState();
        ServiceLocator::Reset();
        ResetQuit();
        SetLogQuiet(false);
    }

    // Runs the loop through AppRun until the engine's frame limit ends it.
    void RunFrames(int64_t frames) {
        ResetQuit();
        ResetFramesForTests();
        std::string limit = "-engineframes=" + std::to_string(frames);
        char* argv[] = {const_cast<char*>("game"), limit.data(), nullptr};
        EngineSettings::ParseCommandLine(2, argv);
        PhaseResult result = {7, this};
        AppRun(&result);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.detail, nullptr);
    }

    ScopedAssertThrow assertThrow_;
    alignas(16) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frameState_ = nullptr;
};

TEST_F(MainLoopTest, QuitBeforeRunStartsNoLoop) {
    RequestQuit();
    PhaseResult result = {3, nullptr};
    AppRun(&result);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(GetMainLoopState().running.load(), 0);
    EXPECT_EQ(EngineMain::LoopIterations(), 0);
    EXPECT_EQ(GetFrameNumber(), 0);
}

TEST_F(MainLoopTest, EachIterationRunsOneFrameAndCountsIt) {
    frameState_->SetPaused(true);  // a zero game step: only the first counter moves
    RunFrames(4);
    EXPECT_EQ(GetMainLoopState().running.load(), 1);
    EXPECT_EQ(EngineMain::LoopIterations(), 4);
    EXPECT_EQ(GetFrameNumber(), 4);
    EXPECT_EQ(frameState_->frameCounter, 4u);
    EXPECT_EQ(frameState_->steppedFrameCounter, 0u);
}

TEST_F(MainLoopTest, CountdownRunsFromFiveAndIsReachedOnTheSeventhIteration) {
    MainLoopState& loop = GetMainLoopState();
    loop.countdownSwitch.store(1);
    RunFrames(6);
    EXPECT_EQ(loop.countdownCounter, 0);
    EXPECT_EQ(loop.countdownReached, 0);

    ResetMainLoopState();
    loop.countdownSwitch.store(1);
    RunFrames(7);
    EXPECT_EQ(loop.countdownReached, 1);

    loop.countdownSwitch.store(0);
    RunFrames(8);
    EXPECT_EQ(loop.countdownCounter, -1);
    EXPECT_EQ(loop.countdownReached, 0);
}

TEST_F(MainLoopTest, FenceWaitLetsEachFrameFollowTheLastOne) {
    GetMainLoopState().fenceWaitSetting.store(1);
    RunFrames(3);
    EXPECT_EQ(GetFrameNumber(), 3);
}

// The clock jumps past the idle threshold each time the application is asked.
bool IdleAndAdvanceClock() {
    AdvanceManualTicks(static_cast<uint64_t>(kIdleThresholdSeconds + 1.0f) * GetTickFrequency());
    return true;
}
bool Never() {
    return false;
}
bool Always() {
    return true;
}

TEST_F(MainLoopTest, IdleThrottleNeedsTheApplicationIdleAndAnotherState) {
    SetManualTicks(true, 1000);
    SetIdleQuestions({&Never, &IdleAndAdvanceClock, nullptr});
    RunFrames(2);
    EXPECT_EQ(GetMainLoopState().idleFlag.load(), 1);

    EngineMain::SetStateKeyForTests(true, kNoThrottleStateKey);
    RunFrames(2);
    EXPECT_EQ(GetMainLoopState().idleFlag.load(), 0);

    EngineMain::SetStateKeyForTests(false, 0);
    SetIdleQuestions({&Always, &IdleAndAdvanceClock, nullptr});  // the first query vetoes
    RunFrames(2);
    EXPECT_EQ(GetMainLoopState().idleFlag.load(), 0);
}

TEST_F(MainLoopTest, StopReleasesTheWindowAndEnds) {
    PhaseResult result = {5, this};
    AppStop(&result);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.detail, nullptr);
    EXPECT_TRUE(EngineMain::IsStopped());
}

TEST_F(MainLoopTest, ShutdownRunsItsStepsInOrder) {
    alignas(StorePlatform) unsigned char storeBlock[sizeof(StorePlatform)];
    StorePlatform* store = StorePlatform::Construct(storeBlock);
    StorePlatform::Start(store, false, 0, nullptr);
    ServiceLocator::Register(kStoreServiceId, store, sizeof(StorePlatform));
    int animation = 0;
    ServiceLocator::Register(17, &animation, sizeof(animation));
    TargetPointProviders::SetUp();
    // Shutdown frees service 1 as start-up made it, so it gets one of its own.
    const HeapTag startUpTag = {5, 0};
    FrameState* clock = FrameState::Create(&startUpTag);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));

    ScopedLogCapture capture;
    PhaseResult result = {};
    AppShutdown(&result);

    std::vector<std::string> steps;
    for (const LogLine& line : capture.Lines()) {
        if (line.text.rfind("shutdown: ", 0) == 0) steps.push_back(line.text.substr(10));
    }
    const std::vector<std::string> expected = {
        "shutting-down flag", "achievements", "target point providers", "file storage", "animation service",
        "clock service", "start-up data service", "game build", "application state", "heaps", "store platform"};
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(IsShuttingDown());
    EXPECT_FALSE(TargetPointProviders::IsRegistered());
    EXPECT_EQ(ServiceLocator::Get(17), nullptr);
    EXPECT_EQ(ServiceLocator::Get(kFrameStateServiceId), nullptr);
    EXPECT_FALSE(StorePlatform::IsReady(store));
}

}  // namespace
