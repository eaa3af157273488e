#pragma once

// The handle operations the application state's code keeps beside its answers: resolving
// without a touch, copying a handle only for an entity of a given class, the null handle, an
// entity's handle, and the entity's controller (its controller state, AttachedStateB) while it
// is valid.

#include "engine/world/entity.h"

namespace HandleOps {

WorldEntity* ResolveNoTouch(const EntityHandle& handle);
// out = the handle when it resolves to an entity of the class `record` describes; else null.
EntityHandle* CopyIfClass(EntityHandle* out, const EntityHandle& handle, const ClassDescriptor* record);
EntityHandle* MakeNull(EntityHandle* out);
EntityHandle* FromEntity(EntityHandle* out, const WorldEntity* entity);
// The entity's controller state when the entity is set, the state is valid and of the
// controller class; else null.
AttachedState* GetValidController(const WorldEntity* entity);
AttachedState* HandleToController(const EntityHandle& handle);

}  // namespace HandleOps
