/*
 * Holds the reload callback and the engine-side steps it can run. Each step adds itself to the
 * trace before doing its work, so it shows there even when its service or the file storage is
 * absent. Request runs the callback directly on the calling thread, and nothing here is locked, so
 * use from several threads needs outside synchronisation.
 */
#include "engine/startup/reload.h"
#include "engine/core/phase_result.h"
#include "engine/core/services.h"
#include "engine/data/data_loader.h"
#include "engine/data/file_storage.h"
#include "engine/data/start_requests.h"
#include "engine/render/effect_service.h"

namespace EngineReload {
namespace {

Callback g_callback = nullptr;
bool g_stopped[kSingletonCount] = {};
std::vector<TracedStep> g_trace;

void Record(Step step, int32_t index = 0) {
    g_trace.push_back({step, index});
}

}  // namespace

void SetCallback(Callback callback) {
    g_callback = callback;
}

Callback GetCallback() {
    return g_callback;
}

bool Request() {
    if (g_callback == nullptr) return false;
    g_callback();
    return true;
}

void ResetEngine() {
    Record(Step::ResetEngine);
    // Requests queued for the run being reloaded would start into the new one.
    ResetStartRequestQueue();
}

void ResetStartupData() {
    Record(Step::ResetStartupData);
    auto* service = ServiceLocator::GetAs<StartupDataService>(kStartupDataServiceId);
    if (service == nullptr) return;
    service->loadCount = 0;
    service->failureCount = 0;
}

// An index outside 0 to 2 is traced as given but stops nothing: 3 adds a record and changes no
// flag.
void StopSingleton(int32_t index) {
    Record(Step::StopSingleton, index);
    if (index >= 0 && index < kSingletonCount) g_stopped[index] = true;
}

bool IsSingletonStopped(int32_t index) {
    return index >= 0 && index < kSingletonCount && g_stopped[index];
}

void Call(int32_t index) {
    Record(Step::Call, index);
}

void ResetFileStorage() {
    Record(Step::ResetFileStorage);
    FileStorage* storage = FileStorage::Get();
    if (storage == nullptr) return;
    for (int32_t i = 0; i < FileStorage::kMaxOpenFiles; ++i) {
        // A fresh local each turn, so whatever Close does to the handle can't disturb the loop
        // counter.
        FileHandle handle{i};
        storage->Close(&handle);
    }
}

PhaseResult* ResetEffectService(PhaseResult* out) {
    Record(Step::ResetEffectService);
    auto* service = ServiceLocator::GetAs<EffectService>(11);
    *out = PhaseResult{service != nullptr ? 0 : 1, nullptr};
    if (service == nullptr) return out;
    service->started = false;
    service->steps = 0;
    return out;
}

// The reference shows later steps too, and a further step may move the elements; copy the trace to
// keep it.
const std::vector<TracedStep>& Trace() {
    return g_trace;
}

void ResetForTests() {
    for (bool& stopped : g_stopped) stopped = false;
    g_trace.clear();
}

}  // namespace EngineReload
