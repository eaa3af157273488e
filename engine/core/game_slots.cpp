/*
 * Hands out one static slot table, zeroed at start and reset.
 */
#include "engine/core/game_slots.h"

namespace {
EngineGameSlots g_gameSlots = {};
}  // namespace

EngineGameSlots* GetEngineGameSlots() {
    return &g_gameSlots;
}

void ResetEngineGameSlotsForTests() {
    g_gameSlots = {};
}
