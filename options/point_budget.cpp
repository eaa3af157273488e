/*
 * Keeps one atomic byte per category, so flags can be set and read on different threads. Relaxed
 * order keeps each byte whole but publishes no other data along with it.
 */
#include "options/point_budget.h"

#include <atomic>

namespace {
std::atomic<uint8_t> g_selectable[PointBudget::kCategoryCount] = {};
}  // namespace

namespace PointBudget {

bool IsCategorySelectable(int32_t category, uint64_t /*b*/) {
    if (category < 0 || category >= kCategoryCount) return false;
    return g_selectable[category].load(std::memory_order_relaxed) != 0;
}

void SetCategorySelectable(int32_t category, bool selectable) {
    if (category < 0 || category >= kCategoryCount) return;
    g_selectable[category].store(selectable ? 1 : 0, std::memory_order_relaxed);
}

void Reset() {
    for (std::atomic<uint8_t>& selectable : g_selectable) selectable.store(0, std::memory_order_relaxed);
}

}  // namespace PointBudget
