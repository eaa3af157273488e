#include "app/main_loop.h"

#include "app/app_create.h"
#include "app/frame/frame_record.h"
#include "app/init_jobs.h"
#include "app/loading_screen.h"
#include "app/memory/heap_startup.h"
#include "app/platform/platform_texts.h"
#include "app/program_main.h"
#include "app/startup_config.h"
#include "app/tests/program_reset.h"
#include "engine/core/scoped_service.h"
#include "engine/core/startable_service.h"
#include "engine/render/effect_service.h"
#include "engine/spatial/physics_service.h"
#include "engine/spatial/stage_world_service.h"
#include "events/event_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/render/frame_handover.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/quit.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/data/settings.h"
#include "engine/jobs/threads.h"
#include "engine/memory/memory.h"
#include "engine/platform/os.h"
#include "engine/platform/store.h"
#include "engine/platform/window.h"
#include "engine/render/frame.h"
#include "engine/startup/engine_main.h"
#include "engine/startup/reload.h"
#include "engine/world/messages.h"
#include "entities/appstate/app_state.h"
#include "gameplay/target_point_providers.h"
#include "options/frame_state.h"

namespace {

// An application state (service 0) whose idle answers a test gives: the first query vetoes,
// the second is asked through a function so that it can move the clock.
class IdleAppState : public AppState {
public:
    bool IdleQueryFirst() const override { return veto; }
    // Without a function the answer is "not idle", so a new object never lets the loop become
    // idle.
    bool IdleQuerySecond() const override { return second != nullptr && second(); }

    bool veto = false;
    bool (*second)() = nullptr;
};

// The objects registered as services live in the fixture's own aligned blocks, so it has to run
// their destructors itself.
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
        frameState_ = FrameState::Construct(frameBlock_);
        // Registered after the locator's reset above, which would otherwise drop it.
        ServiceLocator::Register(kFrameStateServiceId, frameState_, sizeof(FrameState));
    }

    void TearDown() override {
        ResetFrameHandOver();
        SetManualTicks(false);
        // The objects were built in place, so their destructors are called by hand and no memory
        // is freed. The idle state exists only in tests that asked for it.
        if (idleApp_ != nullptr) idleApp_->~IdleAppState();
        frameState_->~FrameState();
        ServiceLocator::Reset();
        ResetQuit();
        SetLogQuiet(false);
    }

    // Service 0 becomes an application state with the given idle answers.
    IdleAppState* UseIdleAppState(bool veto, bool (*second)()) {
        // The object is built and registered on the first call only. Later calls change its
        // answers, so a test can switch them between runs.
        if (idleApp_ == nullptr) {
            std::memset(idleBlock_, 0, sizeof(idleBlock_));
            idleApp_ = new (idleBlock_) IdleAppState();
            AppState::Register(idleApp_);
        }
        idleApp_->veto = veto;
        idleApp_->second = second;
        return idleApp_;
    }

    // Runs the loop through AppRun until the engine's frame limit ends it.
    // Each run hands its frames over from frame 0, as a program run does.
    void RunFrames(int64_t frames) {
        // A quit left over from an earlier run would end this one before its first frame. The main
        // loop's own state is deliberately carried over; a test that needs it fresh calls
        // ResetMainLoopState.
        ResetQuit();
        ResetFrameHandOver();
        ResetFramesForTests();
        frameState_->frameCounter = 0;
        // The text must outlive the run, because argv points into it. The closing null is not part
        // of the count of 2.
        std::string limit = "-engineframes=" + std::to_string(frames);
        char* argv[] = {const_cast<char*>("game"), limit.data(), nullptr};
        EngineSettings::ParseCommandLine(2, argv);
        // Filled with values that are not the expected ones, so the checks below prove that AppRun
        // wrote both fields.
        PhaseResult result = {7, this};
        AppRun(&result);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.detail, nullptr);
    }

    ScopedAssertThrow assertThrow_;
    alignas(16) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frameState_ = nullptr;
    alignas(16) unsigned char idleBlock_[sizeof(IdleAppState)];
    IdleAppState* idleApp_ = nullptr;
};

