/*
 * Keeps running totals of the world's frame jobs and turns them into one line of the run summary.
 * The Count functions add to file-wide atomics, the Get functions copy them into small structs,
 * and DescribeWorldJobs joins those structs with totals fetched from the state stream, the
 * interaction lists, the threat feedback and the physics bodies. Registration at static
 * initialisation is what connects the line to the summary.
 */
#include "world/world_jobs_report.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "engine/core/run_summary.h"
#include "engine/spatial/body_collection.h"
#include "world/interaction_lists.h"
#include "world/run_totals.h"
#include "world/threat_feedback.h"
#include "world/world_state_stream.h"

namespace {

// Atomics let jobs on different threads add without a lock. Each total stands alone, so a reader
// may catch a run counted in one and not yet in the next.
std::atomic<uint64_t> g_interactionRuns{0};
std::atomic<uint64_t> g_built{0};
std::atomic<uint64_t> g_queued{0};
std::atomic<uint64_t> g_dropped{0};
std::atomic<uint64_t> g_levelSends{0};
std::atomic<uint64_t> g_spawned{0};
std::atomic<uint64_t> g_modeChanges{0};

}  // namespace

InteractionRequestTotals GetInteractionRequestTotals() {
    return {ReadTotal(g_interactionRuns), ReadTotal(g_built), ReadTotal(g_queued), ReadTotal(g_dropped)};
}

void CountInteractionRun(uint64_t built, uint64_t queued, uint64_t dropped) {
    AddToTotal(g_interactionRuns, 1);
    AddToTotal(g_built, built);
    AddToTotal(g_queued, queued);
    AddToTotal(g_dropped, dropped);
}

ThreatFeedbackTotals GetThreatFeedbackTotals() {
    return {ReadTotal(g_levelSends), ReadTotal(g_spawned), ReadTotal(g_modeChanges)};
}

void CountThreatLevelSend() {
    AddToTotal(g_levelSends, 1);
}

void CountThreatControllerSpawn() {
    AddToTotal(g_spawned, 1);
}

void CountThreatModeChange() {
    AddToTotal(g_modeChanges, 1);
}

// Zeroes the totals one by one, then those of the state stream and the interaction lists' refresh
// count. An add that lands between two stores survives, so exact zeros need the jobs to be idle.
void ResetWorldJobTotals() {
    for (std::atomic<uint64_t>* value :
         {&g_interactionRuns, &g_built, &g_queued, &g_dropped, &g_levelSends, &g_spawned, &g_modeChanges})
        value->store(0, std::memory_order_relaxed);
    ResetStateStreamTotals();
    ResetInteractionListRefreshCount();
}

std::string DescribeWorldJobs() {
    const StateStreamTotals stream = GetStateStreamTotals();
    const InteractionRequestTotals interaction = GetInteractionRequestTotals();
    const ThreatFeedbackTotals threat = GetThreatFeedbackTotals();
    const BroadPhaseTotals pairs = GetBodyCollection()->Totals();
    // snprintf cuts a longer line at 511 characters plus the terminator, so added wording may need
    // a larger buffer; each argument must match its format macro in order and signedness.
    char line[512];
    std::snprintf(line, sizeof(line),
                  "%" PRIu64 " state streams of %" PRIu64 " characters in %" PRIu64 " batches; %" PRIu64
                  " interaction runs built %" PRIu64 " requests (%" PRIu64 " queued, %" PRIu64
                  " dropped) and refreshed %" PRId64 " point lists keeping %" PRId64 " points (%" PRId64
                  " of kinds without points); %" PRIu64 " threat feedback runs sent %" PRIu64
                  " levels and spawned %" PRIu64 " controllers; %" PRIu64 " physics steps filtered %" PRIu64
                  " collision pairs, kept %" PRIu64,
                  stream.streams, stream.characters, stream.batches, interaction.runs, interaction.built,
                  interaction.queued, interaction.dropped, InteractionListRefreshCount(),
                  InteractionListPointsKept(), InteractionListsOfKindsWithoutPoints(),
                  ThreatFeedback::RunsCompleted(), threat.levelSends, threat.spawned, pairs.steps,
                  pairs.pairsOffered, pairs.pairsKept);
    return line;
}

namespace {

const RunSummary::Registration kWorldJobsSummary{"world jobs", &DescribeWorldJobs};

}  // namespace
