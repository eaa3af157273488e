#pragma once

// The flag bits of a taken presence record beyond the taken bit, set by the engine while the
// character is present and cleared by the character when its life ends.

#include <cstdint>

namespace PresencePool {

// Clears the bits in the taken record whose words are `words` (the taken bit stays); false,
// changing nothing, when no taken record has them.
bool ClearFlagBits(const uint64_t* words, uint64_t bits);

}  // namespace PresencePool
