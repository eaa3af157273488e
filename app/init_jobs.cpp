#include "app/init_jobs.h"

#include <atomic>

#include "app/game_main.h"
#include "character/core/name_hash.h"
#include "engine/data_loader.h"
#include "engine/engine_main.h"
#include "engine/jobs.h"
#include "engine/quit.h"
#include "engine/services.h"

namespace {
std::atomic<bool> g_initialised{false};
StartupDataService g_startupData;

uint64_t HashKey(const char* text, size_t length) { return HashName64(text, length); }
}  // namespace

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
    if (!PhaseSucceeded(*out)) return out;
    PhaseResult build = {};
    RunJobAndWait(&GameMainJobs::Run, reinterpret_cast<uint64_t>(&build), 1);
    return out;
}

void EngineInitJob(uint64_t resultAddress) {
    PhaseResult* result = reinterpret_cast<PhaseResult*>(resultAddress);
    EngineMain::SetFrameSettings(2, 2);
    if (IsQuitRequested()) {
        *result = PhaseResult{kQuitDuringEngineStart, nullptr};
        return;
    }
    StartupDataService::SetKeyHash(StartupDataService::Construct(&g_startupData), &HashKey);
    ServiceLocator::Register(kStartupDataServiceId, &g_startupData, sizeof(g_startupData));
    *result = PhaseResult{};
}
