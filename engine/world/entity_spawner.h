#pragma once

// The spawner that makes an entity from one of service 23's templates for an owner.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/template_service.h"

namespace EntitySpawner {

// Makes the template's entity for `owner`, attached at the named point, under `name`; null
// when the spawn fails.
WorldEntity* Spawn(const EntityHandle& owner, const EntityTemplate* entityTemplate, uint64_t attachPoint,
                   const char* name, int32_t flags);

}  // namespace EntitySpawner
