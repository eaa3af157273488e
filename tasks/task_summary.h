#pragma once

// The run's "tasks" line: how many nodes of each type the characters' task controllers
// started and ended.

#include <string>

// "9 started, 8 ended (MoveToTask 9 started, 8 ended)", types in registration order; a type
// that never started nor ended is left out.
std::string DescribeTasks();
