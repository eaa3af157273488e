/*
 * Keeps a body's placement, sphere, polygon and last impact as callers hand them over. Place reads
 * the sphere radius and collision info, so both are set before it; it leaves the transform alone,
 * which Refresh moves.
 */
#include "engine/spatial/physics_body.h"

#include <algorithm>
#include <utility>

#include "engine/spatial/box_clip.h"

void PhysicsBody::Place(PhysicsBody* body, const Vec4& position) {
    body->polygonRef = NavPolygon::GetRef(NavMesh::FindPolygon(position));
    body->membership.Place(position, body->sphereRadius, body->collisionInfo);
}

void PhysicsBody::Refresh(PhysicsBody* body, const Transform& transform) {
    // Taken before the transform changes, and carried over without rotation: a body at x 10 with
    // its sphere at x 12, moved to x 50, has the sphere at x 52.
    const Vec4 offset = body->sphereCentre - body->transform.position;
    body->transform = transform;
    body->sphereCentre = transform.position + offset;
    body->sphereCentre.w = 1.0f;
    ++body->refreshes;
}

void PhysicsBody::ApplyImpact(PhysicsBody* body, float strength, const ImpactParameters& record,
                              int32_t extra, uint64_t tag, int32_t kind, const void* constants) {
    body->lastImpact = {strength, record, tag, kind, constants, extra};
    ++body->impactCount;
}

bool PhysicsBody::TestSegment(const PhysicsBody* body, const Vec4& a, const Vec4& b, int32_t /*flag*/,
                              const void* /*extra*/) {
    const Vec4 half{body->extents.x, body->extents.y, body->extents.z, 0.0f};
    return BoxClip::SegmentMeets(Vec4{} - half, half, a, b - a);
}
