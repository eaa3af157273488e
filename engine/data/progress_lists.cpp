/*
 * Keeps one progress list and one reward list for each player index from 0 to 3, plus a single
 * budget count. Each is a separate atomic, so no lock is needed to swap one. An index out of range
 * is ignored when setting and gives null when reading.
 */
#include "engine/data/progress_lists.h"

#include <atomic>

namespace {

constexpr int32_t kPlayerIndexCount = 4;

std::atomic<const ProgressList*> g_progress[kPlayerIndexCount] = {};
std::atomic<const RewardList*> g_rewards[kPlayerIndexCount] = {};
std::atomic<int32_t> g_budgetCount{0};

bool ValidIndex(int32_t index) {
    return index >= 0 && index < kPlayerIndexCount;
}

}  // namespace

const ProgressList* ProgressList::ForIndex(int32_t playerIndex) {
    return ValidIndex(playerIndex) ? g_progress[playerIndex].load() : nullptr;
}

// A repeated id gets its first index. In the list 7, 9, 4, the id 4 has rank 2 and the id 5 gives
// -1.
int32_t ProgressList::RankOf(const ProgressList* list, uint64_t id) {
    if (list == nullptr) return -1;
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->ids[i] == id) return i;
    }
    return -1;
}

const RewardList* RewardList::ForIndex(int32_t playerIndex) {
    return ValidIndex(playerIndex) ? g_rewards[playerIndex].load() : nullptr;
}

namespace ProgressLists {

void SetProgressList(int32_t playerIndex, const ProgressList* list) {
    if (ValidIndex(playerIndex)) g_progress[playerIndex].store(list);
}

void SetRewardList(int32_t playerIndex, const RewardList* list) {
    if (ValidIndex(playerIndex)) g_rewards[playerIndex].store(list);
}

void SetBudgetCount(int32_t count) {
    g_budgetCount.store(count);
}

// Slots are cleared one by one, so a concurrent reader may find some lists gone and others still
// filed.
void Reset() {
    for (auto& list : g_progress) list.store(nullptr);
    for (auto& list : g_rewards) list.store(nullptr);
    g_budgetCount.store(0);
}

}  // namespace ProgressLists

int32_t QueryBudgetCount() {
    return g_budgetCount.load();
}
