#pragma once

// What the engine keeps of an actor's modes beyond its mode code: whether its ambient
// animation is held back, when it last took a mode, its mode index and its mode records
// (each with a name text). Kept by entity id; an entity nobody set answers no suppression, no
// stamp, index -1 and no records.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

struct EntityModeRecord {
    const char* name = "";
    int32_t modeWord = 0;
    uint64_t key = 0;       // the key the mode's animations are chosen by
    float distance = 0.0f;  // how near the mode's subject is; 0 while the mode has none
};

struct EntityModes {
    uint8_t ambientSuppressed = 0;
    GameTime modeStamp = kNeverTime;
    int32_t modeIndex = -1;
    const EntityModeRecord* records = nullptr;  // not owned
    int32_t recordCount = 0;
};

namespace Entity {

bool IsAmbientSuppressed(const WorldEntity* entity);
// Whether `stamp` lies no more than `span` before the entity's now (a stamp never set does not).
bool IsStampWithin(const WorldEntity* entity, GameTime span, GameTime stamp);
GameTime GetModeStamp(const WorldEntity* entity);
int32_t GetModeIndex(const WorldEntity* entity);
int32_t GetModeRecordCount(const WorldEntity* entity);
// The record at the index, or null outside the records.
const EntityModeRecord* GetModeRecord(const WorldEntity* entity, int32_t index);
// The record of the entity's mode index, or null.
const EntityModeRecord* GetCurrentModeRecord(const WorldEntity* entity);
void SetModes(const WorldEntity* entity, const EntityModes& modes);
void ResetModes();

}  // namespace Entity
