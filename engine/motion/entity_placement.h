#pragma once

// Placing an entity and stopping its motion: PlaceAt sets its transform at once; the anchor
// offset is the transform a carried entity is composed with (identity until set); StopMove
// counts the stops asked of it with the blend of the last one; HoldPosition keeps the entity
// within a radius of a point for a time, the last hold asked being the one in force.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"

class WorldEntity;

namespace Entity {
void PlaceAt(WorldEntity* entity, const Transform& transform);
Transform* GetAnchorOffset(const WorldEntity* entity, Transform* out);
void SetAnchorOffset(const WorldEntity* entity, const Transform& offset);
void StopMove(const WorldEntity* entity, float blend);
uint32_t GetStopCount(const WorldEntity* entity);
void ForgetPlacement(const WorldEntity* entity);
// The hold an entity was last asked to keep, and how many it was asked.
struct PositionHold {
    Vec4 point{};
    float radius = 0.0f;
    GameTime duration = 0;
    uint32_t count = 0;
};
void HoldPosition(const WorldEntity* entity, const Vec4& point, float radius, const GameTime* duration);
PositionHold GetPositionHold(const WorldEntity* entity);
}  // namespace Entity

// Named points on surfaces (seat names on a carrier): the point of a name nearest an origin.
namespace SurfacePoints {
void Add(uint64_t name, const Transform& point);
void Clear();
// false (out untouched) when no point carries the name.
bool FindNearest(uint64_t name, const Vec4& origin, Transform* out);
}  // namespace SurfacePoints
