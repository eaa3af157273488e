#pragma once

// The kind of game session the engine runs (0 the default single session; others name the
// engine's other session kinds). Set by the engine as a session starts.

#include <cstdint>

namespace SessionKind {
int32_t Get();
void Set(int32_t kind);
}  // namespace SessionKind
