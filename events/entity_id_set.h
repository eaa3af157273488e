#pragma once

// The developer tools' selection as a set of entity ids: an entity passes while the set is
// empty, when it is gone, or when the set holds its script id.

#include "engine/world/entity.h"

namespace EntityIdSet {
bool Allows(const EntityHandle& handle);
}  // namespace EntityIdSet
