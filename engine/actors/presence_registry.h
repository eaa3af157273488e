#pragma once

// Where characters say they are, frame by frame: each submission is a position, a kind hash, a
// value, three tuning values and a flag. Readers take the records submitted since the last
// clear.

#include <cstdint>

#include "engine/world/transform.h"

struct PresenceRecord {
    Vec4 position{};
    uint64_t kind = 0;
    int32_t value = 0;
    float tuning[3] = {};
    uint8_t flag = 0;
};

namespace PresenceRegistry {

constexpr int32_t kCapacity = 256;

// False, keeping nothing, once the frame's records fill the registry.
bool Submit(const PresenceRecord& record);
int32_t Count();
// The record `index` of this frame, or null.
const PresenceRecord* Get(int32_t index);
void ClearFrame();

}  // namespace PresenceRegistry
