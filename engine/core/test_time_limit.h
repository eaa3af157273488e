#pragma once

// A test that waits on threads of the code under test shortens its own time limit, so a join
// that never returns fails the test within the limit instead of hanging the binary. The test
// binaries' watchdog installs the hook; without one the call does nothing.

#include <chrono>

using TestTimeLimitHook = void (*)(std::chrono::seconds limit);

void SetTestTimeLimitHook(TestTimeLimitHook hook);
// Limits the running test to `limit` from now (never lengthens it).
void LimitCurrentTestTime(std::chrono::seconds limit);
