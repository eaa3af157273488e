#include "character/core/hit_run_counts.h"

#include <algorithm>
#include <atomic>

#include "character/class/character.h"
#include "engine/core/run_summary.h"
#include "options/frame_state.h"

namespace {

std::atomic<uint64_t> g_factWrites{0};
std::atomic<uint64_t> g_eventMessages{0};
std::atomic<uint64_t> g_downs{0};

constexpr int32_t kMostCharacters = 256;

const RunSummary::Registration kHitSummary{"hits", &DescribeHits};

}  // namespace

namespace HitRunCounts {

void NoteFactWrite() {
    g_factWrites.fetch_add(1, std::memory_order_relaxed);
}

void NoteEventMessage(bool down) {
    g_eventMessages.fetch_add(1, std::memory_order_relaxed);
    if (down) g_downs.fetch_add(1, std::memory_order_relaxed);
}

Counts Read() {
    return Counts{g_factWrites.load(std::memory_order_relaxed),
                  g_eventMessages.load(std::memory_order_relaxed), g_downs.load(std::memory_order_relaxed)};
}

void Reset() {
    g_factWrites.store(0, std::memory_order_relaxed);
    g_eventMessages.store(0, std::memory_order_relaxed);
    g_downs.store(0, std::memory_order_relaxed);
}

}  // namespace HitRunCounts

std::string DescribeHits() {
    EntityHandle handles[kMostCharacters];
    const int32_t found = GatherWorldHandles(handles, kMostCharacters);
    int32_t characters = 0;
    GameTime lowest = 0;
    for (int32_t i = 0; i < found; ++i) {
        const Character* character = Character::Cast(handles[i].Resolve());
        if (character == nullptr) continue;
        lowest = characters == 0 ? character->factFrame : std::min(lowest, character->factFrame);
        ++characters;
    }
    if (characters == 0) return "";
    const FrameState* frame = GetFrameState();
    const uint64_t now = frame != nullptr ? frame->frameCounter : 0;
    const HitRunCounts::Counts counts = HitRunCounts::Read();
    return std::to_string(characters) + " characters at fact frame " + std::to_string(lowest) + " of frame " +
           std::to_string(now) + ", " + std::to_string(counts.factWrites) + " fact refreshes wrote; " +
           std::to_string(counts.eventMessages) + " event messages, " + std::to_string(counts.downs) +
           " characters down";
}
