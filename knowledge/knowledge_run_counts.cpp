/*
 * Keeps run-wide tallies of knowledge activity and turns them into one line of text for the run
 * summary. The Count functions feed the tallies, GetKnowledgeRunTotals copies them into a plain
 * struct, and DescribeKnowledge prints that struct. Simple counts are relaxed atomics and take no
 * lock; the hostile count and the two owner sets share one mutex. The atomics are read one after
 * another, so totals taken while other threads still count may be slightly out of step with each
 * other.
 */
#include "knowledge/knowledge_run_counts.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <set>

#include "engine/core/run_summary.h"

namespace {

std::atomic<uint64_t> g_records{0};
std::atomic<uint64_t> g_entries{0};
// Indexed by awareness level: 0 watching, 1 suspecting, 2 alerted, 3 searching, 4 standing down,
// the order in which DescribeKnowledge prints them.
std::atomic<uint64_t> g_levels[5];
// Guards g_hostileEntries and both owner sets, here and in every function below that touches them.
std::mutex g_ownersMutex;
uint64_t g_hostileEntries = 0;
std::set<int32_t> g_ownersKnowingHostiles;
std::atomic<uint64_t> g_primaryChanges{0};
std::atomic<uint64_t> g_secondaryChanges{0};
std::atomic<uint64_t> g_eventsHeard{0};
std::atomic<uint64_t> g_refusedNotActing{0};
std::atomic<uint64_t> g_areaQueries{0};
std::atomic<uint64_t> g_areaQueriesFound{0};
std::set<int32_t> g_ownersWithPrimary;

// Relaxed order is enough because no other data is published through these counters.
uint64_t Load(const std::atomic<uint64_t>& value) {
    return value.load(std::memory_order_relaxed);
}

}  // namespace

KnowledgeRunTotals GetKnowledgeRunTotals() {
    // The initialiser is positional, so it must follow the field order of KnowledgeRunTotals. The
    // zeros and the empty braces hold the places of the fields filled in below.
    KnowledgeRunTotals totals{Load(g_records),
                              Load(g_entries),
                              0,
                              0,
                              {},
                              Load(g_primaryChanges),
                              0,
                              Load(g_secondaryChanges),
                              Load(g_eventsHeard),
                              Load(g_refusedNotActing),
                              Load(g_areaQueries),
                              Load(g_areaQueriesFound)};
    {
        // CountEntryMade changes the hostile count and its owner set within one hold, so reading
        // both under the same lock gives a matching pair.
        const std::lock_guard hold(g_ownersMutex);
        totals.hostileEntries = g_hostileEntries;
        totals.ownersKnowingHostiles = g_ownersKnowingHostiles.size();
        totals.ownersWithPrimary = g_ownersWithPrimary.size();
    }
    for (int32_t level = 0; level < 5; ++level) totals.levelsEntered[level] = Load(g_levels[level]);
    return totals;
}

void CountRecordTaken() {
    g_records.fetch_add(1, std::memory_order_relaxed);
}

void CountEventHeard() {
    g_eventsHeard.fetch_add(1, std::memory_order_relaxed);
}

void CountRecordRefusedNotActing() {
    g_refusedNotActing.fetch_add(1, std::memory_order_relaxed);
}

void CountEntryMade(int32_t ownerId, bool aboutHostile) {
    g_entries.fetch_add(1, std::memory_order_relaxed);
    if (!aboutHostile) return;
    const std::lock_guard hold(g_ownersMutex);
    ++g_hostileEntries;
    // The set ignores an id it already holds: three hostile entries by one owner add 3 to the
    // count but 1 to the owners.
    g_ownersKnowingHostiles.insert(ownerId);
}

void CountLevelEntered(int32_t level) {
    // A level outside 0 to 4 is dropped, since it would index past the array.
    if (level >= 0 && level < 5) g_levels[level].fetch_add(1, std::memory_order_relaxed);
}

void CountAreaQuery(bool found) {
    g_areaQueries.fetch_add(1, std::memory_order_relaxed);
    if (found) g_areaQueriesFound.fetch_add(1, std::memory_order_relaxed);
}

void CountPrimaryChange(int32_t ownerId) {
    g_primaryChanges.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard hold(g_ownersMutex);
    g_ownersWithPrimary.insert(ownerId);
}

void CountSecondaryChange(int32_t /*ownerId*/) {
    g_secondaryChanges.fetch_add(1, std::memory_order_relaxed);
}

// A count made on another thread during the reset may survive in one tally and be wiped from
// another, so the totals start level only if nobody is counting.
void ResetKnowledgeRunTotals() {
    g_records.store(0, std::memory_order_relaxed);
    g_primaryChanges.store(0, std::memory_order_relaxed);
    g_secondaryChanges.store(0, std::memory_order_relaxed);
    g_eventsHeard.store(0, std::memory_order_relaxed);
    g_refusedNotActing.store(0, std::memory_order_relaxed);
    g_areaQueries.store(0, std::memory_order_relaxed);
    g_areaQueriesFound.store(0, std::memory_order_relaxed);
    g_entries.store(0, std::memory_order_relaxed);
    for (std::atomic<uint64_t>& level : g_levels) level.store(0, std::memory_order_relaxed);
    const std::lock_guard hold(g_ownersMutex);
    g_hostileEntries = 0;
    g_ownersKnowingHostiles.clear();
    g_ownersWithPrimary.clear();
}

std::string DescribeKnowledge() {
    const KnowledgeRunTotals t = GetKnowledgeRunTotals();
    char line[512];
    // The arguments must keep the order of the format's fields; text beyond 511 characters would
    // be cut, not written past the buffer.
    std::snprintf(
        line, sizeof(line),
        "%" PRIu64 " records taken, %" PRIu64 " entries made (%" PRIu64 " about hostiles, by %" PRIu64
        " characters); levels entered: watching %" PRIu64 ", suspecting %" PRIu64 ", alerted %" PRIu64
        ", searching %" PRIu64 ", standing down %" PRIu64 "; primary entries taken %" PRIu64
        " times (by %" PRIu64 " characters), secondary %" PRIu64 " times; %" PRIu64 " events heard; %" PRIu64
        " suspicions asked the area query (%" PRIu64 " inside an area)",
        t.recordsTaken, t.entriesMade, t.hostileEntries, t.ownersKnowingHostiles, t.levelsEntered[0],
        t.levelsEntered[1], t.levelsEntered[2], t.levelsEntered[3], t.levelsEntered[4], t.primaryChanges,
        t.ownersWithPrimary, t.secondaryChanges, t.eventsHeard, t.areaQueries, t.areaQueriesFound);
    return line;
}

namespace {

// Hands over the function's address, so the text is built when the summary calls it and not at
// start-up.
const RunSummary::Registration kKnowledgeSummary{"knowledge", &DescribeKnowledge};

}  // namespace
