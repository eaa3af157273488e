#include "app/program_main.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "app/app_create.h"
#include "app/app_main.h"
#include "app/init_jobs.h"
#include "app/loading_screen.h"
#include "app/main_loop.h"
#include "app/os_version_check.h"
#include "app/platform_start.h"
#include "app/startup_config.h"
#include "app/switch_help.h"
#include "app/window_thread.h"
#include "engine/core/command_line.h"
#include "engine/core/log.h"
#include "engine/core/quit.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/data/file_storage.h"
#include "engine/data/settings.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/engine_memory.h"
#include "engine/memory/engine_memory_block.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/memory_shortage.h"
#include "engine/platform/os.h"
#include "engine/platform/store.h"
#include "engine/startup/engine_main.h"
#include "entities/appstate/app_state.h"

namespace {

ProgramStartState g_start;

constexpr const char* kBannerFormat = "%s %s (%s)";
constexpr const char* kBannerProduct = "game";
constexpr const char* kBannerKind = "headless";
#ifdef NDEBUG
constexpr const char* kBannerBuild = "release";
#else
constexpr const char* kBannerBuild = "debug";
#endif

constexpr uint32_t kThreadStackSize = 65536;
constexpr int32_t kFrameLoopObjectSize = 4304;

struct MessageText {
    uint64_t key;
    const char* text;
};

constexpr MessageText kMessageTexts[] = {
    {kGraphicsResourceTitleKey, "Graphics"},
    {kGraphicsResourceTextKey, "The graphics resources could not be created."},
    {kSystemLibraryTitleKey, "Missing component"},
    {kSystemLibraryTextKey, "A system library the program needs could not be loaded."},
    {kStrictStartTitleKey, "Start-up"},
    {kStrictStartTextKey, "The engine could not start."},
    {kEngineStartTitleKey, "Start-up"},
    {kEngineStartTextKey, "The engine failed to initialise."},
    {kConfigurationChangedTitleKey, "Settings"},
    {kConfigurationChangedTextKey, "The configuration changed: the engine settings were reset."},
    {kOsVersionTitleKey, "Operating system"},
    {kOsVersionTextKey, "This program needs Windows 10 build 18362 or later."},
    {kOsVersionMismatchTextKey,
     "This program needs Windows 10 build 18362 or later; the system reports two versions."},
};

void RegisterMessageTexts() {
    for (const MessageText& text : kMessageTexts) OsSetLocalisedText(text.key, text.text);
}

void ShowMessage(int32_t kind, uint64_t titleKey, uint64_t textKey) {
    MessageRequest request;
    request.kind = kind;
    request.titleKey = titleKey;
    request.textKey = textKey;
    ShowMessageBox(request);
}

int32_t FailWithLine(const char* line) {
    ConsolePrintf("%s", line);
    return 1;
}

}  // namespace

bool SelectStartupLanguage(const char* regionCode) {
    AppState* state = AppState::Get();
    const AppCreateChoices& choices = GetAppCreateChoices();
    if (choices.packagedData == 0) {
        state->SelectLanguage(kDefaultLanguage, true);
    } else if (choices.languageText[0] != '\0') {
        state->SelectLanguage(choices.languageText, false);
    } else if (std::memcmp(regionCode, kFirstRegionCode, 4) == 0) {
        state->SelectLanguage(kFirstRegionLanguage, false);
    } else if (std::memcmp(regionCode, "jp", 3) == 0) {
        state->SelectLanguage(kSecondRegionLanguage, false);
    } else {
        return false;
    }
    return true;
}

