#pragma once

// An entity's action control: the holds action nodes take on it while they run, the updates
// made under a hold, the node flag a node start applies and the control mode a node's end
// applies. Kept per entity.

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
// The control mode an ended node gives back to the entity; -1 until one was applied.
void ApplyControlMode(const WorldEntity* entity, int32_t mode);
int32_t GetAppliedControlMode(const WorldEntity* entity);
void ForgetActionControl(const WorldEntity* entity);
}  // namespace Entity
