#include "app/measure/run_commands.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/app_services.h"
#include "app/measure/command_registry.h"
#include "app/measure/measurement_run.h"
#include "app/measure/run_files.h"
#include "app/measure/run_mode.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/core/run_log.h"
#include "engine/data/location_manager.h"
#include "engine/menu/menu.h"
#include "engine/render/statistics_sources.h"

namespace {

// Each format passes over its command's word; each text field is read with a width.
constexpr const char* kLoopFormat = "loop %d";
constexpr const char* kIterateFormat = "iterate %d %d";
constexpr const char* kTimedFormat = "timed %u";
constexpr const char* kVisitFormat = "visit %127s";
constexpr const char* kGoTo2Format = "goto %127s %127s";
constexpr const char* kGoTo3Format = "goto3 %127s %127s %127s";
constexpr const char* kWorkerFormat = "worker %255s";
constexpr const char* kReadTextFormat = "text %127s";
constexpr const char* kFourthNameFormat = "name4 %127s";
constexpr const char* kMenuPath2Format = "locations/%s/%s";
constexpr const char* kMenuPath3Format = "locations/%s/%s/%s";
constexpr const char* kWorkerThreadName = "measure run worker";
constexpr uint8_t kVisitStatisticsGroup = 3;

MeasurementRun* Run() {
    return GetMeasurementRun();
}

// A block of one kind met again at another position: the script is in error and ends here.
const char* NestedBlock(const char* kind) {
    LogRunMessage(kRunLogError, "measure: a %s block inside a %s block; the script ends", kind, kind);
    return nullptr;
}

void EndIteration(MeasurementRun* run) {
    run->iterateStart = nullptr;
    run->iterateDone = 0;
    run->iterateIndex = 0;
    run->iterateStepBack = 0;
    run->iterateWindow = 0;
}

void RunWorkerBody(void* argument) {
    // The worker only marks its life; its owner releases the finished thread's handle, as a
    // thread cannot join itself.
    static_cast<void>(argument);
}

}  // namespace

WorkerCommandRegistrar::WorkerCommandRegistrar(const char* name) {
    RegisterCommand(this, name, &StartWorkerCommand);
    Check(reinterpret_cast<uintptr_t>(&handle) % alignof(ThreadHandle) == 0, "aligned handle");
    handle = {nullptr, 0};
    text[0] = '\0';
}

const char* NewRunNameCommand(const char* text) {
    FormatRunName(Run()->runName, static_cast<uint32_t>(std::time(nullptr)));
    return NextCommand(text);
}

const char* SkipCommand(const char* text) {
    return NextCommand(text);
}

const char* EndScriptCommand(const char*) {
    return nullptr;
}

const char* LoopBeginCommand(const char* text) {
    MeasurementRun* run = Run();
    if (run->loopStart == text && run->loopCount != 0) return NextCommand(text);
    if (run->loopStart != nullptr) return NestedBlock("loop");
    int32_t count = 0;  // a count that does not scan runs the body once
    ScanCommandLine(text, kLoopFormat, &count);
    run->loopCount = count;
    run->loopStart = text;
    LogRunMessage(kRunLogInfo, "measure: loop %d", count);
    return NextCommand(text);
}

const char* LoopEndCommand(const char* text) {
    MeasurementRun* run = Run();
    run->loopCount -= 1;
    if (run->loopCount > 0 && run->loopStart != nullptr) return run->loopStart;
    run->loopStart = nullptr;
    run->loopCount = 0;
    return NextCommand(text);
}

const char* IterateBeginCommand(const char* text) {
    MeasurementRun* run = Run();
    if (run->iterateStart == text) return NextCommand(text);
    if (run->iterateStart != nullptr) return NestedBlock("iteration");
    int32_t window = 0;
    int32_t stepBack = 0;
    ScanCommandLine(text, kIterateFormat, &window, &stepBack);
    if (stepBack >= window) stepBack = window - 1;
    run->iterateWindow = window;
    run->iterateStepBack = stepBack;
    run->iterateStart = text;
    run->iterateIndex = 0;
    run->iterateDone = 0;
    LogRunMessage(kRunLogInfo, "measure: iterate stepping back %d in windows of %d", stepBack, window);
    return NextCommand(text);
}

const char* IterateEndCommand(const char* text) {
    const char* start = Run()->iterateStart;
    return start != nullptr ? start : NextCommand(text);
}

const char* TimedBeginCommand(const char* text) {
    MeasurementRun* run = Run();
    if (run->timedStart == text) return NextCommand(text);
    if (run->timedStart != nullptr) return NestedBlock("timed");
    uint32_t length = 0;
    ScanCommandLine(text, kTimedFormat, &length);
    run->timedBegin = run->runClock;
    // The product is taken in single precision; a length the clock cannot hold waits for ever.
    const float units = static_cast<float>(length) * kTimedLengthUnit * 4294967296.0f;
    run->timedLength = units < 4.0e18f ? static_cast<GameTime>(units) : kFarFuture;
    run->timedStart = text;
    LogRunMessage(kRunLogInfo, "measure: timed block of %u", length);
    return NextCommand(text);
}

const char* TimedEndCommand(const char* text) {
    MeasurementRun* run = Run();
    if (run->timedStart != nullptr && run->runClock - run->timedBegin < run->timedLength)
        return run->timedStart;
    run->timedStart = nullptr;
    run->timedBegin = 0;
    run->timedLength = 0;
    return NextCommand(text);
}

