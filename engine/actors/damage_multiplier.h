#pragma once

// What a hit on an actor is multiplied by: 1 unless the engine gave the actor its own.

#include "engine/world/entity.h"

namespace Actor {

constexpr int32_t kMaxDamageMultipliers = 64;

// 1 for null and for an actor without a multiplier of its own.
float GetDamageMultiplier(const WorldEntity* actor);
// A multiplier of 1 forgets the actor's own; false when the table is full.
bool SetDamageMultiplier(const WorldEntity* actor, float multiplier);
void ResetDamageMultipliers();

}  // namespace Actor
