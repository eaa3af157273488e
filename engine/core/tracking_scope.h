#pragma once

// The engine's tracking scopes: a per-thread stack of scope ids that services constructed
// inside a scope remember.

#include <cstdint>

namespace EngineTracking {
// The innermost tracking scope id of this thread, or -1.
int32_t Current();
void Push(int32_t scope);
void Pop();
}  // namespace EngineTracking
