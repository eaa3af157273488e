#pragma once

// An entity's anchor: the transform it moves relative to (a spinning or bobbing prop's rest
// place). Kept beside the entity until released.

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct Anchor {
    Transform transform;

    static const Transform& GetTransform(const Anchor* anchor) { return anchor->transform; }
};

namespace Entity {
// The entity's anchor, or null without one.
const Anchor* GetAnchor(const WorldEntity* entity);
void SetAnchor(const WorldEntity* entity, const Transform& transform);
void ReleaseAnchor(const WorldEntity* entity);
}  // namespace Entity
