#pragma once

// The engine's placement-settings record: two 64-bit parts of flags that say whether a
// character entering the world may take a placement the engine stored for it. None is set
// unless the start-up or a test sets one.

#include <cstdint>

struct PlacementSettings {
    uint64_t first = 0;
    uint64_t second = 0;
};

namespace PlacementSettingsRecord {
// The record, or null when none is set.
const PlacementSettings* Get();
void Set(const PlacementSettings& settings);
void Reset();
}  // namespace PlacementSettingsRecord