namespace {

// Why no language could be chosen, naming the language file and what was wrong with it.
std::string NoLanguageLine() {
    const FileStorage* storage = FileStorage::Get();
    const std::string file = std::string(storage != nullptr ? storage->Root() : "") + kLanguageFileName;
    const char* format = nullptr;
    switch (GetLanguageFileStatus()) {
        case LanguageFileStatus::kNotRead:
            return kUnmatchedRegionLine;
        case LanguageFileStatus::kMissing:
            format = kLanguageFileMissingFormat;
            break;
        case LanguageFileStatus::kUnreadable:
            format = kLanguageFileUnreadableFormat;
            break;
        case LanguageFileStatus::kNoMarker:
            format = kLanguageFileNoMarkerFormat;
            break;
        case LanguageFileStatus::kMarkerPastLimit:
            format = kLanguageFileLateMarkerFormat;
            break;
        case LanguageFileStatus::kFound: {
            char line[FileStorage::kMaxPathLength + 128];
            std::snprintf(line, sizeof(line), kUnknownRegionFormat, GetRegionCode(), file.c_str());
            return line;
        }
    }
    char line[FileStorage::kMaxPathLength + 128];
    std::snprintf(line, sizeof(line), format, file.c_str());
    return line;
}

void ReportPhase(const char* name) {
    LogToChannel(1, "start-up: %s", name);
}

void ClearRunModeFlag(int32_t argumentCount, char** arguments) {
    if (CommandLine(argumentCount, arguments).HasArgument(kRunModeSwitch)) g_start.firstRunModeFlag = 0;
}

StorePlatform* Store() {
    return ServiceLocator::GetAs<StorePlatform>(kStoreServiceId);
}

// True when the system is at least Windows 10 build 18362; a version that cannot be read
// does not stop the program.
bool OsVersionAccepted() {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    if (!GetOsVersion(&major, &minor, &build)) return true;
    if (major > 10) return true;
    return major == 10 && build >= kMinimumOsBuild;
}

bool SystemLibraryLoads() {
    wchar_t path[260] = {};
    uint32_t length = OsGetSystemDirectory(path, 260);
    if (length > 0 && length + 1 < 260) path[length++] = L'\\';
    std::wcsncat(path, kRequiredSystemLibrary, 260 - length - 1);
    OsLibraryHandle library = OsLoadLibrary(path);
    if (library == nullptr) return false;
    OsFreeLibrary(library);
    return true;
}

// False when the thread could not be started: its ready flag would then never come.
bool StartWindowThread() {
    ThreadParams params = {kThreadStackSize, 1, -1, 1, "window"};
    if (!CreateThread(&g_start.windowThread, params, &WindowThreadMain, nullptr)) return false;
    while (g_start.windowReady.load(std::memory_order_acquire) == 0) SleepMs(1);
    return true;
}

// Steps 17 and 18: 0 to go on, else the exit value.
int32_t InitialiseEngine() {
    PhaseResult result = {};
    EngineMain::Initialise(&result);
    EngineSettings::Load();
    if (g_start.windowCheckResult.load(std::memory_order_acquire) == 0) EngineSettings::Reset();
    EngineMain::SetUpFrameLoop(kFrameLoopObjectSize);
    if (PhaseSucceeded(result)) return 0;
    if (EngineSettings::Current().strictStart && !StorePlatform::IsHostFlagSet(Store())) {
        ShowMessage(kMessageError, kStrictStartTitleKey, kStrictStartTextKey);
    } else if (result.code == kGraphicsResourceFailure) {
        ShowMessage(kMessageError, kGraphicsResourceTitleKey, kGraphicsResourceTextKey);
    } else {
        ShowMessage(kMessageError, kEngineStartTitleKey, kEngineStartTextKey);
    }
    return 1;
}

void CheckRecordedConfiguration() {
    uint64_t current = EngineMain::CurrentConfigurationValue();
    if (g_start.recordedConfigurationValue != 0 && g_start.recordedConfigurationValue != current) {
        ShowMessage(kMessageWarning, kConfigurationChangedTitleKey, kConfigurationChangedTextKey);
        EngineSettings::Reset();
    }
    g_start.recordedConfigurationValue = current;
}

BlockHeap g_loadingHeap{"loading"};

bool StartLoadingScreen(EngineMemoryBlock* memory) {
    if (!EngineMain::IsLoadingScreenAvailable() || !EngineSettings::Current().loadingScreen) return false;
    constexpr size_t kMegabyte = 0x100000;
    if (!memory->Create(GetMainPageManager(), 1, kLoadingHeapBytes, kMegabyte, kMegabyte,
                        kLoadingBlockNameKey) ||
        !memory->Commit()) {
        return false;
    }
    g_loadingHeap.Init(memory->Base(), memory->Size());
    g_start.loadingHeap = &g_loadingHeap;
    ThreadParams params = {kThreadStackSize, 0, -1, 1, "loading"};
    if (CreateThread(&g_start.loadingThread, params, &LoadingScreenThreadMain, nullptr)) return true;
    g_start.loadingHeap = nullptr;  // no thread: start-up goes on without a loading screen
    g_loadingHeap.Release();
    memory->Release();
    return false;
}

void StopLoadingScreen(bool running, EngineMemoryBlock* memory) {
    if (!running) return;
    g_start.loadingStop.store(1, std::memory_order_release);
    Thread::Join(&g_start.loadingThread);
    Thread::Close(&g_start.loadingThread);
    g_start.loadingHeap = nullptr;
    g_loadingHeap.Release();
    memory->Release();
}

void AllocateFromHeap(int32_t heapId, int32_t region) {
    size_t size = GetMemoryRegionSize(region);
    if (size == 0) return;
    HeapTag tag = {heapId, 0};
    MemAllocTaggedAligned(size, &tag, 4);  // kept for the rest of the run
}

// Step 23: the loading heaps are closed once the game is built.
void FinishLoading() {
    GetStartupConfig().loadingDone = 1;
    const int32_t heap5 = 5;
    g_start.heap5Allocator = HeapRegistry::Get(&heap5);
    if (g_start.heap5Allocator != nullptr) g_start.heap5Allocator->EndLoading();
    AllocateFromHeap(10, 25);
    const int32_t heap8 = 8;
    const int32_t heap10 = 10;
    HeapRegistry::Register(&heap8, nullptr);
    HeapRegistry::Register(&heap10, nullptr);
    if (!IsEngineModeOn(0)) return;
    AllocateFromHeap(11, 29);
    AllocateFromHeap(13, 31);
}

// A quit asked for before the game runs ends the program as a later quit does, with 0, and
// says that the start was cut short.
int32_t EndInterruptedStart() {
    ConsolePrintf("%s", kStartInterruptedLine);
    return 0;
}

// Steps 20 to 26: from the build of the game to the end of the run.
int32_t BuildAndRun() {
    PhaseResult result = {};
    if (EngineSettings::Current().initialiseOnly) {
        ReportPhase("AppInit");
        AppInit(&result);
        if (result.code == kQuitDuringEngineStart) return EndInterruptedStart();
        if (!PhaseSucceeded(result)) return 1;
        if (IsQuitRequested()) return EndInterruptedStart();
        RunSummary::Begin(0, RunSummary::Now());
        RunSummary::Write(RunSummary::Now());
        return 0;
    }
    EngineMemoryBlock memory;  // destroyed on every path that leaves from here
    bool loading = StartLoadingScreen(&memory);
    GetStartupConfig().loadingStarted = 1;
    ReportPhase("AppInit");
    if (!PhaseSucceeded(*AppInit(&result))) {
        StopLoadingScreen(loading, &memory);
        if (result.code == kQuitDuringEngineStart) return EndInterruptedStart();
        if (result.code == kGraphicsResourceFailure) {
            ShowMessage(kMessageError, kGraphicsResourceTitleKey, kGraphicsResourceTextKey);
        }
        return 1;
    }
    // A build stopped by a quit still succeeds; the main loop then does not run.
    if (IsQuitRequested()) ConsolePrintf("%s", kStartInterruptedLine);
    FinishLoading();
    StopLoadingScreen(loading, &memory);
    if (g_start.loadingScreenStatus.code == kGraphicsResourceFailure) {
        ShowMessage(kMessageError, kGraphicsResourceTitleKey, kGraphicsResourceTextKey);
        return 1;
    }
    memory.Destroy();
    ReportPhase("AppRun");
    AppRun(&result);
    RunSummary::Write(RunSummary::Now());
    ReportSkippedForWantOfMemory();
    ReportPhase("AppStop");
    if (!PhaseSucceeded(*AppStop(&result))) return 1;
    EngineMain::FinalCall();
    return 0;
}

// From the engine's start to the end of the run, once the window thread is up.
int32_t RunWithWindow() {
    EngineMain::SetFrameSettings(2, 2);
    ReportPhase("EngineInitialise");
    if (int32_t exitValue = InitialiseEngine(); exitValue != 0) return exitValue;
    CheckRecordedConfiguration();
    return BuildAndRun();
}

}  // namespace

