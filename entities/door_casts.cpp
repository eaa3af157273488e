/*
 * Forwards each cast to the door class's own Cast, so callers need only WorldEntity.
 */
#include "entities/door_casts.h"

#include "entities/types/door/door_entity.h"

WorldEntity* CastToEntityTypeC(WorldEntity* entity) {
    return DoorEntityBase::Cast(entity);
}

WorldEntity* CastToSwingDoorEntity(WorldEntity* entity) {
    return SwingDoorEntity::Cast(entity);
}
