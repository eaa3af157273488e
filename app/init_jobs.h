#pragma once

// Building the game: the engine's init job, then the game build beside the engine's
// loading, all run as jobs while the main thread waits.

#include "engine/phase_result.h"

// The code of a quit requested while the engine starts.
constexpr int32_t kQuitDuringEngineStart = 0xcf10003;

// Runs RunInitJobs; on success sets the application's initialised flag and returns {0, null},
// else returns RunInitJobs' result unchanged.
PhaseResult* AppInit(PhaseResult* out);
bool IsAppInitialised();
void ResetAppInitialised();

PhaseResult* RunInitJobs(PhaseResult* out);
// Job entry; the argument is the PhaseResult to fill.
void EngineInitJob(uint64_t resultAddress);
