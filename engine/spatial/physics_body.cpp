#include "engine/spatial/physics_body.h"

void PhysicsBody::Refresh(PhysicsBody* body, const Transform& transform) {
    const Vec4 offset = body->sphereCentre - body->transform.position;
    body->transform = transform;
    body->sphereCentre = transform.position + offset;
    body->sphereCentre.w = 1.0f;
    ++body->refreshes;
}
