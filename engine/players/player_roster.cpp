/*
 * Stores one entry per player slot in a static roster, plus a count of script notifications. A
 * separate present flag decides whether Get returns an entry, so a stored entry with default
 * fields still counts as set. Only the counter is atomic; the entries have no lock.
 */
#include "engine/players/player_roster.h"

#include <atomic>

namespace {

struct Roster {
    PlayerRosterEntry entries[PlayerRoster::kMaxPlayers];
    bool present[PlayerRoster::kMaxPlayers] = {};
    std::atomic<uint32_t> notifications{0};
};

Roster& TheRoster() {
    static Roster roster;
    return roster;
}

int32_t SlotOf(int32_t index) {
    // Index -1 and index 0 share slot 0; any other negative index stays negative and is refused by
    // the callers' range check.
    return index == PlayerRoster::kPrimary ? 0 : index;
}

}  // namespace

namespace PlayerRoster {

const PlayerRosterEntry* Get(int32_t index) {
    const int32_t slot = SlotOf(index);
    if (slot < 0 || slot >= kMaxPlayers) return nullptr;
    const Roster& roster = TheRoster();
    return roster.present[slot] ? &roster.entries[slot] : nullptr;
}

void Set(int32_t index, const PlayerRosterEntry* entry) {
    const int32_t slot = SlotOf(index);
    if (slot < 0 || slot >= kMaxPlayers) return;
    Roster& roster = TheRoster();
    roster.present[slot] = entry != nullptr;
    // The entry is copied, so the caller's may go; a pointer from an earlier Get shows the new
    // contents.
    roster.entries[slot] = entry != nullptr ? *entry : PlayerRosterEntry{};
}

void NotifyScript(uint64_t context) {
    (void)context;
    TheRoster().notifications.fetch_add(1, std::memory_order_relaxed);
}

uint32_t ScriptNotifications() {
    return TheRoster().notifications.load(std::memory_order_relaxed);
}

void Reset() {
    Roster& roster = TheRoster();
    for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
        roster.present[slot] = false;
        roster.entries[slot] = PlayerRosterEntry{};
    }
    roster.notifications.store(0, std::memory_order_relaxed);
}

}  // namespace PlayerRoster
