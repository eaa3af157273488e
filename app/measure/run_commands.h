#pragma once

// The run script's commands: control flow (counted loops, iteration over a location list,
// timed blocks, end of script), visiting locations, the run name, the run worker thread and
// a few one-argument commands. Each takes its command's text and answers where the script
// goes on. Text arguments are read into 128-character fields, never past them.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/jobs/threads.h"

// A location visit leaves this long before the next command (30 s); a location reset 300 s.
constexpr GameTime kVisitDelay = 0x1e00000000;
constexpr GameTime kLocationResetDelay = 0x12c00000000;
// A timed block's length is read in seconds.
constexpr float kTimedLengthUnit = 1.0f;

// The worker command's registrar: the worker's text and its thread.
struct WorkerCommandRegistrar {
    static constexpr uint32_t kStackSize = 32768;
    WorkerCommandRegistrar(const char* name);
    char text[256];
    ThreadHandle handle;
};
WorkerCommandRegistrar* GetWorkerRegistrar();

const char* NewRunNameCommand(const char* text);
const char* SkipCommand(const char* text);
const char* LoopBeginCommand(const char* text);
const char* LoopEndCommand(const char* text);
const char* IterateBeginCommand(const char* text);
const char* IterateEndCommand(const char* text);
const char* TimedBeginCommand(const char* text);
const char* TimedEndCommand(const char* text);
const char* VisitListEntryCommand(const char* text);
const char* EndScriptCommand(const char* text);
const char* GoToLocation2Command(const char* text);
const char* GoToLocation3Command(const char* text);
const char* StartWorkerCommand(const char* text);
const char* LocationResetCommand(const char* text);
const char* ReadTextCommand(const char* text);
const char* SetFourthNameCommand(const char* text);

// Visits the location the command names with two or three names.
const char* GoToLocation(const char* text, bool threeNames);

// The two- and three-name location commands' lines, as scripts and generated routes write
// them; each ends with a separator.
constexpr const char* kGoTo2LineFormat = "goto %s %s\n";
constexpr const char* kGoTo3LineFormat = "goto3 %s %s %s\n";

// Waits for the worker thread, if one runs (tests and shutdown).
void JoinRunWorker();
