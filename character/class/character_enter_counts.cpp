/*
 * Tallies what characters do on entering and turns the totals into one summary line. Note and
 * NoteRecordEntries add to the counters, Read copies them into a plain struct, and Describe,
 * registered during static initialisation, formats that copy. The atomics use relaxed order
 * because the counters guard no other data, so a Read made while others are counting may mix
 * values from different moments.
 */
#include "character/class/character_enter_counts.h"

#include <atomic>
#include <string>

#include "engine/core/run_summary.h"

namespace {

// Sized from the last enumerator: an event added after kLabel would index past the array unless
// this changes too.
constexpr int32_t kEventCount = static_cast<int32_t>(CharacterEnterCounts::Event::kLabel) + 1;
std::atomic<uint64_t> g_events[kEventCount];
// Kept apart from the events because it grows by a given amount, not by one per call.
std::atomic<uint64_t> g_recordEntries{0};

uint64_t Of(CharacterEnterCounts::Event event) {
    return g_events[static_cast<int32_t>(event)].load(std::memory_order_relaxed);
}

// "14 entered; 1 named a start clip (0 set its parameter), 1 named a start hook (0 fired), ..."
std::string Describe() {
    const CharacterEnterCounts::Counts c = CharacterEnterCounts::Read();
    // The entered count alone decides; at zero the other counters are not reported, whatever they
    // hold.
    if (c.entered == 0) return "";
    return std::to_string(c.entered) + " entered; " + std::to_string(c.startClips) + " named a start clip (" +
           std::to_string(c.startClipParameters) + " set its parameter), " +
           std::to_string(c.startHooksNamed) + " named a start hook (" + std::to_string(c.startHooksFired) +
           " fired), " + std::to_string(c.identitiesTaken) + " took their description's identity, " +
           std::to_string(c.placementsRefused) + " kept from a stored placement, " +
           std::to_string(c.enterParameters) + " registered the enter parameter, " +
           std::to_string(c.recordEntries) + " record registry entries, " +
           std::to_string(c.nearestPointUses) + " took the nearest interaction point, " +
           std::to_string(c.announcements) + " announced themselves, " + std::to_string(c.labels) +
           " labelled";
}

const RunSummary::Registration kEntriesSummary{"character entries", &Describe};

}  // namespace

namespace CharacterEnterCounts {

void Note(Event event) {
    g_events[static_cast<int32_t>(event)].fetch_add(1, std::memory_order_relaxed);
}

void NoteRecordEntries(int32_t entries) {
    // A negative count converted to uint64_t would wrap to a huge number, so only positive ones
    // are added.
    if (entries > 0) g_recordEntries.fetch_add(static_cast<uint64_t>(entries), std::memory_order_relaxed);
}

Counts Read() {
    Counts c;
    c.entered = Of(Event::kEntered);
    c.startClips = Of(Event::kStartClip);
    c.startClipParameters = Of(Event::kStartClipParameter);
    c.startHooksNamed = Of(Event::kStartHookNamed);
    c.startHooksFired = Of(Event::kStartHookFired);
    c.identitiesTaken = Of(Event::kIdentityTaken);
    c.placementsRefused = Of(Event::kPlacementRefused);
    c.enterParameters = Of(Event::kEnterParameter);
    c.recordEntries = g_recordEntries.load(std::memory_order_relaxed);
    c.nearestPointUses = Of(Event::kNearestPointUse);
    c.announcements = Of(Event::kAnnouncement);
    c.labels = Of(Event::kLabel);
    return c;
}

void Reset() {
    // Each counter is cleared separately, so a Note running meanwhile may land before or after its
    // own reset.
    for (std::atomic<uint64_t>& event : g_events) event.store(0, std::memory_order_relaxed);
    g_recordEntries.store(0, std::memory_order_relaxed);
}

}  // namespace CharacterEnterCounts
