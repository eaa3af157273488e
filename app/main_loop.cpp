#include "app/main_loop.h"

#include "app/frame/frame_job.h"
#include "app/frame/frame_record.h"
#include "app/frame/phase_counters.h"
#include "app/game_main.h"
#include "app/memory/heap_startup.h"
#include "app/platform/platform_texts.h"
#include "app/platform/window_input.h"
#include "app/render/frame_handover.h"
#include "engine/core/log.h"
#include "engine/core/named_callback.h"
#include "engine/core/quit.h"
#include "engine/core/run_summary.h"
#include "engine/core/scoped_service.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/core/time.h"
#include "engine/data/data_loader.h"
#include "engine/data/file_storage.h"
#include "engine/data/settings.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/platform/os.h"
#include "engine/platform/store.h"
#include "engine/render/effect_service.h"
#include "engine/render/frame.h"
#include "engine/script/rpc_endpoint.h"
#include "engine/spatial/physics_service.h"
#include "engine/spatial/simulation.h"
#include "engine/spatial/stage_world_service.h"
#include "engine/startup/engine_main.h"
#include "engine/startup/reload.h"
#include "engine/world/messages.h"
#include "entities/appstate/app_state.h"
#include "events/event_service.h"
#include "gameplay/target_point_providers.h"
#include "options/frame_state.h"
#include "platform/platform_services.h"

