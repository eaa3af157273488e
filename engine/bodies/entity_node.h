#pragma once

// An entity node: the named place in the scene an entity's pose is read through. An entity
// holds at most one; the holder frees it when it takes it back.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

struct EntityNode {
    WorldEntity* entity;
    uint64_t name;
    Transform transform;
    uint64_t words[2];

    static void Construct(EntityNode* node);
    // Binds the node to the entity under the name, at the entity's transform.
    static void Init(EntityNode* node, WorldEntity* entity, uint64_t name);
};

namespace Entity {
// Attaches the node (null detaches), replacing any earlier one, which the caller still owns.
void AttachNode(const WorldEntity* entity, EntityNode* node);
EntityNode* GetNode(const WorldEntity* entity);
// Detaches the entity's node and returns it (null without one).
EntityNode* DetachNode(const WorldEntity* entity);
}  // namespace Entity
