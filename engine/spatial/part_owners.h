#pragma once

// Which entity a body part belongs to: the engine files a part's owner when it builds the
// part's entity, and a reader resolves the owner's handle at each use.

#include "engine/world/entity.h"

struct BodyPart;

namespace PartOwners {

// Files the owner of the part; an empty handle unfiles it.
void Set(const BodyPart* part, const EntityHandle& owner);
// The owner's handle, or the empty handle for a part without one (null too).
EntityHandle Get(const BodyPart* part);
void Reset();

}  // namespace PartOwners