namespace {

MainLoopState g_loop;
std::atomic<bool> g_shuttingDown{false};

constexpr uint32_t kMainLoopJobFlag = 0x40;
constexpr uint8_t kMainLoopQueue = 3;
constexpr int32_t kCountdownStart = 5;
constexpr uint32_t kIdleSleepMs = 100;
constexpr uint32_t kPollSleepMs = 10;
constexpr int32_t kAnimationServiceId = 17;
constexpr int32_t kService2Id = 2;
constexpr int32_t kService11Id = 11;
constexpr int32_t kService15Id = 15;
constexpr int32_t kService21Id = 21;
constexpr int32_t kEventServiceId = 14;
// The heap and alignment the application create phase made the start-up services with.
const HeapTag kStartUpTag = {5, 0};

// Service 0's three idle queries; without an application state the loop never idles.
bool ApplicationIdle() {
    const AppState* app = AppState::Get();
    return app != nullptr && !app->IdleQueryFirst() && (app->IdleQuerySecond() || app->IdleQueryThird());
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
    return !windowBusy && !noThrottleState && ApplicationIdle();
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

template <typename T>
T* Service(int32_t id) {
    return ServiceLocator::GetAs<T>(id);
}

void ShutDownService2() {
    auto* service = Service<EngineStartableService>(kService2Id);
    if (service == nullptr) return;
    Step("service 2");
    EngineStartableService::Start(service, false);
}

// Service 19 carries two roles: the first shutdown ends the name lookups, the second empties
// the stage world the frame's stages ran over.
void ShutDownNameLookups() {
    auto* service = Service<StageWorldService>(kStageWorldServiceId);
    if (service == nullptr) return;
    Step("service 19 names");
    service->record = NameToEntityRecord{};
    service->initialised = false;
}

void ShutDownStageWorld() {
    auto* service = Service<StageWorldService>(kStageWorldServiceId);
    if (service == nullptr) return;
    Step("service 19 stage world");
    SimulationWorld& world = service->world;
    for (StageNode*& list : world.stageLists) list = nullptr;
    for (int32_t& count : world.followUpCounts) count = 0;
    world.stageEntityCount = 0;
    world.stageCursor = -1;
}

// A scoped service no longer calls back once it is shut down.
void ShutDownScopedService(int32_t id, const char* name) {
    auto* service = Service<EngineScopedService>(id);
    if (service == nullptr) return;
    Step(name);
    service->callback = nullptr;
}

void ShutDownFileStorage() {
    FileStorage* storage = FileStorage::Get();
    if (storage == nullptr) return;
    Step("file storage");
    FileStorage::DestroyService(storage);
}

void ShutDownAnimationService() {
    auto* service = Service<PhysicsService>(kAnimationServiceId);
    if (service == nullptr) return;
    Step("service 17");
    service->dispatch = nullptr;
    service->query = nullptr;
    ServiceLocator::Register(kAnimationServiceId, nullptr, 0);
}

void ShutDownService13() {
    auto* service = Service<Service13>(kService13Id);
    if (service == nullptr) return;
    Step("service 13");
    service->capacity = 0;
}

void ShutDownEffectService() {
    auto* service = Service<EffectService>(kService11Id);
    if (service == nullptr) return;
    Step("service 11");
    service->started = false;
}

void ReleaseFrameState() {
    auto* state = Service<FrameState>(kFrameStateServiceId);
    if (state == nullptr) return;
    Step("service 1");
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    FrameState::Destroy(state, &kStartUpTag);
}

void ShutDownStartupData() {
    if (ServiceLocator::Get(kStartupDataServiceId) == nullptr) return;
    Step("service 24");
    ServiceLocator::Register(kStartupDataServiceId, nullptr, 0);
}

void ShutDownStore() {
    auto* store = Service<StorePlatform>(kStoreServiceId);
    if (store == nullptr) return;
    // Its block went with heap 5: the platform is only shut down and removed.
    Step("service 31");
    StorePlatform::Shutdown(store);
    ServiceLocator::Register(kStoreServiceId, nullptr, 0);
}

// What the game build made, the event service, the application state and the platform's
// cached texts live in the heaps (or point into them), so they go before the heaps are torn down.
void ReleaseGameObjects() {
    Step("game build");
    ReleaseGameBuild();
    // The engine's program-end callbacks (the event service's shutdown among them).
    NamedCallback::Raise(kProgramEndCallbackKey);
    ServiceLocator::Register(kEventServiceId, nullptr, 0);
    if (AppState* state = AppState::Get()) {
        Step("application state");
        AppState::Destroy(state, &kStartUpTag);
    }
    ReleaseProtectedTextCache();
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

PhaseResult* AppRun(PhaseResult* out) {
    *out = PhaseResult{};
    RunSummary::Begin(EngineSettings::Current().frameLimit, RunSummary::Now());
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
        RunJobAndWait(&FrameJob, reinterpret_cast<uint64_t>(record), kFrameJobRunFlags);
        // Messages queued during the frame reach their recipients once no frame job runs.
        GetGlobalMessageQueue()->Pump();
        GetDebugEventQueue()->Pump();
        CountFrame();
        RunSummary::NoteFrame(RunSummary::Now());
        StepIdleThrottle();
        if (g_loop.idleFlag.load() != 0) SleepMs(kIdleSleepMs);
        if (IsQuitRequested()) return;
    }
}

PhaseResult* AppStop(PhaseResult* out) {
    *out = PhaseResult{};
    // No developer request runs once the frames have stopped.
    RpcEndpoint::Close();
    // The render side reads the frame records and frame memory the shutdown tears down.
    FinishRenderSide();
    EngineMain::Stop();
    if (WindowInput* input = GetWindowInput(); input != nullptr) input->Release();
    OsSetProcessPriorityBoost(true);
    return out;
}

bool IsShuttingDown() {
    return g_shuttingDown.load();
}

// The engine objects that have no stand-in here (the page pool, the preparation steps) have
// no step of their own; the 24-record table goes with the rest of the game build.
PhaseResult* AppShutdown(PhaseResult* out) {
    *out = PhaseResult{};
    ShutDownService2();
    Step("shutting-down flag");
    g_shuttingDown.store(true);
    ShutDownNameLookups();
    Step("engine singletons");
    for (int32_t i = 0; i < EngineReload::kSingletonCount; ++i) EngineReload::StopSingleton(i);
    Step("achievements");
    AchievementTracker::Shutdown(GetAchievementTracker());
    ShutDownScopedService(kService21Id, "service 21");
    Step("target point providers");
    TargetPointProviders::Shutdown();
    ShutDownScopedService(kService15Id, "service 15");
    ShutDownFileStorage();
    ShutDownAnimationService();
    ShutDownStageWorld();
    if (RenderSubmission* submission = GetRenderSubmission()) {
        Step("render submission");
        ReleaseRenderSubmission(submission);
    }
    ShutDownService13();
    ShutDownEffectService();
    ReleaseFrameState();
    Step("frame driver");
    StopFrameDriverObject();
    ShutDownStartupData();
    ReleaseGameObjects();
    Step("heaps");
    TearDownHeaps();
    ShutDownStore();
    return out;
}
