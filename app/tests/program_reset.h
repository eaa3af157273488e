#pragma once

// The start state of a whole program run in a test: every process-wide value the start-up
// phases read or leave behind is put back, and the window thread a run started is ended.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/app_create.h"
#include "app/frame/frame_job.h"
#include "app/game_main.h"
#include "app/init_jobs.h"
#include "app/loading_screen.h"
#include "app/main_loop.h"
#include "app/memory/heap_startup.h"
#include "app/memory/memory_menu.h"
#include "app/platform/platform_texts.h"
#include "app/program_main.h"
#include "app/startup_config.h"
#include "app/world_from_data.h"
#include "character/class/character_run_counts.h"
#include "character/core/character_group_registry.h"
#include "character/core/control_run_counts.h"
#include "engine/core/log.h"
#include "engine/core/named_callback.h"
#include "engine/core/quit.h"
#include "engine/core/services.h"
#include "engine/data/settings.h"
#include "engine/jobs/threads.h"
#include "engine/memory/memory.h"
#include "engine/platform/os.h"
#include "engine/platform/store.h"
#include "engine/platform/window.h"
#include "engine/render/frame.h"
#include "engine/startup/engine_main.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

inline void ResetProgramForTests() {
    // A run leaves its world's characters built; they go before anything they still point
    // into is reset for the next run.
    ReleaseWorldFromStartupData();
    Entity::DestroyRemaining();
    SetLogQuiet(true);
    ResetQuit();
    ServiceLocator::Reset();
    OsResetStandIn();
    StoreStandIn::Reset();
    EngineSettings::ResetForTests();
    EngineMain::ResetForTests();
    ResetFramesForTests();
    ResetProgramStartState();
    ResetStartupConfig();
    ResetAppInitialised();
    ResetMainLoopState();
    // The first frame of a run has no step; the last run's frame end would give it one.
    ResetFrameLoop();
    ResetAppCreateChoices();
    PlatformWindow::Reset();
    PlatformFramework::ResetForTests();
    // The slideshow keeps its order; only its pause is cut so a run is not held up.
    ResetLoadingScreenSettings();
    ResetMemoryMenuCounts();
    // The end-of-run lines that tests read count one run: what an earlier run counted goes.
    CharacterRunCounts::Reset();
    ControlRunCounts::Reset();
    TaskTypeRegistry::ResetCounts();
    GetLoadingScreenSettings().slideIntervalMs = 1;
}

inline void EndProgramWindowThread() {
    ProgramStartState& start = GetProgramStartState();
    Thread::Join(&start.windowThread);
    Thread::Close(&start.windowThread);
}

// Start-up leaves its services registered for the rest of the process; a run gives them back
// so the next one starts clean.
inline void ReleaseProgramServices() {
    ReleaseGameBuild();
    NamedCallback::Raise(kProgramEndCallbackKey);  // as the shutdown does, before the heaps go
    const HeapTag tag = {5, 0};
    if (AppState* state = AppState::Get(); state != nullptr) AppState::Destroy(state, &tag);
    if (void* frameState = ServiceLocator::Get(kFrameStateServiceId); frameState != nullptr) {
        static_cast<FrameState*>(frameState)->~FrameState();
        MemFreeTagged(frameState, sizeof(FrameState), &tag, 16384);
    }
    if (void* store = ServiceLocator::Get(kStoreServiceId); store != nullptr) {
        MemFreeTagged(store, sizeof(StorePlatform), &tag, alignof(StorePlatform));
    }
    ServiceLocator::Reset();
}

// Everything a whole program run left behind goes: its window thread, services, heaps and quit.
inline void EndProgramRunForTests() {
    SetThreadLimitForTests(-1);
    EndProgramWindowThread();
    // A store layer the run left active stops its server-time thread before the next run
    // initialises it again.
    StorePlatform::ShutDownActiveLayer();
    ReleaseProgramServices();
    ReleaseProtectedTextCache();
    while (HeapScope::CurrentId() != -1) HeapScope::Pop();
    // The group registry's blocks live in a heap that goes with the others: give them back first.
    CharacterGroupRegistry::Release(GetCharacterGroupRegistry());
    TearDownHeaps();
    // The run's engine settings (its frame step among them) end with it.
    EngineSettings::ResetForTests();
    ResetQuit();
    SetLogQuiet(false);
}

// The argv of a command line: pointers into `arguments`, which must outlive it, ended by a null.
inline std::vector<char*> ArgumentVector(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// The frame step a test run takes when its command line names none: about what a frame of
// the optimised build takes, so what a run does no longer depends on how fast the build is.
inline constexpr const char* kTestFrameStep = "-framestep=0.001";

// The program run as from a command line of these arguments (the first is the program's
// name), on the test frame step unless the arguments name their own; what ProgramMain answers.
inline int32_t RunProgram(std::vector<std::string> arguments) {
    const bool namesStep = std::any_of(arguments.begin(), arguments.end(),
                                       [](const std::string& a) { return a.rfind("-framestep=", 0) == 0; });
    if (!namesStep && arguments.size() > 1) arguments.push_back(kTestFrameStep);
    std::vector<char*> argv = ArgumentVector(arguments);
    return ProgramMain(static_cast<int32_t>(arguments.size()), argv.data());
}
