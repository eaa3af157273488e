#pragma once

// What the engine says of an entity's actions: whether they are locked (nothing new may start
// on it), whether the entity is suppressed (its pending changes wait), whether it is in its
// engage state, and its close mode. All are off until set.

#include <cstdint>

class WorldEntity;

namespace Entity {
bool IsActionLocked(const WorldEntity* entity);
void SetActionLocked(const WorldEntity* entity, bool locked);
bool IsSuppressed(const WorldEntity* entity);
void SetSuppressed(const WorldEntity* entity, bool suppressed);
bool IsInEngageState(const WorldEntity* entity);
void SetInEngageState(const WorldEntity* entity, bool engaged);
// The close mode a rider leaving its seat node is put in (0 until set).
int32_t GetCloseMode(const WorldEntity* entity);
void SetCloseMode(const WorldEntity* entity, int32_t mode);
// Forgets all of them for an entity that ends.
void ForgetActionLocks(const WorldEntity* entity);
}  // namespace Entity
