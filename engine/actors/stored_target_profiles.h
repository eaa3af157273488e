#pragma once

// Target profiles the engine keeps by script id (from a save or a previous life of the same
// character): 672 bytes each, handed to the character's event memory as it enters the world.

#include <cstdint>

struct StoredTargetProfile {
    static constexpr int32_t kSize = 672;
    uint8_t bytes[kSize];
};

namespace StoredTargetProfiles {
// The profile kept for the script id, or null.
const StoredTargetProfile* Find(uint64_t scriptId);
void Store(uint64_t scriptId, const StoredTargetProfile& profile);
void Reset();
}  // namespace StoredTargetProfiles
