#pragma once

// How a 64-bit name key becomes an entity for the engine (service 19 holds the two callbacks,
// an engine hook slot the compatibility test): a player of a networked game by its name key,
// one of four special names, or else the nearest world entity whose name the pair table relates
// to the key.

#include <cstdint>

#include "engine/world/entity.h"

// The names the distinguished character's control object answers for.
constexpr uint64_t kControlledEntityNames[] = {0x30bb947b3d7851c6, 0x74a8b61eac898bc8};
// The name of the handle the game holds (HeldNameHandle), and of the engine's current focus.
constexpr uint64_t kHeldHandleName = 0x3cb5a369922ff6d7;
constexpr uint64_t kCurrentFocusName = 0x4580fab03b7eb9c0;
// Only entities nearer than this (squared distance from service 11's reference point) are found.
constexpr float kNameSearchLimitSquared = 1.0e6f;

extern EntityHandle HeldNameHandle;

// out = the handle the key names, or the null handle. Holds the world lock shared for the walk
// over the pool, and takes it only for a key that is the second key of some pair.
EntityHandle* ResolveNameToHandle(EntityHandle* out, uint64_t key);
// The live entity the key names (touched), or null.
WorldEntity* ResolveNameToEntity(uint64_t key);
// Equal keys, either key a wildcard, or one key of each of the two name groups.
bool AreNamesCompatible(uint64_t a, uint64_t b);

// The names the game's start-up gave these routines first.
inline WorldEntity* ResolveNamedEntity(uint64_t key) {
    return ResolveNameToEntity(key);
}
inline EntityHandle* FindNamedEntityRecord(EntityHandle* out, uint64_t key) {
    return ResolveNameToHandle(out, key);
}
inline bool TypeHashesMatch(uint64_t a, uint64_t b) {
    return AreNamesCompatible(a, b);
}
