/*
 * Guards each indexed access with InPose, which accepts 0 to boneCount - 1 of a non-null pose.
 * World transforms and parent-frame records are stored apart: writing one neither recomputes the
 * other nor moves child bones.
 */
#include "engine/animation/pose_bones.h"

namespace {

bool InPose(const CharacterPose* pose, int32_t bone) {
    return pose != nullptr && bone >= 0 && bone < pose->setup.boneCount;
}

}  // namespace

namespace Pose {

int32_t GetParentBone(const CharacterPose* pose, int32_t bone) {
    return InPose(pose, bone) ? pose->setup.parents[bone] : -1;
}

void SetBoneTransform(CharacterPose* pose, int32_t bone, const Transform& world) {
    if (!InPose(pose, bone)) return;
    pose->bones[bone] = world;
    // The bone and its body part hold separate copies of the world transform, so both are written
    // to keep them equal.
    pose->parts[bone].transform = world;
}

bool GetBoneModelTransform(const CharacterPose* pose, int32_t bone, Transform* out) {
    if (!InPose(pose, bone)) return false;
    *out = pose->setup.rest[bone];
    return true;
}

void SetBoneModelTransform(CharacterPose* pose, int32_t bone, const Transform& local) {
    if (InPose(pose, bone)) pose->setup.rest[bone] = local;
}

uint64_t GetBoneName(const CharacterPose* pose, int32_t bone) {
    return InPose(pose, bone) ? pose->setup.names[bone] : 0;
}

int32_t GetBoneCount(const CharacterPose* pose) {
    return pose != nullptr ? pose->setup.boneCount : 0;
}

}  // namespace Pose