const char* VisitListEntryCommand(const char* text) {
    MeasurementRun* run = Run();
    const char* next = NextCommand(text);
    run->nameA[0] = '\0';
    ScanCommandLine(text, kVisitFormat, run->nameA);
    LocationList list = {};
    if (!GetLocationManager()->GetDefaultListSet()->FindVisitList(HashName64(run->nameA), &list)) {
        LogRunMessage(kRunLogError, "measure: no location list %s", run->nameA);
        return next;
    }
    // The list must not be read outside its entries, whatever the script's numbers.
    if (list.count == 0 || run->iterateStepBack < 0 || run->iterateIndex >= list.count) {
        LogRunMessage(kRunLogError,
                      "measure: list %s cannot be visited at %u of %u (step-back %d); iteration ends",
                      run->nameA, run->iterateIndex, list.count, run->iterateStepBack);
        EndIteration(run);
        return next;
    }
    const char* entry = list.entries[run->iterateIndex];
    LogRunMessage(kRunLogInfo, "measure: entry %u %s of %s", run->iterateIndex, entry, run->nameA);
    char line[MeasurementRun::kNameCapacity];
    FormatBounded(line, sizeof(line), kGoTo2LineFormat, run->nameA, entry);
    GoToLocation(line, false);
    run->iterateIndex += 1;
    run->iterateDone += 1;
    if (run->iterateIndex == list.count) {
        EndIteration(run);
    } else if (run->iterateDone == run->iterateWindow) {
        run->iterateIndex -= static_cast<uint32_t>(run->iterateStepBack);
        run->iterateDone = 0;
    }
    return next;
}

const char* GoToLocation(const char* text, bool threeNames) {
    MeasurementRun* run = Run();
    const char* next = NextCommand(text);
    run->nameA[0] = run->nameB[0] = run->nameC[0] = '\0';
    if (threeNames) {
        ScanCommandLine(text, kGoTo3Format, run->nameA, run->nameB, run->nameC);
    } else {
        ScanCommandLine(text, kGoTo2Format, run->nameA, run->nameB);
    }
    if (run->resumeSkip) {
        const LocationNode* location =
            GetLocationManager()->FindLocation(HashName64(run->nameA), HashName64(run->nameB));
        if (location == nullptr) {
            LogRunMessage(kRunLogError, "measure: no location %s %s", run->nameA, run->nameB);
            return next;
        }
        if (!LocationManager::StateTest(location)) {
            LogRunMessage(kRunLogInfo, "measure: passing over %s %s", run->nameA, run->nameB);
            return next;
        }
        run->resumeSkip = 0;
    }
    if (threeNames) {
        LogRunMessage(kRunLogInfo, "measure: visiting %s %s %s", run->nameA, run->nameB, run->nameC);
    } else {
        LogRunMessage(kRunLogInfo, "measure: visiting %s %s", run->nameA, run->nameB);
    }
    if (run->recordProgress)
        WriteProgressFile(run, run->nameA, run->nameB, threeNames ? run->nameC : nullptr);
    char path[MeasurementRun::kNameCapacity];
    // A path too long for its field is cut; it then names no item.
    if (threeNames) {
        FormatBounded(path, sizeof(path), kMenuPath3Format, run->nameA, run->nameB, run->nameC);
    } else {
        FormatBounded(path, sizeof(path), kMenuPath2Format, run->nameA, run->nameB);
    }
    path[sizeof(path) - 1] = '\0';
    MenuGroup* root = DebugMenu::Root();
    Check(root != nullptr, "root != nullptr", "the developer menu must exist for a location visit");
    if (MenuItem* item = DebugMenu::FindByPath(root, path)) {
        DebugMenu::Activate(item);
    } else {
        LogRunMessage(kRunLogError, "measure: no menu item for %s %s", run->nameA, run->nameB);
    }
    StatisticsEngineStep(kVisitStatisticsGroup);
    run->delay = kVisitDelay;
    return next;
}

const char* GoToLocation2Command(const char* text) {
    return GoToLocation(text, false);
}

const char* GoToLocation3Command(const char* text) {
    return GoToLocation(text, true);
}

const char* StartWorkerCommand(const char* text) {
    WorkerCommandRegistrar* worker = GetWorkerRegistrar();
    char argument[sizeof(worker->text)] = {};
    if (ScanCommandLine(text, kWorkerFormat, argument) != 1) return nullptr;
    if (Thread::IsRunning(&worker->handle)) {
        LogRunMessage(kRunLogError, "measure: the run worker still runs; no second one starts");
        return nullptr;
    }
    Thread::Release(&worker->handle);
    std::memcpy(worker->text, argument, sizeof(worker->text));
    const ThreadParams params = {WorkerCommandRegistrar::kStackSize, 1, -1, 0, kWorkerThreadName};
    if (!CreateThread(&worker->handle, params, &RunWorkerBody, worker->text))
        LogRunMessage(kRunLogError, "measure: the run worker cannot start");
    return nullptr;
}

void JoinRunWorker() {
    Thread::Release(&GetWorkerRegistrar()->handle);
}

const char* LocationResetCommand(const char* text) {
    GetLocationManager()->Request(2, 1, 0);
    Run()->delay = kLocationResetDelay;
    return NextCommand(text);
}

const char* ReadTextCommand(const char* text) {
    char dropped[MeasurementRun::kNameCapacity] = {};
    ScanCommandLine(text, kReadTextFormat, dropped);
    return NextCommand(text);
}

const char* SetFourthNameCommand(const char* text) {
    ScanCommandLine(text, kFourthNameFormat, Run()->nameD);
    return NextCommand(text);
}
