/*
 * Finds the marker bone on the animation driver's skeleton and returns its position, or a zero
 * vector when the bone or its transform is not available.
 */
#include "character/class/animation_driver.h"
#include "character/class/character.h"
#include "engine/world/world.h"

Vec4* Character::GetMarkerBonePosition(Character* character, Vec4* out) {
    *out = Vec4{};
    const Skeleton* skeleton = character->GetAnimationDriver()->skeleton;
    const int32_t bone = Skeleton::FindBone(skeleton, kMarkerBoneName);
    Transform transform;
    if (bone >= 0 && Skeleton::GetBoneTransform(skeleton, bone, &transform)) *out = transform.position;
    return out;
}
