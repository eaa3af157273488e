#include "world/world_jobs_report.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "engine/core/run_summary.h"
#include "engine/spatial/body_collection.h"
#include "world/threat_feedback.h"
#include "world/world_state_stream.h"

namespace {

std::atomic<uint64_t> g_interactionRuns{0};
std::atomic<uint64_t> g_built{0};
std::atomic<uint64_t> g_queued{0};
std::atomic<uint64_t> g_dropped{0};
std::atomic<uint64_t> g_levelSends{0};
std::atomic<uint64_t> g_spawned{0};
std::atomic<uint64_t> g_modeChanges{0};

uint64_t Load(const std::atomic<uint64_t>& value) {
    return value.load(std::memory_order_relaxed);
}

void Add(std::atomic<uint64_t>& value, uint64_t amount) {
    value.fetch_add(amount, std::memory_order_relaxed);
}

}  // namespace

InteractionRequestTotals GetInteractionRequestTotals() {
    return {Load(g_interactionRuns), Load(g_built), Load(g_queued), Load(g_dropped)};
}

void CountInteractionRun(uint64_t built, uint64_t queued, uint64_t dropped) {
    Add(g_interactionRuns, 1);
    Add(g_built, built);
    Add(g_queued, queued);
    Add(g_dropped, dropped);
}

ThreatFeedbackTotals GetThreatFeedbackTotals() {
    return {Load(g_levelSends), Load(g_spawned), Load(g_modeChanges)};
}

void CountThreatLevelSend() {
    Add(g_levelSends, 1);
}

void CountThreatControllerSpawn() {
    Add(g_spawned, 1);
}

void CountThreatModeChange() {
    Add(g_modeChanges, 1);
}

void ResetWorldJobTotals() {
    for (std::atomic<uint64_t>* value :
         {&g_interactionRuns, &g_built, &g_queued, &g_dropped, &g_levelSends, &g_spawned, &g_modeChanges})
        value->store(0, std::memory_order_relaxed);
    ResetStateStreamTotals();
}

std::string DescribeWorldJobs() {
    const StateStreamTotals stream = GetStateStreamTotals();
    const InteractionRequestTotals interaction = GetInteractionRequestTotals();
    const ThreatFeedbackTotals threat = GetThreatFeedbackTotals();
    const BroadPhaseTotals pairs = GetBodyCollection()->Totals();
    char line[512];
    std::snprintf(line, sizeof(line),
                  "%" PRIu64 " state streams of %" PRIu64 " characters in %" PRIu64 " batches; %" PRIu64
                  " interaction runs built %" PRIu64 " requests (%" PRIu64 " queued, %" PRIu64
                  " dropped); %" PRIu64 " threat feedback runs sent %" PRIu64 " levels and spawned %" PRIu64
                  " controllers; %" PRIu64 " physics steps filtered %" PRIu64
                  " collision pairs, kept %" PRIu64,
                  stream.streams, stream.characters, stream.batches, interaction.runs, interaction.built,
                  interaction.queued, interaction.dropped, ThreatFeedback::RunsCompleted(), threat.levelSends,
                  threat.spawned, pairs.steps, pairs.pairsOffered, pairs.pairsKept);
    return line;
}

namespace {

const RunSummary::Registration kWorldJobsSummary{"world jobs", &DescribeWorldJobs};

}  // namespace
