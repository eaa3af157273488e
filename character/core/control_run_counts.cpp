#include "character/core/control_run_counts.h"

#include <atomic>

#include "character/class/character.h"
#include "engine/core/run_summary.h"

namespace {

std::atomic<uint64_t> g_requests{0};
std::atomic<uint64_t> g_markedStamps{0};
std::atomic<uint64_t> g_optionRefreshes{0};

constexpr int32_t kMostCharacters = 256;

const RunSummary::Registration kControlSummary{"control", &DescribeControl};

}  // namespace

namespace ControlRunCounts {

void NoteRequest() {
    g_requests.fetch_add(1, std::memory_order_relaxed);
}
void NoteMarkedStamp() {
    g_markedStamps.fetch_add(1, std::memory_order_relaxed);
}
void NoteOptionRefresh() {
    g_optionRefreshes.fetch_add(1, std::memory_order_relaxed);
}

Counts Read() {
    return Counts{g_requests.load(std::memory_order_relaxed), g_markedStamps.load(std::memory_order_relaxed),
                  g_optionRefreshes.load(std::memory_order_relaxed)};
}

void Reset() {
    g_requests.store(0, std::memory_order_relaxed);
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
        const Character* character = Character::Cast(handles[i].Resolve());
        if (character == nullptr) continue;
        ++characters;
        if (Character::CanActNow(character)) ++mayAct;
    }
    return std::to_string(counts.requests) + " requests, " + std::to_string(counts.markedStamps) +
           " marked-target stamps, " + std::to_string(counts.optionRefreshes) + " option refreshes; " +
           std::to_string(mayAct) + " of " + std::to_string(characters) + " characters may act";
}
