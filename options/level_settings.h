#pragma once

// The session's level setting (0 to 6) and, for setting 6, the level each of the five
// categories takes instead.

#include <cstdint>

namespace LevelSettings {

constexpr int32_t kCategoryCount = 5;
// The setting that hands each category its own level.
constexpr int32_t kPerCategory = 6;

int32_t GetLevelSetting();
void SetLevelSetting(int32_t level);
// Categories outside 0 to 4 are ignored.
void SetCategoryLevel(int32_t category, int32_t level);
// Back to setting 2 with every category at 2.
void Reset();

}  // namespace LevelSettings

// The raw setting; for setting 6, the category's own level (a category outside 0 to 4 gives 6).
int32_t GetCategoryLevelSetting(int32_t category);

// The level a setting stands for: the setting itself, or for setting 6 the smallest of the
// categories' levels, at most 5.
int32_t ResolveLevelSetting(int32_t value);
