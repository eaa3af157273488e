#pragma once

// The bounding box a skeleton's set-up gives, in the skeleton's own frame; the skeleton's
// world frame is its root bone's world transform.

#include "engine/world/transform.h"

struct Skeleton;
class WorldEntity;

struct SkeletonBounds {
    Vec4 min{};
    Vec4 max{};
    uint8_t valid = 0;
};

// The entity's posed skeleton, or null while it has none.
const Skeleton* GetEntitySkeleton(const WorldEntity* entity);
// *out := the skeleton's bounds; false while it has none.
bool GetSkeletonBounds(const Skeleton* skeleton, SkeletonBounds* out);
void SetSkeletonBounds(const Skeleton* skeleton, const SkeletonBounds& bounds);
void ResetSkeletonBounds();
// The skeleton's world frame: its root bone's transform, the identity without bones.
Transform GetSkeletonWorldTransform(const Skeleton* skeleton);