ProgramStartState& GetProgramStartState() {
    return g_start;
}

void ResetProgramStartState() {
    g_start.firstRunModeFlag = 1;
    g_start.windowThread = {};
    g_start.windowReady.store(0);
    g_start.windowCheckResult.store(0);
    g_start.loadingThread = {};
    g_start.loadingStop.store(0);
    g_start.loadingScreenStatus = {};
    g_start.loadingHeap = nullptr;
    g_start.heap5Allocator = nullptr;
    g_start.recordedConfigurationValue = 0;
}

int32_t ProgramMain(int32_t argumentCount, char** arguments) {
    if (AsksForHelp(argumentCount, arguments)) {
        std::fputs(SwitchHelpText().c_str(), stdout);
        return 0;
    }
    RegisterMessageTexts();
    OsSetExecutionState(kExecutionKeepAwake);
    ClearRunModeFlag(argumentCount, arguments);
    GetStartupConfig().identifier = kProgramIdentifier;
    ConsolePrintf(kBannerFormat, kBannerProduct, kBannerKind, kBannerBuild);
    ReportUnknownArguments(argumentCount, arguments);

    PhaseResult result = {};
    ReportPhase("PreParseCommandLine");
    if (!PhaseSucceeded(*PreParseCommandLine(&result, argumentCount, arguments))) {
        return FailWithLine(kPreParseFailedLine);
    }
    ReportPhase("AppMain");
    if (!PhaseSucceeded(*AppMain(&result, argumentCount, arguments))) return FailWithLine(kAppMainFailedLine);
    ReportPhase("AppCreate");
    if (!PhaseSucceeded(*AppCreate(&result, argumentCount, arguments))) {
        return FailWithLine(kAppCreateFailedLine);
    }
    if (!SelectStartupLanguage(GetRegionCode())) return FailWithLine(NoLanguageLine().c_str());

    EngineMain::BindFileStorage(ServiceLocator::Get(kFileStorageServiceId), ServiceLocator::Get(0));
    EngineMain::SetUpFirst();
    ReportPhase("SetUpEngineParameters");
    SetUpEngineParameters();
    EngineMain::SetOptionObject(ServiceLocator::Get(0));

    ReportPhase("SetUpSecondPlatform");
    int32_t platform = SetUpSecondPlatform();
    if (platform == 1) return 0;
    if (platform != 0) return 1;

    EngineMain::SetUpSecond();
    if (!StorePlatform::IsReady(Store())) return FailWithLine(kStoreNotReadyLine);
    bool hostChecks = !StorePlatform::IsHostFlagSet(Store());
    if (hostChecks && !OsVersionAccepted()) {
        ShowOsVersionMessage();
        return -1;
    }
    if (hostChecks && !SystemLibraryLoads()) {
        ShowMessage(kMessageError, kSystemLibraryTitleKey, kSystemLibraryTextKey);
        return 1;
    }
    EngineMain::SetUpThird();

    ReportPhase("WindowThread");
    if (!StartWindowThread()) return FailWithLine(kWindowThreadFailedLine);
    const int32_t exitValue = RunWithWindow();
    // Joined on every way out, so that no thread of the run outlives it.
    Thread::Close(&g_start.windowThread);
    return exitValue;
}
