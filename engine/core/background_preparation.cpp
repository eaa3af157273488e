#include "engine/core/background_preparation.h"

#include <atomic>

#include "engine/core/phase_result.h"

namespace {
std::atomic<int32_t> g_preparationSteps{0};
bool g_preparationGranted = true;
int32_t g_firstPreparationCode = 0;
}  // namespace

namespace EnginePreparation {

bool Request(int32_t size) {
    return size > 0 && g_preparationGranted;
}

void FirstStep(PhaseResult* out) {
    ++g_preparationSteps;
    *out = PhaseResult{g_firstPreparationCode, nullptr};
}

void SecondStep(PhaseResult* out) {
    ++g_preparationSteps;
    *out = PhaseResult{};
}

int32_t StepsRun() {
    return g_preparationSteps.load();
}

void SetAnswersForTests(bool requestGranted, int32_t firstCode) {
    g_preparationGranted = requestGranted;
    g_firstPreparationCode = firstCode;
}

void ResetForTests() {
    g_preparationSteps = 0;
    g_preparationGranted = true;
    g_firstPreparationCode = 0;
}

}  // namespace EnginePreparation
