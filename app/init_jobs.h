#pragma once

// Building the game: the engine's init job, which hands the engine its start-up record,
// then the game build beside the engine's loading, both run as jobs while the main thread
// waits.

#include <cstdint>

#include "engine/core/phase_result.h"
#include "engine/startup/engine_main.h"

// The code of a quit requested while the engine starts.
constexpr int32_t kQuitDuringEngineStart = 0xcf10003;

// Runs RunInitJobs; on success sets the application's initialised flag and returns {0, null},
// else returns RunInitJobs' result unchanged.
PhaseResult* AppInit(PhaseResult* out);
bool IsAppInitialised();
void ResetAppInitialised();

// EngineInitJob to its end; then the game build and the engine's loading side by side.
// The result of EngineInitJob when its code is not 0, else the build's shared result.
PhaseResult* RunInitJobs(PhaseResult* out);
// Job entries; the argument is the PhaseResult to fill.
void EngineInitJob(uint64_t resultAddress);
void EngineLoadJob(uint64_t resultAddress);

// The building and built flags of the game.
bool IsGameBuilding();
bool IsGameBuilt();

// The record EngineInitJob hands the engine, built from the start-up configuration.
void BuildEngineStartRecord(EngineStartRecord* record);
void BuildEngineLimitsRecord(EngineLimitsRecord* limits);

// The engine's listeners: BroadcastToListeners calls each in order with the value.
struct EngineListener {
    void (*handler)(int32_t value, EngineListener* entry);
    EngineListener* next;
};
void AddEngineListener(EngineListener* entry);
void RemoveEngineListener(EngineListener* entry);
void BroadcastToListeners(int32_t value);

// The naming callbacks of the start-up record.
const char* NameOfKindA(int32_t value);
const char* NameOfKindB(int32_t value);
const char* NameOfKindC(int32_t value);
uint64_t RecordOfKind(int32_t value);

inline constexpr const char* kPackagedDataLine = "running from packaged data";
inline constexpr const char* kPackagedDataOptionLine = "running from packaged data (option 4)";
