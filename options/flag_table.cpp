/*
 * Clears the pointer fields that no pair's flags carry, and hands target evaluations to the
 * registered evaluator, counting a call even when there is none.
 */
#include "options/flag_table.h"

#include <atomic>

namespace {

std::atomic<TargetEvaluator> g_evaluator{nullptr};
std::atomic<int32_t> g_evaluations{0};

}  // namespace

int32_t FlagTable::ClearUnflaggedEntries(TargetEvalRecord::PersistBlock* table) {
    // All pairs are merged before any field is judged: with 0x7FFF carried, bit 15 alone is
    // missing, so values[15] is cleared and 15 returned.
    uint32_t carried = 0;
    for (const auto& pair : table->pairs) carried |= pair[0];
    int32_t highestMissing = -1;
    for (int32_t bit = 0; bit < 16; ++bit) {
        if ((carried & (1u << bit)) != 0) continue;
        table->values[bit] = 0;
        highestMissing = bit;
    }
    return highestMissing;
}

bool RegisterTargetEvaluator(TargetEvaluator evaluator) {
    g_evaluator.store(evaluator);
    return true;
}

void EvaluateTargets(int64_t field, WorldEntity* entity, bool flag, uint64_t key, const void* /*unused0*/,
                     int32_t /*one*/, const void* /*unused1*/, int32_t /*alsoOne*/) {
    g_evaluations.fetch_add(1);
    if (const TargetEvaluator evaluator = g_evaluator.load()) evaluator(field, entity, flag, key);
}

int32_t TargetEvaluationCount() {
    return g_evaluations.load();
}

void ResetTargetEvaluationCount() {
    g_evaluations.store(0);
}
