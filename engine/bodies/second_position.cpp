/*
 * Reads the entity's world transform and returns its position; entity must not be null.
 */
#include "engine/bodies/second_position.h"

namespace Entity {

Vec4* GetSecondPosition(const WorldEntity* entity, Vec4* out) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    *out = world.position;
    return out;
}

}  // namespace Entity
