#pragma once

// What the session keeps of its players' milestones: how often each player reached each one,
// and, for the local player, the list of reached milestones with a 16-bit value each. Beside it
// the session's readiness, its side and its mode as milestone code asks them.

#include <cstdint>

class SessionPlayer;

struct MilestoneListEntry {
    uint64_t id;
    uint16_t value;
};

struct LocalMilestoneList {
    static constexpr int32_t kCapacity = 64;
    MilestoneListEntry entries[kCapacity];
    uint8_t count;
};

namespace MilestoneProgress {

int32_t TimesReached(const SessionPlayer* player, uint64_t id);
// Counts one more reach; a local player's list gains the id (once).
void MarkReached(const SessionPlayer* player, uint64_t id, bool local);
// The value reported for the id (the low 16 bits), kept in the local list's entry.
void ReportProgress(const SessionPlayer* player, uint64_t id, uint64_t key, int32_t value, bool local);
const LocalMilestoneList* ListForLocalPlayer();
int32_t ReportCount();
void Reset();

}  // namespace MilestoneProgress

namespace Session {
// Whether the session is ready for its players' progress (true unless set), whether this
// machine is the local side (true unless set), and the engine's session mode.
bool IsReady();
void SetReady(bool ready);
bool IsLocal();
void SetLocal(bool local);
int32_t GetMode();
}  // namespace Session
