/*
 * Holds one level and five category levels in relaxed atomics, so a single value can be read or
 * written from any thread without a lock, but several values are not read or changed as one step.
 */
#include "options/level_settings.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int32_t kDefaultLevel = 2;
std::atomic<int32_t> g_level{kDefaultLevel};
std::atomic<int32_t> g_categories[LevelSettings::kCategoryCount] = {
    kDefaultLevel, kDefaultLevel, kDefaultLevel, kDefaultLevel, kDefaultLevel};

}  // namespace

namespace LevelSettings {

int32_t GetLevelSetting() {
    return g_level.load(std::memory_order_relaxed);
}

void SetLevelSetting(int32_t level) {
    g_level.store(level, std::memory_order_relaxed);
}

void SetCategoryLevel(int32_t category, int32_t level) {
    if (category < 0 || category >= kCategoryCount) return;
    g_categories[category].store(level, std::memory_order_relaxed);
}

void Reset() {
    SetLevelSetting(kDefaultLevel);
    for (int32_t i = 0; i < kCategoryCount; ++i) SetCategoryLevel(i, kDefaultLevel);
}

}  // namespace LevelSettings

int32_t GetCategoryLevelSetting(int32_t category) {
    const int32_t level = LevelSettings::GetLevelSetting();
    if (level != LevelSettings::kPerCategory) return level;
    // Reached only for setting 6; with setting 3, even category 9 gets 3.
    if (category < 0 || category >= LevelSettings::kCategoryCount) return LevelSettings::kPerCategory;
    return g_categories[category].load(std::memory_order_relaxed);
}

int32_t ResolveLevelSetting(int32_t value) {
    if (value != LevelSettings::kPerCategory) return value;
    // Starting from 5 keeps the per-category marker out of the result: five categories at 6 give
    // 5, while 2, 4, 3, 5 and 2 give 2.
    int32_t smallest = LevelSettings::kPerCategory - 1;
    for (const std::atomic<int32_t>& category : g_categories)
        smallest = std::min(smallest, category.load(std::memory_order_relaxed));
    return smallest;
}
