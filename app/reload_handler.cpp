/*
 * Resets the engine in a fixed order when it reloads, and initialises the event service's state
 * again between the numbered calls.
 */
#include "app/reload_handler.h"

#include "engine/core/phase_result.h"
#include "engine/startup/reload.h"
#include "events/event_service.h"

namespace {
// The comma expression performs the registration while this constant is being initialised.
[[maybe_unused]] const bool g_registered = (EngineReload::SetCallback(&ReloadHandler), true);
}

void ReloadHandler() {
    EngineReload::ResetEngine();
    EngineReload::ResetStartupData();
    for (int32_t i = 0; i < EngineReload::kSingletonCount; ++i) EngineReload::StopSingleton(i);
    EngineReload::Call(0);
    EngineReload::Call(1);
    EngineReload::ResetFileStorage();
    PhaseResult result;
    EngineReload::ResetEffectService(&result);
    EventService::InitState(GetEventServiceState(), &result);
    EngineReload::Call(2);
    EngineReload::Call(3);
}
