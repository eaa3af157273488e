#pragma once

// The second step of the platform framework's start, made by the main routine after the
// engine set-up calls.

#include <cstdint>

// 0 on success, 1 when the framework's window is not ready (the program then ends quietly),
// 2 when the framework's second initialisation or the display set-up fails.
int32_t SetUpSecondPlatform();
