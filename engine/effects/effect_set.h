#pragma once

// The engine's set of area effects kept around entities: each an owner, a key, a centre and two
// radii. Adding an owner's key again refreshes its place; an owner that left the world keeps
// none that can be found.

#include <cstdint>

#include "engine/world/entity.h"

namespace EffectSet {

constexpr int32_t kCapacity = 256;

struct Entry {
    EntityHandle owner;
    uint64_t key;
    Vec4 centre;
    float innerRadius;
    float outerRadius;
};

// False when the set is full (nothing is added) or for null.
bool Add(const WorldEntity* owner, uint64_t key, const Vec4& centre, float innerRadius, float outerRadius);
void Remove(const WorldEntity* owner, uint64_t key);
// A copy of the owner's entry under the key; false when it has none.
bool Find(const WorldEntity* owner, uint64_t key, Entry* out);
int32_t Count();
void Reset();

}  // namespace EffectSet
