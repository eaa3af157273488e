#pragma once

// The engine's state record of an entity: the start word the game sets once the entity is
// set up, the entity's mode and its per-entity option. The engine gives one to every entity
// it spawns; an entity built otherwise has none until given one.

#include <cstdint>

class WorldEntity;

struct EngineStateRecord {
    int32_t startWord = 0;
    int32_t mode = 0;
    uint8_t option = 0;
    uint8_t flag = 0;            // the engine's flag call
    uint8_t occupantActive = 0;  // the entity rides a live target (its occupant updated on one)
    // The state the engine asks the entity's state object for (0: none), the one it is in, and
    // how many switches were made.
    int32_t askedState = 0;
    int32_t state = 0;
    uint32_t stateSwitches = 0;
};

namespace Entity {

// The entity's record, or null while it has none.
EngineStateRecord* GetEngineStateRecord(const WorldEntity* entity);
// Gives the entity its record (the one it has when called again); null when memory runs out.
EngineStateRecord* CreateEngineStateRecord(const WorldEntity* entity);
// The engine's per-entity option and mode calls; nothing for an entity without a record.
void SetEntityOption(const WorldEntity* entity, bool on);
void SetEntityMode(const WorldEntity* entity, int32_t mode);
void SetEntityFlag(const WorldEntity* entity, bool on);
// Puts the entity's state object in the state, blended over `blend` (-1: the engine's own);
// nothing for an entity without a record.
void SwitchEngineState(const WorldEntity* entity, int32_t state, float blend);

}  // namespace Entity