TEST_F(MainLoopTest, QuitBeforeRunStartsNoLoop) {
    // AppRun is called directly, because RunFrames would first clear this request.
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
    // The flag is still 1 after the frame limit has ended the loop, so it tells that the loop was
    // entered, not that it is running now.
    EXPECT_EQ(GetMainLoopState().running.load(), 1);
    EXPECT_EQ(EngineMain::LoopIterations(), 4);
    EXPECT_EQ(GetFrameNumber(), 4);
    EXPECT_EQ(frameState_->frameCounter, 4u);
    EXPECT_EQ(frameState_->steppedFrameCounter, 0u);
}

TEST_F(MainLoopTest, MessagesQueuedBeforeAFrameAreDeliveredAfterIt) {
    constexpr uint64_t kMessage = 0x51c0ffee0001;
    int32_t heard = 0;
    auto listener = [](void* context, NamedMessage*) { ++*static_cast<int32_t*>(context); };
    RegisterNamedMessageListener(kMessage, listener, &heard);
    // Two posts of the same message must be heard twice: they are not merged, and posting alone
    // calls no listener.
    EventQueue::PostNamed(GetGlobalMessageQueue(), kMessage);
    EventQueue::PostNamed(GetGlobalMessageQueue(), kMessage);
    EXPECT_EQ(heard, 0);
    RunFrames(1);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u);
    // The listener's context is a local variable, so it has to be unregistered before the test
    // returns.
    UnregisterNamedMessageListener(kMessage, listener, &heard);
}

TEST_F(MainLoopTest, CountdownRunsFromFiveAndIsReachedOnTheSeventhIteration) {
    MainLoopState& loop = GetMainLoopState();
    loop.countdownSwitch.store(1);
    // The first iteration sets the counter to 5 and each later one takes one off, so the sixth
    // leaves 0. Only the seventh finds the countdown finished.
    RunFrames(6);
    EXPECT_EQ(loop.countdownCounter, 0);
    EXPECT_EQ(loop.countdownReached, 0);

    // RunFrames keeps the loop's state; without this reset the second run would go on from 0
    // instead of counting from 5.
    ResetMainLoopState();
    loop.countdownSwitch.store(1);
    RunFrames(7);
    EXPECT_EQ(loop.countdownReached, 1);

    // With the switch off, the counter returns to -1 and the reached mark is cleared, however many
    // iterations follow.
    loop.countdownSwitch.store(0);
    RunFrames(8);
    EXPECT_EQ(loop.countdownCounter, -1);
    EXPECT_EQ(loop.countdownReached, 0);
}

TEST_F(MainLoopTest, FenceWaitLetsEachFrameFollowTheLastOne) {
    GetMainLoopState().fenceWaitSetting.store(1);
    // Finishing is part of the check: a wait that was never satisfied would keep the loop from
    // reaching frame 3.
    RunFrames(3);
    EXPECT_EQ(GetFrameNumber(), 3);
}

// The clock jumps past the idle threshold each time the application is asked.
bool IdleAndAdvanceClock() {
    // The cast drops the fraction of the sum before the multiplication, and the step still passes
    // the threshold: 10.5 would give 11 whole seconds.
    AdvanceManualTicks(static_cast<uint64_t>(kIdleThresholdSeconds + 1.0f) * GetTickFrequency());
    return true;
}

TEST_F(MainLoopTest, IdleThrottleNeedsTheApplicationIdleAndAnotherState) {
    SetManualTicks(true, 1000);
    UseIdleAppState(false, &IdleAndAdvanceClock);
    // Two iterations are needed: the query moves the clock during the first, and the second sees
    // that the threshold has passed.
    RunFrames(2);
    EXPECT_EQ(GetMainLoopState().idleFlag.load(), 1);

    EngineMain::SetStateKeyForTests(true, kNoThrottleStateKey);
    RunFrames(2);
    EXPECT_EQ(GetMainLoopState().idleFlag.load(), 0);

    // The state key is taken away again, so that the veto alone accounts for the next 0.
    EngineMain::SetStateKeyForTests(false, 0);
    UseIdleAppState(true, &IdleAndAdvanceClock);  // the first query vetoes
    RunFrames(2);
    EXPECT_EQ(GetMainLoopState().idleFlag.load(), 0);
}

// One answer of the second idle query per iteration; "advance" first moves the clock past
// the threshold, which the loop sees from the next iteration on.
struct IdleScript {
    std::vector<std::string> steps;
    size_t next = 0;
};
// The query is a plain function pointer and cannot capture anything, so the script is global.
IdleScript g_idleScript;
bool ScriptedIdle() {
    // Past the end of the script the answer is "idle". "advance" also answers idle, after moving
    // the clock; only "busy" answers no.
    const std::string step =
        g_idleScript.next < g_idleScript.steps.size() ? g_idleScript.steps[g_idleScript.next++] : "idle";
    if (step == "advance") IdleAndAdvanceClock();
    return step != "busy";
}

