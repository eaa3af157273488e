/*
 * Keeps four static player records, maps an entity to its record and turns a record's raw bytes
 * into a position and rotation. Reset writes under the exclusive lock and Read copies under the
 * shared one, so a read cannot see a half-finished reset. ForEntity takes no record lock.
 */
#include "options/player_record80.h"

#include <cmath>
#include <cstring>

#include "engine/platform/session.h"
#include "engine/world/world.h"

namespace {
PlayerRecord80 g_players[PlayerRecord80::kPlayerCount];
}

const uint8_t PlayerRecord80::kDefaultValue[16] = {};
uint8_t PlayerRecord80::StepsPaused = 0;

PlayerRecord80* PlayerRecord80::ByIndex(int32_t index) {
    return &g_players[index];
}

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

PlayerRecord80* PlayerRecord80::ForEntity(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    if (IsNetworkedSession()) {
        const SessionPlayerTable* table = GetSessionPlayerTable();
        // A null table skips the loop, and the scan ends at the smaller of the table's count and
        // four, keeping the index given to ByIndex within 0 to 3.
        for (int32_t slot = 0; table != nullptr && slot < table->count && slot < kPlayerCount; ++slot) {
            const SessionPlayer* player = table->players[slot];
            if (player != nullptr && player->entity.Resolve() == entity) return ByIndex(slot);
        }
        return nullptr;
    }
    return entity == GetPlayerCharacter() ? ByIndex(0) : nullptr;
}

bool PlayerRecord80::Read(PlayerRecord80* record, FocusTransform* out) {
    record->lock.LockShared();
    const bool valid = record->stateA != 0;
    if (valid) {
        float value[4];
        std::memcpy(value, record->value, sizeof(value));
        out->position = Vec4{value[0], value[1], value[2], 1.0f};
        // A quaternion holds half the angle: a heading of 1.5708 gives y and w of about 0.7071, a
        // quarter turn.
        const float half = 0.5f * value[3];
        out->rotation = Quat{0.0f, std::sin(half), 0.0f, std::cos(half)};
    }
    record->lock.UnlockShared();
    return valid;
}
