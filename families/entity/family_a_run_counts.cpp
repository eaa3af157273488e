/*
 * Counts what family A does over a run in seven process-wide atomic counters and turns them into
 * one line of text. The Note functions each add one to a counter and may run on several threads at
 * once. Read copies the counters out, and Describe formats that copy together with two figures it
 * asks the registries for at the time of the call. Describe is handed to the run summary through a
 * static registration object.
 */
#include "families/entity/family_a_run_counts.h"

#include <atomic>

#include "engine/core/run_summary.h"
#include "families/entity/family_a_registry.h"
#include "families/script/family_a_group_registry.h"

namespace {

std::atomic<uint64_t> g_registered{0};
std::atomic<uint64_t> g_frames{0};
std::atomic<uint64_t> g_steps{0};
std::atomic<uint64_t> g_updated{0};
std::atomic<uint64_t> g_asleep{0};
std::atomic<uint64_t> g_roundRobin{0};
std::atomic<uint64_t> g_commandsQueued{0};

// Relaxed order is enough because each counter stands alone: no increment is lost, but a counter's
// value says nothing about how far another has got.
void Add(std::atomic<uint64_t>* count) {
    count->fetch_add(1, std::memory_order_relaxed);
}

uint64_t Get(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// The counters have constant initialisers, so they are ready before this object is constructed.
const RunSummary::Registration kFamilyASummary{"family A", &FamilyARunCounts::Describe};

}  // namespace

namespace FamilyARunCounts {

void NoteRegistered() {
    Add(&g_registered);
}

void NoteFrame() {
    Add(&g_frames);
}

void NoteStep() {
    Add(&g_steps);
}

// Each call lands in exactly one of two counters: true adds to updated, false to asleep.
void NoteUpdated(bool updated) {
    Add(updated ? &g_updated : &g_asleep);
}

void NoteRoundRobin() {
    Add(&g_roundRobin);
}

void NoteCommandQueued() {
    Add(&g_commandsQueued);
}

// Loads the counters one after another, so a call made while jobs still run can mix moments, for
// example a step counted without its outcome.
Counts Read() {
    return Counts{Get(g_registered), Get(g_frames),     Get(g_steps),         Get(g_updated),
                  Get(g_asleep),     Get(g_roundRobin), Get(g_commandsQueued)};
}

std::string Describe() {
    const Counts counts = Read();
    if (counts.registered == 0) return "";
    // Taken live from the registry, so it drops as entities leave while the registered total does
    // not.
    const int32_t now = FamilyARegistry::Count(GetFamilyARegistry());
    return std::to_string(counts.registered) + " registered (" + std::to_string(now) + " now); " +
           std::to_string(counts.frames) + " frames stepped " + std::to_string(counts.steps) + " entities, " +
           std::to_string(counts.updated) + " updated and " + std::to_string(counts.asleep) +
           " left asleep; " + std::to_string(counts.roundRobin) + " round-robin steps; " +
           std::to_string(counts.commandsQueued) + " commands queued; " +
           std::to_string(FamilyAGroupRegistry::CountUsedSets(FamilyAGroupRegistry::Get())) +
           " group sets in use";
}

// Touches only the counters: entities stay registered, yet Describe returns an empty string until
// the next NoteRegistered.
void Reset() {
    for (std::atomic<uint64_t>* count :
         {&g_registered, &g_frames, &g_steps, &g_updated, &g_asleep, &g_roundRobin, &g_commandsQueued})
        count->store(0, std::memory_order_relaxed);
}

}  // namespace FamilyARunCounts
