#pragma once

// The scene node the engine keeps for an entity it spawned: the flags the renderer reads.

#include <cstdint>

class WorldEntity;

namespace SceneNode {

constexpr uint32_t kSeparateBehaviourFlag = 256;

// Whether the entity has a scene node.
bool Exists(const WorldEntity* entity);
// Gives the entity its scene node (the one it has when called again).
void Create(const WorldEntity* entity);
// Sets the flag on the entity's scene node; nothing without one.
void SetFlag(const WorldEntity* entity, uint32_t flag);
// The node's flags; 0 without a node.
uint32_t GetFlags(const WorldEntity* entity);

}  // namespace SceneNode
