/*
 * Builds a stand transform at a given point and, when asked, turns it to the horizontal direction
 * from the entity to that point.
 */
#include "engine/interaction/approach_transform.h"

Transform Entity::ComputeApproachTransform(const WorldEntity* entity, const Vec4& point, int32_t facing) {
    Transform stand;
    Transform::InitIdentity(&stand);
    stand.position = point;
    stand.position.w = 1.0f;
    if (entity == nullptr || facing == 0) return stand;
    Vec4 toward = point - entity->transform.position;
    // Dropping the height keeps the turn level: from an entity at the origin, a point at (3, 2, 4)
    // gives (3, 0, 4).
    toward.y = 0.0f;
    toward.w = 0.0f;
    // The test is on the squared length, so an offset of 0.001 or less is taken as no direction
    // and the identity rotation stays.
    if (Dot3(toward, toward) > 1.0e-6f) stand.rotation = Quat::FromForward(toward);
    return stand;
}
