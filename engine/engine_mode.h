#pragma once

// The engine's memory and feature modes. Mode 0 is the development mode (it gates the
// developer features); mode 1 is a second memory mode. All modes are off unless set.

#include <cstdint>

constexpr int32_t kEngineModeCount = 8;

bool IsEngineModeOn(int32_t mode);
void SetEngineMode(int32_t mode, bool on);
// Every mode off again.
void ResetEngineModes();
