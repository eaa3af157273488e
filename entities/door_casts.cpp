#include "entities/door_casts.h"

#include "engine/world/entity.h"

namespace {

WorldEntity* CastToType(WorldEntity* entity, uint64_t typeHash) {
    if (entity == nullptr) return nullptr;
    ClassDescriptor* door = TypeRegistry::Find(typeHash);
    return door != nullptr && IsOfClass(entity->typeRecord, door) ? entity : nullptr;
}

}  // namespace

WorldEntity* CastToEntityTypeC(WorldEntity* entity) {
    return CastToType(entity, kDoorEntityBaseType);
}

WorldEntity* CastToSwingDoorEntity(WorldEntity* entity) {
    return CastToType(entity, kSwingDoorEntityType);
}
