#pragma once

// Service 23's entity templates, the spawner that makes an entity from one for an owner, and
// the hand-back of such an entity when its owner no longer needs it.

#include <cstdint>

#include "engine/world/entity.h"

struct EntityTemplate {
    uint64_t id;
    uint64_t typeHash;  // the class the spawner makes
};

namespace Service23 {

// The template stays the caller's; it must outlive its registration.
void RegisterTemplate(const EntityTemplate* entityTemplate);
const EntityTemplate* FindTemplate(uint64_t id);
// The entity leaves the world at the engine's next removal flush.
void ReleaseEntity(WorldEntity* entity);
int32_t ReleasedCount();
void Reset();

}  // namespace Service23

namespace EntitySpawner {

// Makes the template's entity for `owner`, attached at the named point, under `name`; null
// when the spawn fails.
WorldEntity* Spawn(const EntityHandle& owner, const EntityTemplate* entityTemplate, uint64_t attachPoint,
                   const char* name, int32_t flags);

}  // namespace EntitySpawner
