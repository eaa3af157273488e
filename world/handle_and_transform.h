#pragma once

// A record of an entity handle and a transform: where an entity is, or was last known to be.

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct HandleAndTransform {
    EntityHandle handle;
    Transform transform;

    // Empty handle, identity transform.
    static void Init(HandleAndTransform* record);
};
