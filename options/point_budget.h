#pragma once

// The point budget's ten categories and whether each may be chosen now. The options store
// marks a category selectable as its entry becomes available; none is at start.

#include <cstdint>

namespace PointBudget {

constexpr int32_t kCategoryCount = 10;

// False for a category outside 0 to 9. `b` is the caller's context and changes nothing here.
bool IsCategorySelectable(int32_t category, uint64_t b);
void SetCategorySelectable(int32_t category, bool selectable);
void Reset();

}  // namespace PointBudget
