#include "app/init_jobs.h"

#include <atomic>

#include "engine/engine_main.h"
#include "engine/jobs.h"
#include "engine/quit.h"

namespace {
std::atomic<bool> g_initialised{false};
}

PhaseResult* AppInit(PhaseResult* out) {
    PhaseResult result = {};
    RunInitJobs(&result);
    if (!PhaseSucceeded(result)) {
        *out = result;
        return out;
    }
    g_initialised.store(true);
    *out = PhaseResult{};
    return out;
}

bool IsAppInitialised() { return g_initialised.load(); }

void ResetAppInitialised() { g_initialised.store(false); }

PhaseResult* RunInitJobs(PhaseResult* out) {
    *out = PhaseResult{};
    RunJobAndWait(&EngineInitJob, reinterpret_cast<uint64_t>(out), 1);
    return out;
}

void EngineInitJob(uint64_t resultAddress) {
    PhaseResult* result = reinterpret_cast<PhaseResult*>(resultAddress);
    EngineMain::SetFrameSettings(2, 2);
    *result = IsQuitRequested() ? PhaseResult{kQuitDuringEngineStart, nullptr} : PhaseResult{};
}
