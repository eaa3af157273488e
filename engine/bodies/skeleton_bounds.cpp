/*
 * Files bounding boxes in a process-wide, mutex-guarded map keyed by skeleton address, and looks
 * up an entity's skeleton and its root transform. The map does not own the skeletons, and an entry
 * stays until it is overwritten or everything is reset.
 */
#include "engine/bodies/skeleton_bounds.h"

#include <mutex>
#include <unordered_map>

#include "engine/bodies/entity_parts.h"
#include "engine/world/world.h"

namespace {

struct AllBounds {
    std::mutex mutex;
    std::unordered_map<const Skeleton*, SkeletonBounds> bySkeleton;
};

AllBounds& Registry() {
    static AllBounds bounds;
    return bounds;
}

}  // namespace

const Skeleton* GetEntitySkeleton(const WorldEntity* entity) {
    const PoseComponent* pose = entity != nullptr ? Entity::GetPoseComponent(entity) : nullptr;
    return pose != nullptr ? pose->skeleton : nullptr;
}

// Copies the box out under the lock, so the caller's copy is unaffected by later changes; out is
// left as it was on false.
bool GetSkeletonBounds(const Skeleton* skeleton, SkeletonBounds* out) {
    AllBounds& all = Registry();
    const std::lock_guard guard(all.mutex);
    const auto it = all.bySkeleton.find(skeleton);
    if (it == all.bySkeleton.end()) return false;
    *out = it->second;
    return true;
}

void SetSkeletonBounds(const Skeleton* skeleton, const SkeletonBounds& bounds) {
    AllBounds& all = Registry();
    const std::lock_guard guard(all.mutex);
    all.bySkeleton[skeleton] = bounds;
}

void ResetSkeletonBounds() {
    AllBounds& all = Registry();
    const std::lock_guard guard(all.mutex);
    all.bySkeleton.clear();
}

Transform GetSkeletonWorldTransform(const Skeleton* skeleton) {
    Transform world;
    Transform::InitIdentity(&world);
    // Bone 0 serves as the root; the identity set above remains when there is no bone to read.
    if (skeleton != nullptr && skeleton->boneCount > 0 && skeleton->boneTransforms != nullptr)
        world = skeleton->boneTransforms[0];
    return world;
}
