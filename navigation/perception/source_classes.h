#pragma once

// The entity classes perception tells stimulus sources apart by. Characters are the first:
// a character source stands where it is, not where its stimulus was put. Of the others, a
// source of class B or D that is not also of class C is not handed on with what it caused.

#include "engine/world/entity.h"

namespace Perception {

// Registered as children of the entity root on first use.
ClassDescriptor* SourceClassB();
ClassDescriptor* SourceClassC();
ClassDescriptor* SourceClassD();

// False for null: a source that is not a character and is of class B or D but not C.
bool DropsSource(const WorldEntity* source);

// `handle` when it names a live character, else the empty handle.
EntityHandle* KeepIfClass(EntityHandle* out, const EntityHandle& handle);

// The entity `handle` names when it is live and of `controllerClass`, else null; the
// character test above is the same resolve for characters.
WorldEntity* ResolveTypedController(const EntityHandle& handle, const ClassDescriptor* controllerClass);

// Sets the value to 0.
void ClearValue(int32_t* value);

}  // namespace Perception
