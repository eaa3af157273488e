#pragma once

// The engine's background preparation: a request with a size decides whether it runs; its
// steps fill a result record (a code of 0 or below is success).

#include <cstdint>

struct PhaseResult;

namespace EnginePreparation {
bool Request(int32_t size);
void FirstStep(PhaseResult* out);
void SecondStep(PhaseResult* out);
int32_t StepsRun();  // first and second steps run since the reset
// The answer Request gives and the code FirstStep writes (true and 0 unless set).
void SetAnswersForTests(bool requestGranted, int32_t firstCode);
void ResetForTests();
}  // namespace EnginePreparation
