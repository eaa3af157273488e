#pragma once

// A character's posed skeleton as the engine keeps it here: the bones of a skeleton set-up
// from the data, each held at its rest place in its parent's frame, placed in the world at the
// character's transform once a frame. The pose is the character's pose component, so whatever
// reads bones of the character's skeleton (by name, for their world transforms) reads these.
// Each bone is also a body part of the same name at the same place: what strikes the
// character strikes one of these.

#include <cstdint>
#include <string_view>

#include "engine/bodies/entity_parts.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "engine/world/world.h"

class PropertyTree;

struct SkeletonSetup {
    static constexpr int32_t kMaxBones = 32;
    static constexpr int32_t kMaxLimbs = 2;
    int32_t boneCount = 0;
    uint64_t names[kMaxBones] = {};
    int8_t parents[kMaxBones] = {};  // an earlier bone, or -1 for a bone on the character itself
    Transform rest[kMaxBones] = {};  // the bone's place in its parent's frame
    // The limb chains controllers drive: chain i runs from limbRoots[i] through limbMiddles[i]
    // to limbEnds[i].
    int32_t limbCount = 0;
    int8_t limbRoots[kMaxLimbs] = {};
    int8_t limbMiddles[kMaxLimbs] = {};
    int8_t limbEnds[kMaxLimbs] = {};
};

namespace SkeletonSetups {

// {"key": set-up, "bones": [{"name": key text, "parent": index of an earlier bone or -1,
// "offset": [x, y, z]}, ...]} with one to 32 bones, each name given once, and "limbs": up to two
// chains [root, middle, end], each three names of its bones (none by default).
bool AddFromData(uint64_t key, const PropertyTree* data, const char** whyRefused);
// The set-up filed under the key, or null.
const SkeletonSetup* Find(uint64_t key);
// The text a bone name hash was read from, or null for a name no set-up gave.
const char* BoneNameText(uint64_t boneName);
int32_t Count();
void Reset();

}  // namespace SkeletonSetups

struct CharacterPose {
    PoseComponent component;
    Skeleton skeleton;
    SkeletonSetup setup;  // a copy: the pose outlives the data it was made from
    Transform bones[SkeletonSetup::kMaxBones];
    BodyPart parts[SkeletonSetup::kMaxBones];  // one for each bone, named as it
    BodyPartList partList{};
    uint64_t placements = 0;

    // A pose of the set-up under the key, from the current heap, placed at the entity's
    // transform and handed to the entity as its pose component; null when no set-up has the
    // key or memory ran out.
    static CharacterPose* Create(const WorldEntity* entity, uint64_t setupKey);
    // The same from a set-up the caller holds (copied); null for a null argument.
    static CharacterPose* CreateFromSetup(const WorldEntity* entity, const SkeletonSetup* setup);
    // Takes the pose back from the entity and frees it; nothing for null.
    static void Destroy(CharacterPose* pose, const WorldEntity* entity);
    // Every bone's world transform from the character's: each bone in its parent's frame, and
    // its body part where the bone is.
    static void Place(CharacterPose* pose, const Transform& world);
    // The entity was moved from `from` to `to`: the pose component goes with it.
    static void Move(CharacterPose* pose, const WorldEntity* from, const WorldEntity* to);
    // The pose a component belongs to; null for a component no pose made.
    static CharacterPose* FromComponent(const PoseComponent* component);
    static int64_t LiveCount();
    // Moves the bone (and its part) by delta; false for a bad index.
    static bool TranslateBone(CharacterPose* pose, int32_t bone, const Vec4& delta);
    // The bone's transform in the entity's own frame, from the set-up's rest places.
    static bool GetBoneModelTransform(const CharacterPose* pose, int32_t bone, Transform* out);
};

// Any entity whose spawn description names a skeleton set-up ("skeleton": the set-up's key)
// is posed with it at its spawn; the pose leaves with the entity.
namespace SpawnPoses {
constexpr uint64_t kSkeletonKey = HashName64(std::string_view("skeleton"));
CharacterPose* CreateFor(const WorldEntity* entity, const SpawnParameterSet* params);
// The pose the spawn made for the entity, or null.
CharacterPose* Of(const WorldEntity* entity);
void Release(const WorldEntity* entity);
}  // namespace SpawnPoses
