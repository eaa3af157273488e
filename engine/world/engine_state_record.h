#pragma once

// The engine's state record of an entity: the start word the game sets once the entity is
// set up, the entity's mode and its per-entity option. The engine gives one to every entity
// it spawns; an entity built otherwise has none until given one.

#include <cstdint>

#include "engine/world/entity_state_object.h"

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
    // The name the engine gives the state it holds the entity in (0: none named).
    uint64_t stateId = 0;
    // The object whose handlers see the switches (none until the entity's class gives them).
    EntityStateObject stateObject;
    uint32_t poseChecks = 0;  // the pose checks a readiness test ran
    // What the engine's numbered base tests answer (bit n: test n passes), and whether the
    // entity is in the engine's state B.
    uint32_t baseTestAnswers = 0;
    uint8_t stateB = 0;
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
// Puts the entity's state object in the state, blended over `blend` (-1: the engine's own):
// its handlers leave the old state and enter the new one; nothing for an entity without a
// record.
void SwitchEngineState(const WorldEntity* entity, int32_t state, float blend);

// The engine's tests of an entity that a character's readiness asks: held by the engine (its
// engine state), a state switch asked but not yet made, and an action accepted (the entity's
// option); and the pose check a ready character runs, whose answer no caller reads (the record
// counts it).
bool IsHeldByEngine(const WorldEntity* entity);
bool IsStateSwitchPending(const WorldEntity* entity);
bool AcceptsAction(const WorldEntity* entity);
void CheckPose(const WorldEntity* entity);
// The engine's base test `which` of the entity: nonzero when it passes; 0 for a test number
// outside 0 to 31 and for an entity without a record.
int32_t BaseTest(const WorldEntity* entity, int32_t which);
// True while the entity is in the engine's state B; false without a record.
bool TestStateB(const WorldEntity* entity);

}  // namespace Entity
