#pragma once

// Keyed yes/no questions to the engine's settings object. A key nobody answered reads false.

#include <cstdint>

namespace EngineSettings {

constexpr int32_t kQueryCapacity = 32;

bool Query(uint64_t key);
// Sets the answer for the key; false when no more answers fit.
bool SetQueryAnswer(uint64_t key, bool answer);
void ResetQueryAnswers();

}  // namespace EngineSettings
