#pragma once

// Display names of behaviour-module indices, for warnings and traces.

#include <cstdint>

// A name of its own for each index 0 to 63 and for -1 (no module); one shared text for any
// other value.
const char* GetBehaviourModuleName(int32_t index);
