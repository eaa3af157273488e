#pragma once

// The level's static geometry that ground probes are cast against: boxes (the walkable ground
// of the level data) and planes, each with its collision bits, the hit flags it reports and
// the object it stands for. Answers are plain geometry.

#include <cstdint>

#include "engine/world/transform.h"

// What a shape is to the casts: the bits a cast's mask must share, the flags a hit reports,
// the id of its ground material (0: the empty material) and the object it stands for.
struct StaticShapeInfo {
    uint64_t collisionBits;
    uint64_t hitFlags;
    uint64_t materialId;
    const void* object;
};

struct StaticLevelHit {
    float fraction;  // along the cast, 0 at its start
    Vec4 position;   // the centre of the cast sphere where it touched
    Vec4 normal;
    uint64_t flags;
    uint64_t materialId;
    const void* object;
};

namespace StaticLevel {

constexpr int32_t kCapacity = 64;

// Each returns the shape's index, or -1 when the level is full. A shape is hit by a cast whose
// mask shares a bit with its collision bits.
int32_t AddBox(const Vec4& min, const Vec4& max, const StaticShapeInfo& info);
// The plane of points p with normal . p = distance; hit only from its front side.
int32_t AddPlane(const Vec4& normal, float distance, const StaticShapeInfo& info);
int32_t ShapeCount();
// The nearest shape a sphere of `radius` swept from start to end touches; false for none. A
// cast starting inside a box does not hit that box.
bool CastSphere(const Vec4& start, const Vec4& end, float radius, uint64_t mask, StaticLevelHit* out);
void Clear();

}  // namespace StaticLevel
