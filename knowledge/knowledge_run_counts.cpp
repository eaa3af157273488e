#include "knowledge/knowledge_run_counts.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "engine/core/run_summary.h"

namespace {

std::atomic<uint64_t> g_records{0};
std::atomic<uint64_t> g_entries{0};
std::atomic<uint64_t> g_levels[5];

uint64_t Load(const std::atomic<uint64_t>& value) {
    return value.load(std::memory_order_relaxed);
}

}  // namespace

KnowledgeRunTotals GetKnowledgeRunTotals() {
    KnowledgeRunTotals totals{Load(g_records), Load(g_entries), {}};
    for (int32_t level = 0; level < 5; ++level) totals.levelsEntered[level] = Load(g_levels[level]);
    return totals;
}

void CountRecordTaken() {
    g_records.fetch_add(1, std::memory_order_relaxed);
}

void CountEntryMade() {
    g_entries.fetch_add(1, std::memory_order_relaxed);
}

void CountLevelEntered(int32_t level) {
    if (level >= 0 && level < 5) g_levels[level].fetch_add(1, std::memory_order_relaxed);
}

void ResetKnowledgeRunTotals() {
    g_records.store(0, std::memory_order_relaxed);
    g_entries.store(0, std::memory_order_relaxed);
    for (std::atomic<uint64_t>& level : g_levels) level.store(0, std::memory_order_relaxed);
}

std::string DescribeKnowledge() {
    const KnowledgeRunTotals t = GetKnowledgeRunTotals();
    char line[320];
    std::snprintf(line, sizeof(line),
                  "%" PRIu64 " records taken, %" PRIu64 " entries made; levels entered: watching %" PRIu64
                  ", suspecting %" PRIu64 ", alerted %" PRIu64 ", searching %" PRIu64
                  ", standing down %" PRIu64,
                  t.recordsTaken, t.entriesMade, t.levelsEntered[0], t.levelsEntered[1], t.levelsEntered[2],
                  t.levelsEntered[3], t.levelsEntered[4]);
    return line;
}

namespace {

const RunSummary::Registration kKnowledgeSummary{"knowledge", &DescribeKnowledge};

}  // namespace
