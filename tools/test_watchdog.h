#pragma once

// The watchdog every test binary links: a test still running after its time limit ends the
// binary as a failure that names it.

#include <chrono>

// Shortens the running test's limit, counted from now, for a test that waits on threads of
// the code under test: a join that never returns then fails within the limit.
void LimitCurrentTestTime(std::chrono::seconds limit);