TEST_F(MainLoopTest, LeavingIdlenessRestartsTheThreshold) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        uint8_t idleFlag;
    };
    // In the second case the busy step discards the time already passed, and the clock does not
    // move again, so the last idle step starts from zero. In the third the clock jumps once more
    // after the busy step, and the fourth iteration sees it.
    const Case cases[] = {
        {"idle past the threshold", {"advance", "idle"}, 1},
        {"one busy iteration clears and restarts", {"advance", "busy", "idle"}, 0},
        {"the threshold passes again", {"advance", "busy", "advance", "idle"}, 1},
    };
    SetManualTicks(true, 1000);
    UseIdleAppState(false, &ScriptedIdle);
    for (const Case& c : cases) {
        // A new script also sets next back to 0.
        g_idleScript = IdleScript{c.steps};
        RunFrames(static_cast<int64_t>(c.steps.size()));
        EXPECT_EQ(GetMainLoopState().idleFlag.load(), c.idleFlag) << c.name;
    }
}

TEST_F(MainLoopTest, StopReleasesTheWindowAndEnds) {
    PhaseResult result = {5, this};
    AppStop(&result);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.detail, nullptr);
    EXPECT_TRUE(EngineMain::IsStopped());
}

std::vector<std::string> ShutdownSteps(const ScopedLogCapture& capture) {
    std::vector<std::string> steps;
    for (const LogLine& line : capture.Lines()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The prefix has 10 characters: "shutdown: heaps" gives "heaps".
        if (line.text.rfind("shutdown: ", 0) == 0) steps.push_back(line.text.substr(10));
    }
    return steps;
}

// These do nothing. They supply non-null pointers, so that the test can see shutdown clear them.
void AnimationCallback(uint64_t, void*) {}
void WorldCallback() {}

TEST_F(MainLoopTest, ShutdownRunsItsStepsInTheFixedOrder) {
    // The services belong to the test and outlive AppShutdown, so their fields can still be read
    // afterwards. Each starts in a used state, such as a true flag, a capacity of 32 or a filled
    // stage list, which shutdown has to undo.
    alignas(StorePlatform) unsigned char storeBlock[sizeof(StorePlatform)];
    StorePlatform* store = StorePlatform::Construct(storeBlock);
    StorePlatform::Start(store, false, 0, nullptr);
    ServiceLocator::Register(kStoreServiceId, store, sizeof(StorePlatform));
    EngineStartableService service2 = {true};
    ServiceLocator::Register(2, &service2, sizeof(service2));
    auto service19 = std::make_unique<StageWorldService>();
    service19->initialised = true;
    StageNode node = {nullptr, nullptr};
    service19->world.stageLists[3] = &node;
    ServiceLocator::Register(19, service19.get(), sizeof(StageWorldService));
    EngineScopedService service21 = {153, 1, &WorldCallback};
    EngineScopedService service15 = {98, 1, &WorldCallback};
    ServiceLocator::Register(21, &service21, sizeof(service21));
    ServiceLocator::Register(15, &service15, sizeof(service15));
    auto service17 = std::make_unique<PhysicsService>();
    service17->dispatch = &AnimationCallback;
    ServiceLocator::Register(17, service17.get(), sizeof(PhysicsService));
    Service13 service13 = {32, {}};
    ServiceLocator::Register(13, &service13, sizeof(service13));
    EffectService service11 = {};
    service11.started = true;
    ServiceLocator::Register(11, &service11, sizeof(service11));
    RenderSubmission submission = {};
    SetRenderSubmission(&submission);
    SetUpFrameDriver();
    TargetPointProviders::SetUp();
    // Shutdown frees service 1 as start-up made it, so it gets one of its own.
    const HeapTag startUpTag = {5, 0};
    FrameState* clock = FrameState::Create(&startUpTag);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));

    // Clears marks left by earlier tests, so the singletons found stopped below were stopped by
    // this shutdown.
    EngineReload::ResetForTests();
    ScopedLogCapture capture;
    PhaseResult result = {3, this};
    AppShutdown(&result);

    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.detail, nullptr);
    // Service 19 has two steps: its names go early, and its stage world only after the six steps
    // that follow, services 21, 15 and 17 among them.
    const std::vector<std::string> expected = {"service 2",
                                               "shutting-down flag",
                                               "service 19 names",
                                               "engine singletons",
                                               "achievements",
                                               "service 21",
                                               "target point providers",
                                               "service 15",
                                               "service 17",
                                               "service 19 stage world",
                                               "render submission",
                                               "service 13",
                                               "service 11",
                                               "service 1",
                                               "frame driver",
                                               "game build",
                                               "heaps",
                                               "service 31"};
    EXPECT_EQ(ShutdownSteps(capture), expected);
    EXPECT_TRUE(IsShuttingDown());
    for (int32_t i = 0; i < EngineReload::kSingletonCount; ++i)
        EXPECT_TRUE(EngineReload::IsSingletonStopped(i));
    EXPECT_FALSE(service2.started);
    EXPECT_FALSE(service19->initialised);
    EXPECT_EQ(service19->world.stageLists[3], nullptr);
    EXPECT_EQ(service21.callback, nullptr);
    EXPECT_EQ(service15.callback, nullptr);
    EXPECT_EQ(service17->dispatch, nullptr);
    EXPECT_EQ(ServiceLocator::Get(17), nullptr);
    EXPECT_EQ(service13.capacity, 0);
    EXPECT_FALSE(service11.started);
    EXPECT_TRUE(submission.released);
    EXPECT_EQ(GetRenderSubmission(), nullptr);
    EXPECT_EQ(GetFrameDriverTable()->stops, 1);
    EXPECT_FALSE(TargetPointProviders::IsRegistered());
    EXPECT_EQ(ServiceLocator::Get(kFrameStateServiceId), nullptr);
    EXPECT_EQ(ServiceLocator::Get(kStoreServiceId), nullptr);
    EXPECT_FALSE(StorePlatform::IsReady(store));
}

