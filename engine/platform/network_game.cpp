#include "engine/platform/network_game.h"

#include "engine/platform/session.h"

int32_t NetworkedModeWord = 0;

namespace {
NetworkPlayerTable g_players{};
NetworkGame g_game;
}  // namespace

uint64_t* NetworkGame::ForwardEvent(NetworkGame* game, uint64_t* out, uint64_t a, uint64_t b) {
    game->lastEvent[0] = a;
    game->lastEvent[1] = b;
    ++game->events;
    *out = game->events;
    return out;
}

namespace Session {

NetworkPlayerTable* GetNetworkPlayerTable() {
    return &g_players;
}

NetworkPlayerEntry* GetPlayerEntry(NetworkPlayerTable* table, int32_t index) {
    if (table == nullptr || index < 0 || index >= NetworkPlayerTable::kCapacity) return nullptr;
    return table->entries[index];
}

NetworkGame* GetNetworkGame() {
    return IsNetworkedSession() ? &g_game : nullptr;
}

bool IsEnginePlayerHandle(const EntityHandle& handle) {
    return handle.IsLive();
}

void ResetNetworkGame() {
    g_players = NetworkPlayerTable{};
    g_game = NetworkGame{};
    NetworkedModeWord = 0;
}

}  // namespace Session

namespace OnlineChecks {

uint8_t forcedOffline = 0;
uint32_t queriedIdentifier = 0;
uint32_t identifierWord = 0;
uint8_t optionByte = 0;
uint8_t defaultOptionByte = 0;

bool IsOfflineForced() {
    return forcedOffline != 0;
}

uint32_t* QueryIdentifier(uint32_t* out) {
    *out = queriedIdentifier;
    return out;
}

void Reset() {
    forcedOffline = 0;
    queriedIdentifier = 0;
    identifierWord = 0;
    optionByte = 0;
    defaultOptionByte = 0;
}

}  // namespace OnlineChecks
