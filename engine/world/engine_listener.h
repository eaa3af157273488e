#pragma once

// The engine's global listener: objects are announced to it by their engine object id.

#include <cstdint>

namespace EngineListener {

// The listener's first operation: takes note of the object.
void NoteObject(uint64_t objectId);
// Whether the object was noted since the last reset.
bool WasNoted(uint64_t objectId);
int32_t NotedCount();
void Reset();

}  // namespace EngineListener
