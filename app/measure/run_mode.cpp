#include "app/measure/run_mode.h"

#include <cstdio>
#include <ctime>

#include "app/frame/float_ring.h"
#include "app/frame/frame_job.h"
#include "app/frame/frame_statistics.h"
#include "app/measure/command_registry.h"
#include "app/measure/measurement_run.h"
#include "app/measure/route_script.h"
#include "app/measure/run_commands.h"
#include "app/measure/run_files.h"
#include "app/measure/run_reports.h"
#include "app/memory/memory_settings.h"
#include "engine/core/run_log.h"
#include "engine/core/run_summary.h"
#include "engine/data/location_manager.h"
#include "engine/platform/run_object.h"
#include "engine/sync/sync.h"
#include "engine/world/location_ref.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"
#include "platform/loading/progress_screen.h"

namespace {

RunModeCounts g_counts = {};
RunModeHook g_hook = nullptr;

constexpr uint32_t kPlayerNeededFlags = 0x2 | 0x4 | 0x8;
constexpr const char* kRunNameFormat = "run-%u";

void Refresh(AppState* state) {
    state->RefreshMeasurementState();
}

void EnterRun(MeasurementRun* run, AppState* state) {
    state->measurementInProgress = 1;
    Refresh(state);
    run->delay = 0;
    run->sinceCommand = 0;
    FormatRunName(run->runName, static_cast<uint32_t>(std::time(nullptr)));
    ReadProgressFile(run);
    ReadStatusFile(run);
    LogRunMessage(kRunLogInfo, "measure: run %s starts", run->runName);
    state->measurementActive = 1;
    NotifyRunStateChanged();
    ApplyRunStartOverrides(state);
    if (state->measurementResumeRequest) run->resumeSkip = 1;
    ++g_counts.runsStarted;
}

void EndRun(MeasurementRun* run, AppState* state) {
    JoinRunWorker();
    state->measurementActive = 0;
    NotifyRunStateChanged();
    if (run->recordProgress) {
        ResetRunFile(run, "");
        run->recordProgress = 0;
    }
    if (run->secondFileFlag) {
        ResetRunFile(run, kSecondRunFileSuffix);
        run->secondFileFlag = 0;
    }
    LogRunMessage(kRunLogInfo, "measure: run %s ends", run->runName);
    LogRunMessage(kRunLogInfo, "measure: %lld s on the run clock",
                  static_cast<long long>(run->runClock >> 32));
    state->measurementInProgress = 0;
    Refresh(state);
    ++g_counts.runsEnded;
}

// The run's first script comes from its file; without one there is nothing to run.
bool StartRunScript(MeasurementRun* run) {
    uint32_t size = 0;
    char* text = ReadRunScript(run, &size);
    return text != nullptr && run->PushScript(text, size);
}

bool ScriptEnded(const ScriptFrame& frame) {
    return frame.cursor == nullptr || frame.cursor[0] == '\0' || frame.cursor >= frame.text + frame.size;
}

// The current entry of the location manager by its two texts, for the timeout lines.
void LogTimeout(const char* reason) {
    const LocationNode* entry = GetLocationManager()->Current();
    if (entry == nullptr) {
        LogRunMessage(kRunLogError, "measure: waited too long for the game to be ready; going on");
        return;
    }
    LogRunMessage(kRunLogError, "measure: waited too long: %s",
                  reason != nullptr && reason[0] != '\0' ? reason : "not ready");
    LogRunMessage(kRunLogError, "measure: at %s %s", entry->parent->name.c_str(), entry->name.c_str());
}

bool Inside(const char* position, const ScriptFrame& frame) {
    return position != nullptr && position >= frame.text && position <= frame.text + frame.size;
}

// A block left open in a script that ends must not be recognised in a later one; every
// begin sets the rest of its record afresh.
void ForgetBlocksIn(MeasurementRun* run, const ScriptFrame& frame) {
    if (Inside(run->loopStart, frame)) run->loopStart = nullptr;
    if (Inside(run->timedStart, frame)) run->timedStart = nullptr;
    if (Inside(run->iterateStart, frame)) run->iterateStart = nullptr;
}

// The top script ends: its buffer goes back to the run; the run ends with its last script.
void EndTopScript(MeasurementRun* run, AppState* state) {
    ScriptFrame& top = run->scripts[run->depth - 1];
    ForgetBlocksIn(run, top);
    run->Release(top.text);
    top = {};
    --run->depth;
    run->routeBuffer = nullptr;
    if (run->depth == 0) EndRun(run, state);
}

void RunCommands(MeasurementRun* run, AppState* state) {
    while (run->depth > 0) {
        const uint32_t index = run->depth - 1;
        if (ScriptEnded(run->scripts[index])) {
            EndTopScript(run, state);
            return;
        }
        const char* next = DispatchCommand(run->scripts[index].cursor);
        run->sinceCommand = 0;
        ++g_counts.commands;
        run->scripts[index].cursor = next;
        if (!run->resumeSkip) return;
    }
}

std::string DescribeRuns() {
    const RunModeCounts counts = GetRunModeCounts();
    const RunReportCounts reports = GetRunReportCounts();
    const RouteCounts routes = GetRouteCounts();
    char line[320];
    std::snprintf(
        line, sizeof(line),
        "%lld steps, %lld runs started, %lld ended, %lld commands, %lld waits timed out; %lld visits; "
        "%lld reports built, %lld files and %lld uploads delivered, %lld not delivered, %lld summary "
        "appends; %lld routes generated (%lld lines), %lld refused",
        static_cast<long long>(counts.steps), static_cast<long long>(counts.runsStarted),
        static_cast<long long>(counts.runsEnded), static_cast<long long>(counts.commands),
        static_cast<long long>(counts.timeouts), static_cast<long long>(GetLocationManager()->Visits()),
        static_cast<long long>(reports.built), static_cast<long long>(reports.filesWritten),
        static_cast<long long>(reports.uploads), static_cast<long long>(reports.failed),
        static_cast<long long>(reports.summaryAppends), static_cast<long long>(routes.generated),
        static_cast<long long>(routes.lines), static_cast<long long>(routes.refused));
    return line;
}
const RunSummary::Registration kMeasureSummary{"measure", &DescribeRuns};

// A location that needs the player is visited once its character stands on walkable ground the
// engine has loaded, so what is measured there is the place, not a half-loaded level.
bool IsPlayerCharacterInPlace() {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return false;
    LocationRef location;
    return LocationRef::FindBaseNode(player->GetNavLocation(&location)) != nullptr;
}

}  // namespace

