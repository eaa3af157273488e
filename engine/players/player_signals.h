#pragma once

// How strongly the player's signals carry now, by signal code: characters near the player
// weigh a signal before they answer it. A muted signal weighs 0.

#include <cstdint>

// 1 for every code the engine has not weighed otherwise.
float GetSignalWeight(int32_t code);
// The weight a code carries from now on; codes outside 0 to 31 are not kept.
void SetSignalWeight(int32_t code, float weight);
// Every code back to weight 1, for tests that start clean.
void ResetSignalWeights();
