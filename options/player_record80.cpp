#include "options/player_record80.h"

#include <cstring>

namespace {
PlayerRecord80 g_players[PlayerRecord80::kPlayerCount];
}

const uint8_t PlayerRecord80::kDefaultValue[16] = {};
uint8_t PlayerRecord80::StepsPaused = 0;

PlayerRecord80* PlayerRecord80::ByIndex(int32_t index) { return &g_players[index]; }

void PlayerRecord80::Reset(PlayerRecord80* record, int32_t index) {
    record->lock.LockExclusive();
    record->index = index;
    record->stateA = 0;
    record->stateB = 0;
    record->stateC = 0;
    std::memcpy(record->value, kDefaultValue, sizeof(record->value));
    record->lock.UnlockExclusive();
}

void PlayerRecord80::Step(PlayerRecord80* record) {
    if (StepsPaused != 0) return;
    record->lock.LockExclusive();
    record->lock.UnlockExclusive();
}
