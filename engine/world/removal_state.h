#pragma once

// Whether an entity is on its way out of the world: its removal was asked for and has not
// yet been carried out.

class WorldEntity;

namespace Entity {
bool IsRemovalPending(const WorldEntity* entity);
}  // namespace Entity
