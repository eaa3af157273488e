#pragma once

// The engine's pair check: whether two entities may act together under a pair key. Two
// distinct live entities pass under any key but 0 (no pair) unless the key was refused for
// one of them.

#include <cstdint>

#include "engine/world/entity.h"

namespace PairCheck {
bool Passes(const WorldEntity* a, const WorldEntity* b, uint64_t key);
// The key no longer pairs the entity with anyone (a used-up or forbidden pairing).
void Refuse(const WorldEntity* entity, uint64_t key);
void Reset();
}  // namespace PairCheck
