#pragma once

// Who uses an item entity: a primary and a secondary user, as the engine's item layer keeps
// them. An item nobody set users for has none.

#include "engine/world/entity.h"

namespace ItemUsers {
void Set(const WorldEntity* item, const EntityHandle& primary, const EntityHandle& secondary);
// What the item is doing now (0: nothing) and the entity that holds it.
void SetUse(const WorldEntity* item, int32_t useState, const EntityHandle& holder);
int32_t GetUseState(const WorldEntity* item);
EntityHandle GetHolderHandle(const WorldEntity* item);
// The live users of the item, or null.
WorldEntity* GetPrimaryUser(const WorldEntity* item);
WorldEntity* GetSecondaryUser(const WorldEntity* item);
void Forget(const WorldEntity* item);
}  // namespace ItemUsers
