#pragma once

// An entity's action control: the holds action nodes take on it while they run, the updates
// made under a hold, and the node flag a node start applies. Counted per entity.

#include <cstdint>

class WorldEntity;

namespace Entity {
void AcquireActionControl(const WorldEntity* entity);
// Drops one hold; nothing without one.
void ReleaseActionControl(const WorldEntity* entity);
void UpdateActionControl(const WorldEntity* entity);
int32_t GetActionControlHolds(const WorldEntity* entity);
uint32_t GetActionControlUpdates(const WorldEntity* entity);
void ApplyNodeFlag(const WorldEntity* entity);
uint32_t GetNodeFlagCount(const WorldEntity* entity);
void ForgetActionControl(const WorldEntity* entity);
}  // namespace Entity
