#pragma once

// The characters the camera tracks, each under a key: at most 128 live entries. A new one
// takes the first entry whose character is gone, else the end.

#include <cstdint>

#include "engine/world/entity.h"

namespace CameraTrackedCharacters {

constexpr int32_t kCapacity = 128;

struct Entry {
    uint64_t key;
    EntityHandle character;
};

// False when every entry holds a live character (callers keep within the limit).
bool Add(const WorldEntity* character, uint64_t key);
// Whether the character is tracked under the key.
bool IsTracked(const WorldEntity* character, uint64_t key);
int32_t LiveCount();
void Clear();

}  // namespace CameraTrackedCharacters
