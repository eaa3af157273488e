#pragma once

// The networked game as the application's answers see it: its 64-entry player table (each
// entry a player's handle and name key), the networked-mode word, and the networked-game object
// with its second flag and event routine. The networked-game flag is NetworkSessionFlag; the
// table is read only while it is set. Also the engine's online checks: a forced-offline switch,
// the identifier a query writes against the engine's own, and the online option bytes.

#include <cstdint>

#include "engine/world/entity.h"

struct NetworkPlayerEntry {
    EntityHandle handle;
    uint64_t nameKey = 0;
};

struct NetworkPlayerTable {
    static constexpr int32_t kCapacity = 64;
    NetworkPlayerEntry* entries[kCapacity];
};

// The networked game's mode; 2 is the mode the application tests for.
extern int32_t NetworkedModeWord;

struct NetworkGame {
    uint8_t secondFlag = 0;
    // The engine accepts questions about its players while this is set.
    uint8_t acceptsPlayerQueries = 0;
    uint32_t events = 0;  // events handed to its routine
    uint64_t lastEvent[2] = {};
    // The networked game's event routine: the event is kept and out = its receipt, the
    // number of events handed over so far.
    static uint64_t* ForwardEvent(NetworkGame* game, uint64_t* out, uint64_t a, uint64_t b);
};

namespace Session {
NetworkPlayerTable* GetNetworkPlayerTable();
// The entry at index 0 to 63, or null (an empty entry or an index outside the table).
NetworkPlayerEntry* GetPlayerEntry(NetworkPlayerTable* table, int32_t index);
// The networked-game object while a networked game is active (NetworkSessionFlag), else null.
NetworkGame* GetNetworkGame();
// The engine's own test of a handle: whether it resolves to a live entity.
bool IsEnginePlayerHandle(const EntityHandle& handle);
void ResetNetworkGame();
}  // namespace Session

// The engine's online checks.
namespace OnlineChecks {
extern uint8_t forcedOffline;
// The identifier the engine's query writes and the engine's own identifier word.
extern uint32_t queriedIdentifier;
extern uint32_t identifierWord;
// The online option byte of the engine's fixed key and the byte of its option defaults.
extern uint8_t optionByte;
extern uint8_t defaultOptionByte;
bool IsOfflineForced();
uint32_t* QueryIdentifier(uint32_t* out);
void Reset();
}  // namespace OnlineChecks
