#pragma once

// The aimed use of a held item: the chance a use aimed at a target starts from, before the
// character's own factors scale it.

#include "engine/world/entity.h"

class Character;
struct ActionRecord;

namespace AimedUse {

constexpr float kDefaultBaseChance = 1.0f;

// The base chance of the character's aimed use against the target (0 means it cannot hit).
// Nothing here scales it yet: every use starts from the default.
float ComputeBaseChance(const Character* character, const WorldEntity* target, const ActionRecord* record,
                        char* reasons);

}  // namespace AimedUse
