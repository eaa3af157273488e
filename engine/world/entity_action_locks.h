#pragma once

// Two things the engine says of an entity's actions: whether they are locked (nothing new may
// start on it) and whether the entity is suppressed (its pending changes wait). Both are off
// until set.

class WorldEntity;

namespace Entity {
bool IsActionLocked(const WorldEntity* entity);
void SetActionLocked(const WorldEntity* entity, bool locked);
bool IsSuppressed(const WorldEntity* entity);
void SetSuppressed(const WorldEntity* entity, bool suppressed);
// Forgets both for an entity that ends.
void ForgetActionLocks(const WorldEntity* entity);
}  // namespace Entity
