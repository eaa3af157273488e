#pragma once

// A physics body of an entity: its placement, its bounding sphere (what picking tests),
// whether the simulation lets it sleep, and the navigation polygon under it. Headless, each
// call keeps what a caller could see.

#include <cstdint>

#include "engine/navigation/nav_mesh.h"
#include "engine/world/transform.h"

struct PhysicsBody {
    Transform transform;
    Vec4 sphereCentre;
    float sphereRadius = 0.0f;
    uint8_t asleep = 0;
    uint32_t refreshes = 0;  // placements taken from the owner
    uint32_t updates = 0;
    uint32_t stops = 0;
    uint64_t polygonRef = 0;  // 0 while the entity stands off the navigation surface

    static void Sleep(PhysicsBody* body) { body->asleep = 1; }
    static void Wake(PhysicsBody* body) { body->asleep = 0; }
    // The body takes the owner's placement; its sphere moves with it.
    static void Refresh(PhysicsBody* body, const Transform& transform);
    static void Update(PhysicsBody* body) { ++body->updates; }
    static void Stop(PhysicsBody* body) { ++body->stops; }
    // The entity stands at `position` now: the polygon under it becomes the body's.
    static void Place(PhysicsBody* body, const Vec4& position) {
        body->polygonRef = NavPolygon::GetRef(NavMesh::FindPolygon(position));
    }
    static uint64_t GetPolygonRef(const PhysicsBody* body) { return body->polygonRef; }
};
