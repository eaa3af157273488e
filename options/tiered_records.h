#pragma once

// The tiered records' settings: the current tier (0 to 4) of each tier mode, and the status
// text the per-frame step formats from them for the services that show it.

#include <cstdint>

namespace TieredRecords {

constexpr int32_t kModeCount = 5;
constexpr int32_t kMaxTier = 4;
constexpr int32_t kStatusTextCapacity = 64;

// The current tier of the mode; 0 for a mode outside 0 to kModeCount - 1.
int32_t CurrentTier(int32_t mode);
// False, and nothing changes, for a mode or tier out of range.
bool SetCurrentTier(int32_t mode, int32_t tier);
// Formats the status text from the current tiers; the render frame begin runs it.
void FrameStep();
// The text of the last FrameStep, empty before the first.
const char* StatusText();
void Reset();

}  // namespace TieredRecords
