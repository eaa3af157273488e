/*
 * Tallies what hits and facts did across the process and turns the result into one line of text.
 * The Note functions add to relaxed atomics, so jobs can call them at once without a lock, while
 * Read copies the tallies into a plain Counts and Reset zeroes them. DescribeHits joins such a
 * copy with a walk over the world's characters, and a static registration hands it to the run
 * summary. Nothing orders one tally against another, so a Read made while jobs still count can mix
 * moments.
 */
#include "character/core/hit_run_counts.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>

#include "character/character_fwd.h"
#include "character/class/gather_world_handles.h"
#include "character/core/character_reads.h"
#include "engine/core/run_summary.h"
#include "engine/world/entity.h"
#include "options/frame_state.h"

namespace {

std::atomic<uint64_t> g_factWrites{0};
std::atomic<uint64_t> g_eventMessages{0};
std::atomic<uint64_t> g_downs{0};
std::atomic<uint64_t> g_hitsTaken{0};
std::atomic<uint64_t> g_pointsApplied{0};
std::atomic<uint64_t> g_reactions{0};
std::atomic<uint64_t> g_alliesAlerted{0};
std::atomic<uint64_t> g_eventFacts{0};
std::atomic<uint64_t> g_impactEffectsQueued{0};
std::atomic<uint64_t> g_groupAlerts{0};
std::atomic<uint64_t> g_groupKnowledgeFacts{0};

void Add(std::atomic<uint64_t>* count, uint64_t n) {
    count->fetch_add(n, std::memory_order_relaxed);
}

uint64_t Load(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// Sizes the stack array in DescribeHits and is passed with it as the capacity, so the line covers
// at most 256 handles.
constexpr int32_t kMostCharacters = 256;

const RunSummary::Registration kHitSummary{"hits", &DescribeHits};

}  // namespace

namespace HitRunCounts {

void NoteFactWrite() {
    g_factWrites.fetch_add(1, std::memory_order_relaxed);
}

// A down is counted in both tallies: three messages, one of them a down, add 3 and 1.
void NoteEventMessage(bool down) {
    g_eventMessages.fetch_add(1, std::memory_order_relaxed);
    if (down) g_downs.fetch_add(1, std::memory_order_relaxed);
}

void NoteHitTaken() {
    Add(&g_hitsTaken, 1);
}

// Without the test, -5 cast to unsigned would wrap and lower the total by 5.
void NotePointsApplied(int32_t points) {
    if (points > 0) Add(&g_pointsApplied, static_cast<uint64_t>(points));
}

void NoteReaction() {
    Add(&g_reactions, 1);
}

void NoteAllyAlerted() {
    Add(&g_alliesAlerted, 1);
}

void NoteEventFacts() {
    Add(&g_eventFacts, 1);
}

void NoteImpactEffectQueued() {
    Add(&g_impactEffectsQueued, 1);
}

void NoteGroupAlertRaised() {
    Add(&g_groupAlerts, 1);
}

void NoteGroupKnowledgeFact() {
    Add(&g_groupKnowledgeFacts, 1);
}

// The values are positional and have to follow the field order of Counts; a swapped pair would
// still compile and be reported under the wrong label.
Counts Read() {
    return Counts{Load(g_factWrites),    Load(g_eventMessages),      Load(g_downs),
                  Load(g_hitsTaken),     Load(g_pointsApplied),      Load(g_reactions),
                  Load(g_alliesAlerted), Load(g_eventFacts),         Load(g_impactEffectsQueued),
                  Load(g_groupAlerts),   Load(g_groupKnowledgeFacts)};
}

// A tally missing from this list would carry its old value past a reset.
void Reset() {
    for (std::atomic<uint64_t>* count :
         {&g_factWrites, &g_eventMessages, &g_downs, &g_hitsTaken, &g_pointsApplied, &g_reactions,
          &g_alliesAlerted, &g_eventFacts, &g_impactEffectsQueued, &g_groupAlerts, &g_groupKnowledgeFacts})
        count->store(0, std::memory_order_relaxed);
}

}  // namespace HitRunCounts

std::string DescribeHits() {
    EntityHandle handles[kMostCharacters];
    const int32_t found = GatherWorldHandles(handles, kMostCharacters);
    int32_t characters = 0;
    GameTime lowest = 0;
    for (int32_t i = 0; i < found; ++i) {
        const Character* character = CastToCharacter(handles[i].Resolve());
        if (character == nullptr) continue;
        // The first character seeds the minimum, so the initial 0 cannot win: fact frames 120 and
        // 118 give 118.
        lowest = characters == 0 ? FactFrameOf(character) : std::min(lowest, FactFrameOf(character));
        ++characters;
    }
    if (characters == 0) return "";
    const FrameState* frame = GetFrameState();
    const uint64_t now = frame != nullptr ? frame->frameCounter : 0;
    const HitRunCounts::Counts counts = HitRunCounts::Read();
    return std::to_string(characters) + " characters at fact frame " + std::to_string(lowest) + " of frame " +
           std::to_string(now) + ", " + std::to_string(counts.factWrites) + " fact refreshes wrote; " +
           std::to_string(counts.eventMessages) + " event messages, " + std::to_string(counts.hitsTaken) +
           " hits taken, " + std::to_string(counts.pointsApplied) + " points applied, " +
           std::to_string(counts.reactions) + " reactions started, " + std::to_string(counts.alliesAlerted) +
           " allies alerted (" + std::to_string(counts.groupAlerts) + " group alerts raised), " +
           std::to_string(counts.eventFacts) + " event facts written, " +
           std::to_string(counts.impactEffectsQueued) + " impact effects queued, " +
           std::to_string(counts.downs) + " characters down, " + std::to_string(counts.groupKnowledgeFacts) +
           " group-knowledge facts";
}
