#pragma once

// Props a character's hit reactions can use: each registered prop names the reaction clip a
// character plays against it and the segment along which the character may meet it (through
// the prop's position along a local axis, both ways).

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ReactionProp {
    uint64_t clip = 0;                  // 0: the prop names no reaction
    Vec4 axis{1.0f, 0.0f, 0.0f, 0.0f};  // in the prop's frame
    float halfLength = 0.0f;
};

namespace ReactionPropRegistry {
// Files the prop's record (again: replaces it); the caller keeps the record alive while filed.
void Register(const WorldEntity* prop, const ReactionProp* record);
void Unregister(const WorldEntity* prop);
void Reset();
// The record of a registered prop, or null.
const ReactionProp* Find(const WorldEntity* prop);
// Up to capacity handles of live registered props within the box of half extents `radius`
// around `position`; returns how many were written.
int32_t FindWithin(const Vec4& position, const Vec4& radius, EntityHandle* out, int32_t capacity);
// The prop whose segment passes nearest the point, strictly within `radius`, skipping props
// whose nearest segment point lies behind the point along `direction` (a zero direction skips
// none); ties keep the prop registered first. Null when none; out (may be null) := the point.
const WorldEntity* FindNearSegment(const Vec4& direction, float radius, const Vec4& point, Vec4* out);
}  // namespace ReactionPropRegistry

// out := the point of the prop's segment nearest to `point` (the prop's position for an
// unregistered prop); returns out.
Vec4* ClosestPointOnEntitySegment(const WorldEntity* prop, Vec4* out, const Vec4& point);
