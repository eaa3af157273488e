#pragma once

// The process-wide per-player table of 80-byte records.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/transform.h"

class WorldEntity;

// What a player record reads as: where the player is and which way it turns. A character's
// focus adds the value its source gives and a copy of the named settings record.
struct FocusTransform {
    static constexpr int32_t kSettingsBytes = 132;
    Vec4 position;
    Quat rotation;
    int32_t value;
    uint8_t settings[kSettingsBytes];
};

struct PlayerRecord80 {
    static constexpr int32_t kPlayerCount = 4;

    RwLock lock;
    int32_t index;
    int32_t stateA;
    int32_t stateB;
    int32_t stateC;
    uint8_t value[16];

    // The default value Reset copies into a record.
    static const uint8_t kDefaultValue[16];

    // The index-th record; the caller keeps the index below kPlayerCount.
    static PlayerRecord80* ByIndex(int32_t index);
    // Stores the index, clears the three state fields and copies the default value in, with
    // the record's lock held exclusively.
    static void Reset(PlayerRecord80* record, int32_t index);
    // The record's per-frame step under its lock; nothing while StepsPaused is set.
    static void Step(PlayerRecord80* record);
    // The record of the player who plays `entity`: in a networked session the slot of the
    // session player whose entity it is, else slot 0 for the player character; null for any
    // other entity (and for a session player past the table's slots).
    static PlayerRecord80* ForEntity(const WorldEntity* entity);
    // Under the lock: false, leaving `out` as it is, for a record not in use (stateA 0); else
    // the position its value holds (three floats) and the rotation about the vertical that
    // its fourth float names as a heading in radians (0 faces +z).
    static bool Read(PlayerRecord80* record, FocusTransform* out);

    // Set: the per-player records are left as they are each frame.
    static uint8_t StepsPaused;
};
