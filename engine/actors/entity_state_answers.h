#pragma once

// What the engine answers about an actor's state beyond the entity's own fields: its state
// code, two state flags and two blocks. Kept by entity id; the engine's controllers and tests
// set them, and an entity nobody set answers 0 and false.

#include <cstdint>

#include "engine/world/entity.h"

struct EntityStateAnswers {
    int32_t stateCode = 0;
    uint8_t flagC = 0;
    uint8_t flagD = 0;
    uint8_t blockA = 0;
    uint8_t blockB = 0;
    uint8_t flagB = 0;
};

namespace Entity {

int32_t QueryStateCode(const WorldEntity* entity);
bool QueryStateFlagB(const WorldEntity* entity);
bool QueryStateFlagC(const WorldEntity* entity);
bool QueryStateFlagD(const WorldEntity* entity);
bool QueryBlockA(const WorldEntity* entity);
bool QueryBlockB(const WorldEntity* entity);
void SetStateAnswers(const WorldEntity* entity, const EntityStateAnswers& answers);
void ResetStateAnswers();
// The entity started a step out of something's way; the steps started since the last reset.
void OnStepStarted(const WorldEntity* entity);
uint64_t CountStepsStarted();
void ResetStepsStarted();

}  // namespace Entity
