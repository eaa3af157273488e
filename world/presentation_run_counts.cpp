/*
 * Keeps process-wide tallies of presentation work and turns them into one text line for the run
 * summary. The Note functions add to file-level atomics, Read copies those into a plain Counts,
 * and Describe formats that copy together with the volume system's own totals. The atomics are
 * independent of each other, so figures read while work is still running need not agree.
 */
#include "world/presentation_run_counts.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "engine/core/run_summary.h"
#include "engine/render/volume_system.h"
#include "world/run_totals.h"

namespace {

std::atomic<uint64_t> g_gathers{0};
std::atomic<uint64_t> g_lookRecords{0};
std::atomic<uint64_t> g_goalRecords{0};
std::atomic<uint64_t> g_concealmentUpdates{0};
std::atomic<uint64_t> g_concealmentResets{0};
std::atomic<uint64_t> g_presentations{0};
std::atomic<uint64_t> g_shown{0};
// Has no initialiser of its own because objects with static storage start out zeroed.
std::atomic<uint64_t> g_postures[PresentationRunCounts::kPostureIds];
std::atomic<uint64_t> g_situations{0};
std::atomic<uint64_t> g_threats{0};
std::atomic<uint64_t> g_allies{0};

// "0: 4800, 5: 12", the postures handed over at least once.
std::string DescribePostures(const PresentationRunCounts::Counts& counts) {
    std::string text;
    for (int32_t id = 0; id < PresentationRunCounts::kPostureIds; ++id) {
        if (counts.postures[id] == 0) continue;
        text += (text.empty() ? "" : ", ") + std::to_string(id) + ": " + std::to_string(counts.postures[id]);
    }
    return text.empty() ? "none" : text;
}

}  // namespace

namespace PresentationRunCounts {

// Both arguments must be zero or more: the cast to 64 unsigned bits would turn -1 into the largest
// value, and adding that lowers the total by one.
void NoteGather(int32_t looks, int32_t goals) {
    AddToTotal(g_gathers);
    AddToTotal(g_lookRecords, static_cast<uint64_t>(looks));
    AddToTotal(g_goalRecords, static_cast<uint64_t>(goals));
}

void NoteConcealmentUpdate() {
    AddToTotal(g_concealmentUpdates);
}

void NoteConcealmentReset() {
    AddToTotal(g_concealmentResets);
}

void NotePresentation(int32_t mode) {
    AddToTotal(g_presentations);
    if (mode == 2) AddToTotal(g_shown);
}

void NotePosture(uint16_t id) {
    // The clamp keeps the index inside the array: id 31 stays 31 and id 40 also lands in slot 31,
    // so that slot mixes the last id with all higher ones.
    AddToTotal(g_postures[id < kPostureIds ? id : kPostureIds - 1]);
}

void NoteSituation(uint64_t threats, uint64_t allies) {
    AddToTotal(g_situations);
    AddToTotal(g_threats, threats);
    AddToTotal(g_allies, allies);
}

// The loads happen one after another, so a gather noted midway can show in lookRecords yet be
// absent from gathers.
Counts Read() {
    Counts counts{};
    counts.gathers = ReadTotal(g_gathers);
    counts.lookRecords = ReadTotal(g_lookRecords);
    counts.goalRecords = ReadTotal(g_goalRecords);
    counts.concealmentUpdates = ReadTotal(g_concealmentUpdates);
    counts.concealmentResets = ReadTotal(g_concealmentResets);
    counts.presentations = ReadTotal(g_presentations);
    counts.shown = ReadTotal(g_shown);
    for (int32_t id = 0; id < kPostureIds; ++id) counts.postures[id] = ReadTotal(g_postures[id]);
    counts.situations = ReadTotal(g_situations);
    counts.threats = ReadTotal(g_threats);
    counts.allies = ReadTotal(g_allies);
    return counts;
}

// Totals are cleared one at a time, so a note made during the reset may survive in one total and
// be lost from another. Call it while no counting jobs run.
void Reset() {
    for (std::atomic<uint64_t>* value :
         {&g_gathers, &g_lookRecords, &g_goalRecords, &g_concealmentUpdates, &g_concealmentResets,
          &g_presentations, &g_shown, &g_situations, &g_threats, &g_allies})
        value->store(0, std::memory_order_relaxed);
    for (std::atomic<uint64_t>& value : g_postures) value.store(0, std::memory_order_relaxed);
}

std::string Describe() {
    const Counts counts = Read();
    // These totals belong to the volume system, and Reset here does not clear them.
    const VolumeSystem::Totals volumes = VolumeSystem::GetTotals(GetVolumeSystem());
    char line[640];
    // The arguments must keep the order of the format's placeholders. A line over 639 characters
    // is cut short but still terminated, and the temporary posture string lives until the call
    // ends.
    std::snprintf(line, sizeof(line),
                  "%" PRIu64 " gathers made %" PRIu64 " look and %" PRIu64
                  " goal records; the volume system took %" PRIu64 " look, %" PRIu64 " goal, %" PRIu64
                  " sphere and %" PRIu64 " grid batches (%" PRIu64 " spheres, %" PRIu64
                  " grids); concealment: %" PRIu64 " updates, %" PRIu64 " resets; %" PRIu64
                  " presentations published (%" PRIu64 " in mode 2); postures %s; %" PRIu64
                  " situations written with %" PRIu64 " threats and %" PRIu64 " allies",
                  counts.gathers, counts.lookRecords, counts.goalRecords, volumes.lookBatches,
                  volumes.goalBatches, volumes.sphereBatches, volumes.gridBatches, volumes.spheres,
                  volumes.grids, counts.concealmentUpdates, counts.concealmentResets, counts.presentations,
                  counts.shown, DescribePostures(counts).c_str(), counts.situations, counts.threats,
                  counts.allies);
    return line;
}

}  // namespace PresentationRunCounts

namespace {

const RunSummary::Registration kPresentationSummary{"presentation", &PresentationRunCounts::Describe};

}  // namespace
