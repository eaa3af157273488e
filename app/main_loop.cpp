#include "app/main_loop.h"

#include "app/frame/frame_job.h"
#include "app/platform/window_input.h"
#include "engine/engine_main.h"
#include "engine/frame.h"
#include "engine/jobs.h"
#include "engine/log.h"
#include "engine/memory.h"
#include "engine/os.h"
#include "engine/quit.h"
#include "engine/services.h"
#include "engine/store.h"
#include "engine/time.h"
#include "gameplay/target_point_providers.h"
#include "options/frame_state.h"

namespace {

MainLoopState g_loop;
std::atomic<bool> g_shuttingDown{false};
IdleQuestions g_idleQuestions = {};

constexpr uint32_t kMainLoopJobFlag = 0x40;
constexpr uint32_t kFrameJobFlags = 69;
constexpr uint8_t kMainLoopQueue = 3;
constexpr int32_t kCountdownStart = 5;
constexpr uint32_t kIdleSleepMs = 100;
constexpr uint32_t kPollSleepMs = 10;
constexpr int32_t kAnimationServiceId = 17;

bool Ask(bool (*question)()) { return question != nullptr && question(); }

void StepCountdown() {
    if (g_loop.countdownSwitch.load() == 0) {
        g_loop.countdownCounter = -1;
        g_loop.countdownReached = 0;
        return;
    }
    if (g_loop.countdownCounter < 0) {
        g_loop.countdownCounter = kCountdownStart;
    } else if (g_loop.countdownCounter > 0) {
        g_loop.countdownCounter--;
    } else {
        g_loop.countdownReached = 1;
    }
}

void WaitForPreviousFence() {
    if (g_loop.fenceWaitSetting.load() == 0) return;
    int64_t previous = GetFrameNumber() - 1;
    while (!IsFrameFencePassed(previous)) SleepMs(1);
}

void CountFrame() {
    FrameState* frameState = GetFrameState();
    if (frameState == nullptr) return;
    frameState->frameCounter++;
    if (frameState->frameStepSeconds != 0.0f) frameState->steppedFrameCounter++;
}

bool IsIdleCapable() {
    bool windowBusy = g_foregroundFlag.load() != 0 && g_backgroundFlag.load() != 0;
    uint64_t stateKey = 0;
    bool noThrottleState = EngineMain::CurrentStateKey(&stateKey) && stateKey == kNoThrottleStateKey;
    bool appIdle = !Ask(g_idleQuestions.first) && (Ask(g_idleQuestions.second) || Ask(g_idleQuestions.third));
    return !windowBusy && !noThrottleState && appIdle;
}

void StepIdleThrottle() {
    uint64_t now = GetTicks();
    if (!IsIdleCapable()) {
        g_loop.idleSinceTicks = now;
        g_loop.idleFlag.store(0);
        return;
    }
    if (TicksToSeconds(now - g_loop.idleSinceTicks) > kIdleThresholdSeconds) g_loop.idleFlag.store(1);
}

void Step(const char* name) { LogToChannel(1, "shutdown: %s", name); }

}  // namespace

MainLoopState& GetMainLoopState() { return g_loop; }

void ResetMainLoopState() {
    g_loop.startTicks = 0;
    g_loop.running.store(0);
    g_loop.countdownSwitch.store(0);
    g_loop.countdownCounter = -1;
    g_loop.countdownReached = 0;
    g_loop.fenceWaitSetting.store(0);
    g_loop.idleSinceTicks = 0;
    g_loop.idleFlag.store(0);
    g_shuttingDown.store(false);
}

void SetIdleQuestions(const IdleQuestions& questions) { g_idleQuestions = questions; }

PhaseResult* AppRun(PhaseResult* out) {
    *out = PhaseResult{};
    if (IsQuitRequested()) return out;
    g_loop.startTicks = GetTicks();
    // Idleness is counted from the start of the loop, not from the start of the clock.
    g_loop.idleSinceTicks = g_loop.startTicks;
    const int32_t heap0 = 0;
    HeapScope::Push(&heap0);
    g_loop.running.store(1);

    JobDescriptor descriptor = {};
    PrepareJob(&descriptor, &MainLoop, 0);
    descriptor.flags = (descriptor.flags & kJobFlagTopBits) | kMainLoopJobFlag;
    JobCounter* counter = nullptr;
    KickJob(&descriptor, 1, &counter, kMainLoopQueue, 1, 1);
    do {
        SleepMs(kPollSleepMs);
    } while (GetCounterValue(counter) != 0);
    WaitAndReleaseCounter(&counter);
    HeapScope::Pop();
    return out;
}

void MainLoop(uint64_t) {
    EngineMain::LoopBegin();
    if (IsQuitRequested()) return;
    while (true) {
        StepCountdown();
        EngineMain::LoopIteration();
        WaitForPreviousFence();
        FrameRecord* record = GetFrameRecord(GetFrameNumber());
        RunJobAndWait(&FrameJob, reinterpret_cast<uint64_t>(record), kFrameJobFlags);
        CountFrame();
        StepIdleThrottle();
        if (g_loop.idleFlag.load() != 0) SleepMs(kIdleSleepMs);
        if (IsQuitRequested()) return;
    }
}

PhaseResult* AppStop(PhaseResult* out) {
    *out = PhaseResult{};
    EngineMain::Stop();
    if (WindowInput* input = GetWindowInput(); input != nullptr) input->Release();
    OsSetProcessPriorityBoost(true);
    return out;
}

bool IsShuttingDown() { return g_shuttingDown.load(); }

PhaseResult* AppShutdown(PhaseResult* out) {
    *out = PhaseResult{};
    Step("flag");
    g_shuttingDown.store(true);
    Step("target point providers");
    TargetPointProviders::Shutdown();
    Step("animation service");
    ServiceLocator::Register(kAnimationServiceId, nullptr, 0);
    Step("store platform");
    StorePlatform::Shutdown(ServiceLocator::GetAs<StorePlatform>(kStoreServiceId));
    return out;
}
