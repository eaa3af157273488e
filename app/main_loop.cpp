#include "app/main_loop.h"

#include "app/frame/frame_job.h"
#include "app/game_main.h"
#include "app/memory/heap_startup.h"
#include "app/platform/window_input.h"
#include "engine/data_loader.h"
#include "engine/engine_main.h"
#include "engine/engine_services.h"
#include "engine/file_storage.h"
#include "engine/frame.h"
#include "engine/jobs.h"
#include "engine/log.h"
#include "engine/memory.h"
#include "engine/os.h"
#include "engine/quit.h"
#include "engine/services.h"
#include "engine/store.h"
#include "engine/time.h"
#include "entities/appstate/app_state.h"
#include "gameplay/target_point_providers.h"
#include "options/frame_state.h"
#include "platform/platform_services.h"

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
constexpr int32_t kService2Id = 2;
constexpr int32_t kService11Id = 11;
constexpr int32_t kEventServiceId = 14;
// The heap and alignment the application create phase made the start-up services with.
const HeapTag kStartUpTag = {5, 0};

bool Ask(bool (*question)()) {
    return question != nullptr && question();
}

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

void Step(const char* name) {
    LogToChannel(1, "shutdown: %s", name);
}

void StopService2() {
    auto* service = ServiceLocator::GetAs<EngineStartableService>(kService2Id);
    if (service == nullptr) return;
    Step("service 2");
    EngineStartableService::Start(service, false);
}

void StopService11() {
    auto* service = ServiceLocator::GetAs<EngineService11>(kService11Id);
    if (service == nullptr) return;
    Step("service 11");
    service->started = false;
}

void ReleaseFrameState() {
    auto* state = ServiceLocator::GetAs<FrameState>(kFrameStateServiceId);
    if (state == nullptr) return;
    Step("clock service");
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    FrameState::Destroy(state, &kStartUpTag);
}

}  // namespace

MainLoopState& GetMainLoopState() {
    return g_loop;
}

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

void SetIdleQuestions(const IdleQuestions& questions) {
    g_idleQuestions = questions;
}

PhaseResult* AppRun(PhaseResult* out) {
    *out = PhaseResult{};
    if (IsQuitRequested()) return out;
    g_loop.startTicks = GetTicks();
    // The first frame measures its time from here.
    GetFrameLoopGlobals().frameEndTicks = g_loop.startTicks;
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

bool IsShuttingDown() {
    return g_shuttingDown.load();
}

PhaseResult* AppShutdown(PhaseResult* out) {
    *out = PhaseResult{};
    StopService2();
    Step("shutting-down flag");
    g_shuttingDown.store(true);
    Step("achievements");
    AchievementTracker::Shutdown(GetAchievementTracker());
    Step("target point providers");
    TargetPointProviders::Shutdown();
    Step("file storage");
    FileStorage::DestroyService(FileStorage::Get());
    Step("animation service");
    ServiceLocator::Register(kAnimationServiceId, nullptr, 0);
    StopService11();
    ReleaseFrameState();
    Step("start-up data service");
    ServiceLocator::Register(kStartupDataServiceId, nullptr, 0);
    // The game's services and the world go before the heaps they were made from.
    Step("game build");
    ReleaseGameBuild();
    ServiceLocator::Register(kEventServiceId, nullptr, 0);
    Step("application state");
    AppState::Destroy(AppState::Get(), &kStartUpTag);
    Step("heaps");
    TearDownHeaps();
    // Its block went with heap 5: the platform is only shut down and removed.
    Step("store platform");
    StorePlatform::Shutdown(ServiceLocator::GetAs<StorePlatform>(kStoreServiceId));
    ServiceLocator::Register(kStoreServiceId, nullptr, 0);
    return out;
}
