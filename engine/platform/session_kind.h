#pragma once

// The kind of the networked session: 0 and 1 for a game on this machine alone, 2 and above
// for a session with other machines (3 and above when this machine only joined it).

#include <cstdint>

namespace Session {
int32_t GetKind();
void SetKind(int32_t kind);
}  // namespace Session
