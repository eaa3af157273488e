#pragma once

// The loading display's progress value: the loading states report it, the display shows the
// last value reported.

#include <cstdint>

namespace LoadingProgress {

void Report(float value);
float LastReported();
int32_t ReportCount();

}  // namespace LoadingProgress
