/*
 * Counts control requests, marked-target stamps and option refreshes, and turns them into the
 * end-of-run line. The Note functions add to global atomics from whichever job calls them; Read
 * copies these into a plain Counts, and DescribeControl joins that copy with a walk over the
 * world's characters.
 */
#include "character/core/control_run_counts.h"

#include <atomic>
#include <string>

#include "character/character_fwd.h"
#include "character/class/gather_world_handles.h"
#include "engine/core/run_summary.h"
#include "engine/world/entity.h"
#include "knowledge/character_reads.h"

namespace {

std::atomic<uint64_t> g_requests{0};
std::atomic<uint64_t> g_requestsOfKind[ControlRunCounts::Counts::kKinds] = {};
std::atomic<uint64_t> g_markedStamps{0};
std::atomic<uint64_t> g_optionRefreshes{0};

// Bounds the handle array on DescribeControl's stack, and so how many entities its character
// figures can cover.
constexpr int32_t kMostCharacters = 256;

const RunSummary::Registration kControlSummary{"control", &DescribeControl};

}  // namespace

namespace ControlRunCounts {

// A kind outside 0..63 goes into the total alone: kind 70 raises the requests but has no count of
// its own.
void NoteRequest(int32_t kind) {
    g_requests.fetch_add(1, std::memory_order_relaxed);
    if (kind >= 0 && kind < Counts::kKinds) g_requestsOfKind[kind].fetch_add(1, std::memory_order_relaxed);
}
void NoteMarkedStamp() {
    g_markedStamps.fetch_add(1, std::memory_order_relaxed);
}
void NoteOptionRefresh() {
    g_optionRefreshes.fetch_add(1, std::memory_order_relaxed);
}

// Each counter is loaded by itself, so a copy taken while jobs still count can mix values of
// slightly different moments.
Counts Read() {
    Counts counts;
    counts.requests = g_requests.load(std::memory_order_relaxed);
    for (int32_t kind = 0; kind < Counts::kKinds; ++kind)
        counts.requestsOfKind[kind] = g_requestsOfKind[kind].load(std::memory_order_relaxed);
    counts.markedStamps = g_markedStamps.load(std::memory_order_relaxed);
    counts.optionRefreshes = g_optionRefreshes.load(std::memory_order_relaxed);
    return counts;
}

void Reset() {
    g_requests.store(0, std::memory_order_relaxed);
    for (std::atomic<uint64_t>& count : g_requestsOfKind) count.store(0, std::memory_order_relaxed);
    g_markedStamps.store(0, std::memory_order_relaxed);
    g_optionRefreshes.store(0, std::memory_order_relaxed);
}

}  // namespace ControlRunCounts

std::string DescribeControl() {
    const ControlRunCounts::Counts counts = ControlRunCounts::Read();
    if (counts.optionRefreshes == 0) return "";
    EntityHandle handles[kMostCharacters];
    const int32_t found = GatherWorldHandles(handles, kMostCharacters);
    int32_t characters = 0;
    int32_t mayAct = 0;
    for (int32_t i = 0; i < found; ++i) {
        const Character* character = CastToCharacter(handles[i].Resolve());
        // A handle that yields no character counts in neither figure.
        if (character == nullptr) continue;
        ++characters;
        if (CanCharacterActNow(character)) ++mayAct;
    }
    std::string kinds;
    for (int32_t kind = 0; kind < ControlRunCounts::Counts::kKinds; ++kind) {
        if (counts.requestsOfKind[kind] == 0) continue;
        kinds += (kinds.empty() ? "kind " : ", kind ") + std::to_string(kind) + ": " +
                 std::to_string(counts.requestsOfKind[kind]);
    }
    // Also reached when all requests were of kinds beyond the table: three of kind 70 read "3
    // requests (none)".
    if (kinds.empty()) kinds = "none";
    return std::to_string(counts.requests) + " requests (" + kinds + "), " +
           std::to_string(counts.markedStamps) + " marked-target stamps, " +
           std::to_string(counts.optionRefreshes) + " option refreshes; " + std::to_string(mayAct) + " of " +
           std::to_string(characters) + " characters may act";
}
