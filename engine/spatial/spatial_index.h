#pragma once

// The spatial index of entities that nearby queries read: an entity is found while it is
// registered, by the sphere that holds its position and radius.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct QuerySphere {
    Vec4 centre;
    float radius;
};

struct SpatialIndex {
    static SpatialIndex* Get();
    // Registers the entity with its radius (again: updates the radius).
    static void Add(SpatialIndex* index, const WorldEntity* entity, float radius);
    static void Remove(SpatialIndex* index, const WorldEntity* entity);
    static void Clear(SpatialIndex* index);
    // Up to capacity handles of registered live entities whose sphere meets the query's, in
    // registration order; returns how many were written.
    static int32_t QueryNearby(SpatialIndex* index, const QuerySphere& sphere, EntityHandle* out,
                               int32_t capacity);
};

// Up to capacity live registered entities of the type (or a class derived from it) within
// radius of centre, nearest first; returns how many were written.
int32_t FindNearestOfType(SpatialIndex* index, WorldEntity** out, int32_t capacity, const Vec4& centre,
                          float radius, uint64_t typeHash);

namespace Entity {
// The radius the spatial index keeps for the entity, 0 when it is not registered.
float GetRadius(const WorldEntity* entity);
// The point of the entity's registered sphere nearest `point`: the point itself inside the
// sphere, the entity's position when it is not registered.
Vec4 GetNearestPoint(const WorldEntity* entity, const Vec4& point);
}  // namespace Entity