void FormatRunName(char* out, uint32_t seconds) {
    std::snprintf(out, MeasurementRun::kNameCapacity, kRunNameFormat, seconds);
    out[MeasurementRun::kNameCapacity - 1] = '\0';
}

void ApplyRunStartOverrides(AppState* state) {
    RunEngineOptions* engine = GetRunEngineOptions();
    engine->optionObjectByte = 1;
    state->runOptionPair[0] = 0;
    state->runOptionPair[1] = 0;
    for (uint8_t& option : state->runOptionFive) option = 1;
    engine->dataServiceByte = 1;
    engine->globalBytes[0] = 1;
    engine->globalBytes[1] = 1;
    state->runOptionSingles[0] = 0;
    state->runOptionSingles[1] = 1;
    state->runOptionSingles[2] = 0;
    state->runOptionWord = 1;
    state->runOptionFive[1] = 0;
    MemorySettings* memory = GetMemorySettings();
    memory->settings[3] = 1;
    memory->settings[5] = 1;
    memory->settings[16] = 1;
}

void EmptyRunStatisticsRings() {
    FloatRing* rings[4] = {GetFrameSeriesA(), GetFrameSeriesB(), GetFrameSeriesC(), GetCostSeriesA()};
    Mutex* lock = GetStatisticsLock();
    Mutex::Lock(lock, lock);
    for (FloatRing* ring : rings) {
        ring->start = 0;
        ring->writeIndex = 0;
        ring->count = 0;
    }
    Mutex::Unlock(lock);
}

const char* RunNotReadyReason() {
    const RunReadiness* ready = GetRunReadiness();
    if (ready->renderStateNotReady) return "the render state is not ready";
    if (ready->optionObjectNotReady) return "the options are not ready";
    if (ready->engineBusy) return "the engine is busy";
    if (ready->dataPending != 0) return "data is still loading";
    if (ready->startupDataBusy) return "the start-up data is busy";
    if (IsProgressScreenAlive()) return "the progress screen is up";
    const LocationNode* entry = GetLocationManager()->Current();
    if (entry != nullptr && (entry->flags & kPlayerNeededFlags) != 0 && !IsPlayerCharacterInPlace())
        return "the player's character is not in place";
    if (ready->blocking) return "";
    return nullptr;
}

void UpdateMeasurementMode() {
    ++g_counts.steps;
    if (g_hook != nullptr) g_hook();
    AppState* state = AppState::Get();
    MeasurementRun* run = GetMeasurementRun();
    if (state == nullptr) return;
    const bool requested = state->measurementStartRequest || state->measurementResumeRequest;
    bool entered = false;
    if (run != nullptr && !state->measurementActive && requested) {
        EnterRun(run, state);
        entered = true;
    }
    state->measurementStartRequest = 0;
    state->measurementResumeRequest = 0;
    if (run == nullptr || !state->measurementActive) return;
    if (entered && !StartRunScript(run)) {
        EndRun(run, state);
        return;
    }
    const FrameState* clock = GetFrameState();
    const GameTime step = clock != nullptr ? clock->timeStep : 0;
    const int64_t frame = clock != nullptr ? static_cast<int64_t>(clock->frameCounter) : 0;
    run->sinceCommand += step;
    run->runClock += step;

    const char* reason = RunNotReadyReason();
    if (reason != nullptr) {
        if (run->sinceCommand <= kRunReadyTimeout) {
            run->settleUntil = frame + kRunSettleFrames;
            return;
        }
        LogTimeout(reason);
        ++g_counts.timeouts;
        run->delay = 0;
    }
    if (frame < run->settleUntil) {
        run->delay = kRunSettleDelay;
        EmptyRunStatisticsRings();
        return;
    }
    if (run->delay > 0) {
        run->delay -= step;
        return;
    }
    RunCommands(run, state);
}

RunModeCounts GetRunModeCounts() {
    return g_counts;
}

void ResetRunModeCounts() {
    g_counts = {};
}

void SetRunModeHookForTests(RunModeHook hook) {
    g_hook = hook;
}