// Services that were never made have no step: only the unconditional ones run.
TEST_F(MainLoopTest, ShutdownWithoutServicesRunsOnlyTheUnconditionalSteps) {
    // Takes away the fixture's frame state, so the step for service 1 disappears too. TearDown
    // still destroys the object through its own pointer.
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    ScopedLogCapture capture;
    PhaseResult result = {};
    AppShutdown(&result);
    const std::vector<std::string> expected = {
        "shutting-down flag", "engine singletons", "achievements", "target point providers",
        "frame driver",       "game build",        "heaps"};
    EXPECT_EQ(ShutdownSteps(capture), expected);
    // The frame driver's step is logged although no driver was set up, and it stops nothing.
    EXPECT_EQ(GetFrameDriverTable()->stops, 0);
}

// A whole bounded run of the program, then the shutdown: everything the run made is given
// back and no service is left registered (the sanitizer build also sees no leak or stale use).
class FullRunShutdownTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramForTests(); }

    // Also cleans up after a test that failed before its shutdown: the window thread is ended, and
    // the open heap scopes are popped until none is current.
    void TearDown() override {
        EndProgramWindowThread();
        ReleaseProtectedTextCache();
        while (HeapScope::CurrentId() != -1) HeapScope::Pop();
        ServiceLocator::Reset();
        ResetQuit();
        SetLogQuiet(false);
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(FullRunShutdownTest, ShutdownAfterARunLeavesNoServiceAndNoHeap) {
    // ProgramMain takes writable strings, so the arguments are held in std::string objects that
    // live through the run.
    std::string name = "game";
    std::string frames = "-engineframes=3";
    char* argv[] = {name.data(), frames.data(), nullptr};
    ASSERT_EQ(ProgramMain(2, argv), 0);
    // The run must leave its services standing; otherwise the checks after the shutdown would pass
    // with nothing to release.
    ASSERT_NE(GetFrameState(), nullptr);

    PhaseResult result = {1, this};
    AppShutdown(&result);

    EXPECT_EQ(result.code, 0);
    for (int32_t id = 0; id < 64; ++id) EXPECT_EQ(ServiceLocator::Get(id), nullptr) << "service " << id;
    EXPECT_FALSE(HeapsStarted());
    const int32_t heap5 = 5;
    EXPECT_EQ(HeapRegistry::Get(&heap5), nullptr);
}

}  // namespace
