#pragma once

// The engine's reload: the callback the game registers for it, and the engine-side steps
// that callback runs (resets of the engine's state, services 24 and 11 and file storage,
// the stops of the engine singletons). Each step is traced so its order can be read back.

#include <cstdint>
#include <vector>

struct PhaseResult;

namespace EngineReload {

using Callback = void (*)();

enum class Step : uint8_t {
    ResetEngine,
    ResetStartupData,  // service 24
    StopSingleton,     // with its index 0 to 2
    Call,              // with its index 0 to 3
    ResetFileStorage,
    ResetEffectService,
};
struct TracedStep {
    Step step;
    int32_t index;
    bool operator==(const TracedStep&) const = default;
};

constexpr int32_t kSingletonCount = 3;

void SetCallback(Callback callback);
Callback GetCallback();
// Runs the registered callback; false when none is registered.
bool Request();

// Drops the engine's per-run state: the start-entry table's resets and its last start.
void ResetEngine();
// Service 24's counters start again from zero.
void ResetStartupData();
void StopSingleton(int32_t index);
bool IsSingletonStopped(int32_t index);
void Call(int32_t index);
// Closes every file that is still open.
void ResetFileStorage();
// Service 11 forgets its steps and its start; out is {0, null}, or {1, null} without it.
PhaseResult* ResetEffectService(PhaseResult* out);

const std::vector<TracedStep>& Trace();
// Clears the trace and the stops; the registered callback stays.
void ResetForTests();

}  // namespace EngineReload
