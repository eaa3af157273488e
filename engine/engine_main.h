#pragma once

// The engine's own start, loop and stop calls that the program's main routine makes.
// Each keeps what a caller could observe; the main initialisation can be told to fail
// so that every start-up failure path can be exercised.

#include <cstdint>

#include "engine/phase_result.h"

// The graphics-resource failure: the engine could not create what it draws with.
constexpr int32_t kGraphicsResourceFailure = 0xcf10004;

namespace EngineMain {

// Base initialisation with the command line: reads the engine switches, and makes SIGINT
// and SIGTERM ask the program to quit, as closing its window would.
void BaseInit(int32_t argumentCount, char** arguments);

// The three set-up calls of start-up, in order; each returns nothing.
void SetUpFirst();
void SetUpSecond();
void SetUpThird();
int32_t SetUpCallsMade();

// The main initialisation: {0, null} unless a failure was injected.
void Initialise(PhaseResult* out);
bool IsInitialised();
void SetInitialiseFailureForTests(int32_t code);  // 0: succeed

void SetFrameSettings(int32_t first, int32_t second);
int32_t FrameSettingFirst();
int32_t FrameSettingSecond();
void SetUpFrameLoop(int32_t size);
int32_t FrameLoopSize();

void BindFileStorage(void* fileStorage, void* appState);
void* BoundFileStorage();
void* BoundAppState();
void SetOptionObject(void* appState);
void* OptionObject();

// A headless engine can always show its loading screen.
bool IsLoadingScreenAvailable();

// The configuration value the engine runs with; start-up records it across runs.
uint64_t CurrentConfigurationValue();
void SetConfigurationValueForTests(uint64_t value);

// The engine's current state key; false when there is no state object.
bool CurrentStateKey(uint64_t* out);
void SetStateKeyForTests(bool present, uint64_t key);

void LoopBegin();
void LoopIteration();
int64_t LoopIterations();

void Stop();
bool IsStopped();
void FinalCall();
bool FinalCallMade();

void ResetForTests();

}  // namespace EngineMain

// Mode 0 is the development mode, which gates developer features; mode 1 is a second
// memory mode. Both are off unless a test turns them on.
bool IsEngineModeOn(int32_t mode);
void SetEngineModeForTests(int32_t mode, bool on);
