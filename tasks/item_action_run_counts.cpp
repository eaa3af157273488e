/*
 * Keeps one tally, guarded by a mutex, of ticks noted with reason 0 and of ticks for other
 * reasons, and turns it into a line of text. NoteReason adds to the tally, and the readers copy it
 * out under the same lock. DescribeItemActions, registered with the run summary, formats those
 * copies after the locks are released.
 */
#include "tasks/item_action_run_counts.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "engine/core/run_summary.h"

namespace {

// Every reason the task can answer fits.
constexpr size_t kMostReasons = 48;

struct Counts {
    std::mutex lock;
    uint64_t clear = 0;
    ItemActionRunCounts::ReasonCount reasons[kMostReasons] = {};
    size_t reasonCount = 0;
    // Ticks whose reason found the table full. ReadReasons reports them as one last entry with
    // reason 0, which no table entry can have.
    uint64_t unlisted = 0;
};

// Built on the first call, so the mutex exists however early in static initialisation a caller
// arrives.
Counts& GetCounts() {
    static Counts counts;
    return counts;
}

const RunSummary::Registration kItemActionSummary{"item actions", &DescribeItemActions};

}  // namespace

namespace ItemActionRunCounts {

void NoteReason(uint64_t reason) {
    Counts& counts = GetCounts();
    const std::lock_guard<std::mutex> hold(counts.lock);
    if (reason == 0) {
        ++counts.clear;
        return;
    }
    for (size_t i = 0; i < counts.reasonCount; ++i) {
        if (counts.reasons[i].reason != reason) continue;
        ++counts.reasons[i].count;
        return;
    }
    if (counts.reasonCount == kMostReasons) {
        ++counts.unlisted;
        return;
    }
    counts.reasons[counts.reasonCount++] = ReasonCount{reason, 1};
}

uint64_t ClearTicks() {
    Counts& counts = GetCounts();
    const std::lock_guard<std::mutex> hold(counts.lock);
    return counts.clear;
}

std::vector<ReasonCount> ReadReasons() {
    Counts& counts = GetCounts();
    const std::lock_guard<std::mutex> hold(counts.lock);
    std::vector<ReasonCount> reasons(counts.reasons, counts.reasons + counts.reasonCount);
    if (counts.unlisted != 0) reasons.push_back(ReasonCount{0, counts.unlisted});
    return reasons;
}

void Reset() {
    Counts& counts = GetCounts();
    const std::lock_guard<std::mutex> hold(counts.lock);
    counts.clear = 0;
    // Old entries stay in the array beyond reasonCount, where no reader looks, and later reasons
    // overwrite them.
    counts.reasonCount = 0;
    counts.unlisted = 0;
}

}  // namespace ItemActionRunCounts

std::string DescribeItemActions() {
    const uint64_t clear = ItemActionRunCounts::ClearTicks();
    const std::vector<ItemActionRunCounts::ReasonCount> reasons = ItemActionRunCounts::ReadReasons();
    uint64_t ticks = clear;
    std::string blocked;
    for (const ItemActionRunCounts::ReasonCount& r : reasons) {
        ticks += r.count;
        char part[64];
        // With 5 clear ticks and reason 0x1a noted 3 times, the line becomes "8 ticks, 5 with
        // nothing blocking; blocked by 1a 3".
        std::snprintf(part, sizeof(part), "%s%" PRIx64 " %" PRIu64, blocked.empty() ? "" : ", ", r.reason,
                      r.count);
        blocked += part;
    }
    if (ticks == 0) return "";
    std::string line = std::to_string(ticks) + " ticks, " + std::to_string(clear) + " with nothing blocking";
    if (!blocked.empty()) line += "; blocked by " + blocked;
    return line;
}
