#pragma once

// Entities that answer where another entity should stand relative to them: asked for the
// other entity's handle, they fill a 16-byte target and say whether they did.

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class RelativeTargetProvider {
public:
    virtual ~RelativeTargetProvider() = default;
    virtual bool GetRelativeTarget(const EntityHandle& asker, Vec4* out) = 0;
    // The entity that owns the provider, or null.
    virtual WorldEntity* GetOwnerEntity() { return nullptr; }

    // The provider an entity is, or null.
    static RelativeTargetProvider* Cast(WorldEntity* entity) {
        return dynamic_cast<RelativeTargetProvider*>(entity);
    }
};
