#pragma once

// Per-player progress lists: ordered record ids, the rank of an id being its index. Also the
// engine's reward lists per player index and the count the budget takes extra points for.

#include <cstdint>

struct PlayerProfileRecord;

struct ProgressList {
    const uint64_t* ids;
    int32_t count;
    // The record of each id, whose entry under ProfileProgressKey says how far it was
    // reached; null (or a null record) for none.
    const PlayerProfileRecord* const* records = nullptr;

    // The list of the player index, or null.
    static const ProgressList* ForIndex(int32_t playerIndex);
    // The index of the id, -1 when absent (or for a null list).
    static int32_t RankOf(const ProgressList* list, uint64_t id);
};

struct RewardTriple {
    uint64_t first;
    uint64_t second;
    const char* text;
};

struct RewardList {
    const RewardTriple* rewards;
    int32_t count;

    static const RewardList* ForIndex(int32_t playerIndex);
};

namespace ProgressLists {
// Lists are the caller's and must outlive their filing; null removes.
void SetProgressList(int32_t playerIndex, const ProgressList* list);
void SetRewardList(int32_t playerIndex, const RewardList* list);
void SetBudgetCount(int32_t count);
void Reset();
}  // namespace ProgressLists

// The number of extra budget entries the engine grants.
int32_t QueryBudgetCount();
