/*
 * Keeps player pointers packed from index 0 in a fixed array, with count marking the used part and
 * localIndex the local player.
 */
#include "engine/players/player_registry.h"

PlayerObject* PlayerRegistry::GetRecord(PlayerRegistry* registry, int32_t index) {
    // With no local player, localIndex is -1 as well, so the range check below returns null.
    if (index == -1) index = registry->localIndex;
    if (index < 0 || index >= registry->count) return nullptr;
    return registry->players[index];
}

WorldEntity* PlayerRegistry::GetControlledEntity(const PlayerObject* record) {
    return record == nullptr ? nullptr : record->controlled.Resolve();
}

bool PlayerRegistry::Add(PlayerRegistry* registry, PlayerObject* player, bool local) {
    if (registry->count == kCapacity) return false;
    // Read before count grows, so it equals the slot filled next.
    if (local) registry->localIndex = registry->count;
    registry->players[registry->count++] = player;
    return true;
}

void PlayerRegistry::Clear(PlayerRegistry* registry) {
    registry->count = 0;
    registry->localIndex = -1;
}

PlayerRegistry* GetPlayerRegistry() {
    static PlayerRegistry registry{{}, 0, -1};
    return &registry;
}
