#pragma once

// {operations, entity slot, id}: an entity's own handle in a small object, as the engine's
// message hooks and the character's records take it; {null, 0} for no entity.

#include "engine/core/object_base.h"
#include "engine/world/entity.h"

class HandleHolder : public ObjectBase {
public:
    explicit HandleHolder(const WorldEntity* entity = nullptr) : handle(EntityHandle::FromEntity(entity)) {}

    EntityHandle handle;
};
