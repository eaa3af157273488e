#pragma once

// The start state of a whole program run in a test: every process-wide value the start-up
// phases read or leave behind is put back, and the window thread a run started is ended.

#include "app/app_create.h"
#include "app/init_jobs.h"
#include "app/loading_screen.h"
#include "app/main_loop.h"
#include "app/program_main.h"
#include "app/startup_config.h"
#include "engine/core/engine_main.h"
#include "engine/render/frame.h"
#include "engine/core/log.h"
#include "engine/platform/os.h"
#include "engine/core/quit.h"
#include "engine/core/services.h"
#include "engine/data/settings.h"
#include "engine/platform/store.h"
#include "engine/jobs/threads.h"
#include "engine/platform/window.h"

inline void ResetProgramForTests() {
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
    ResetAppCreateChoices();
    PlatformWindow::Reset();
    PlatformFramework::ResetForTests();
    // The slideshow keeps its order; only its pause is cut so a run is not held up.
    ResetLoadingScreenSettings();
    GetLoadingScreenSettings().slideIntervalMs = 1;
}

inline void EndProgramWindowThread() {
    ProgramStartState& start = GetProgramStartState();
    Thread::Join(&start.windowThread);
    Thread::Close(&start.windowThread);
}
