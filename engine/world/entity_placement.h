#pragma once

// Placing an entity and stopping its motion: PlaceAt sets its transform at once; the anchor
// offset is the transform a carried entity is composed with (identity until set); StopMove
// counts the stops asked of it with the blend of the last one.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

namespace Entity {
void PlaceAt(WorldEntity* entity, const Transform& transform);
Transform* GetAnchorOffset(const WorldEntity* entity, Transform* out);
void SetAnchorOffset(const WorldEntity* entity, const Transform& offset);
void StopMove(const WorldEntity* entity, float blend);
uint32_t GetStopCount(const WorldEntity* entity);
void ForgetPlacement(const WorldEntity* entity);
}  // namespace Entity

// Named points on surfaces (seat names on a carrier): the point of a name nearest an origin.
namespace SurfacePoints {
void Add(uint64_t name, const Transform& point);
void Clear();
// false (out untouched) when no point carries the name.
bool FindNearest(uint64_t name, const Vec4& origin, Transform* out);
}  // namespace SurfacePoints
