#pragma once

// Bone by bone access to a posed skeleton (engine/animation/character_pose.h): each bone's
// parent, its world transform and its record in its parent's frame, read and written by index.
// An index outside the pose reads as nothing and writes nothing.

#include <cstdint>

#include "engine/animation/character_pose.h"

namespace Pose {

// The bone's parent: an earlier bone, or -1 for a bone on the entity itself (and for a bad
// index).
int32_t GetParentBone(const CharacterPose* pose, int32_t bone);
// The bone's world transform and its body part's.
void SetBoneTransform(CharacterPose* pose, int32_t bone, const Transform& world);
// The bone's record in its parent's frame; false (out untouched) for a bad index.
bool GetBoneModelTransform(const CharacterPose* pose, int32_t bone, Transform* out);
void SetBoneModelTransform(CharacterPose* pose, int32_t bone, const Transform& local);
// The bone's 64-bit name; 0 for a bad index.
uint64_t GetBoneName(const CharacterPose* pose, int32_t bone);
int32_t GetBoneCount(const CharacterPose* pose);

}  // namespace Pose
