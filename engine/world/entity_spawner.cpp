#include "engine/world/entity_spawner.h"

#include "engine/core/name_hash.h"
#include "engine/world/world.h"

namespace EntitySpawner {

WorldEntity* Spawn(const EntityHandle& owner, const EntityTemplate* entityTemplate, uint64_t /*attachPoint*/,
                   const char* name, int32_t /*flags*/) {
    if (entityTemplate == nullptr) return nullptr;
    SpawnParams params;
    SpawnParams::Construct(&params, entityTemplate->typeHash, 0, nullptr, nullptr);
    SpawnParams::Init(&params, 0);
    WorldEntity* entity = SpawnEntity(&params, nullptr);
    if (entity == nullptr) return nullptr;
    entity->owner = owner.Resolve();
    if (name != nullptr) entity->nameHash = HashName64(name);
    return entity;
}

}  // namespace EntitySpawner
