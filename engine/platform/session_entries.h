#pragma once

// The networked session's entries as message routing sees them: up to 64 slots, each local or
// remote, with its player number and group, one of them the default entry. Messages routed to
// other machines are kept in the order they were routed, so a caller can read them back; an
// offline session has no entries, and tests fill some to make it networked.

#include <cstdint>
#include <vector>

struct SessionEntry {
    uint8_t local;
    int32_t playerNumber;
    int32_t group;

    static bool IsLocal(const SessionEntry* entry) { return entry->local != 0; }
    static int32_t GetPlayerNumber(const SessionEntry* entry) { return entry->playerNumber; }
};

constexpr int32_t kSessionEntryCount = 64;

namespace Session {
// Null when the session has no default entry.
const SessionEntry* GetDefaultEntry();
// The entry of a player index (its slot), or null.
const SessionEntry* GetEntryByIndex(int32_t index);
// The entry in slot 0..63, or null.
const SessionEntry* GetEntryAt(int32_t slot);
void SetEntry(int32_t slot, const SessionEntry& entry);
void SetDefaultEntry(int32_t slot);
void ClearEntries();
}  // namespace Session

// A message handed to the session for other machines.
struct RoutedMessage {
    uint64_t name;
    uint64_t recipient;
    int32_t flag;
    int32_t playerNumber;  // -1: whoever owns the recipient
    uint64_t playerMask[2];
    int32_t argCount;
};

namespace SessionRouting {
void Route(const RoutedMessage& message);
std::vector<RoutedMessage> Routed();
void Reset();
}  // namespace SessionRouting
