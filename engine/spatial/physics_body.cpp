#include "engine/spatial/physics_body.h"

#include <algorithm>
#include <utility>

void PhysicsBody::Place(PhysicsBody* body, const Vec4& position) {
    body->polygonRef = NavPolygon::GetRef(NavMesh::FindPolygon(position));
    body->membership.Place(position, body->sphereRadius, body->collisionInfo);
}

void PhysicsBody::Refresh(PhysicsBody* body, const Transform& transform) {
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
    // Slabs along each axis clip the segment's parameter range; it meets the box when a part
    // of [0, 1] is left.
    const float start[3] = {a.x, a.y, a.z};
    const float delta[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float half[3] = {body->extents.x, body->extents.y, body->extents.z};
    float low = 0.0f;
    float high = 1.0f;
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (delta[axis] == 0.0f) {
            if (start[axis] < -half[axis] || start[axis] > half[axis]) return false;
            continue;
        }
        float t0 = (-half[axis] - start[axis]) / delta[axis];
        float t1 = (half[axis] - start[axis]) / delta[axis];
        if (t0 > t1) std::swap(t0, t1);
        low = std::max(low, t0);
        high = std::min(high, t1);
        if (low > high) return false;
    }
    return true;
}
