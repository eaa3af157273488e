#include "engine/animation/character_pose.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <type_traits>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/memory/memory.h"
#include "engine/world/world_build.h"

namespace {

constexpr double kMaxOffset = 100.0;  // metres from the parent bone

struct Setups {
    std::mutex lock;
    std::map<uint64_t, SkeletonSetup> byKey;
};

Setups& TheSetups() {
    static auto* setups = new Setups;
    return *setups;
}

std::atomic<int64_t> g_live{0};

bool ReadBone(const PropertyTree* bone, int32_t index, SkeletonSetup* setup) {
    if (bone == nullptr) return false;
    const uint64_t name = WorldBuild::ReadKeyText(bone, "name");
    const int64_t parent = bone->GetInt(HashName64("parent"), -1);
    float offset[3] = {};
    if (name == 0 || parent < -1 || parent >= index ||
        !WorldBuild::ReadNumbers(bone, "offset", 3, kMaxOffset, offset))
        return false;
    for (int32_t i = 0; i < index; ++i)
        if (setup->names[i] == name) return false;
    setup->names[index] = name;
    setup->parents[index] = static_cast<int8_t>(parent);
    setup->rest[index].position = Vec4{offset[0], offset[1], offset[2], 1.0f};
    return true;
}

}  // namespace

namespace SkeletonSetups {

bool AddFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    const PropertyValue* bones = data->Find(HashName64("bones"));
    if (bones == nullptr || bones->kind != PropertyKind::kList || bones->tree == nullptr ||
        bones->tree->Count() == 0 || bones->tree->Count() > SkeletonSetup::kMaxBones) {
        *whyRefused = "its bones are not a list of 1 to 32 bones";
        return false;
    }
    SkeletonSetup setup;
    for (size_t i = 0; i < bones->tree->Count(); ++i) {
        const PropertyValue* bone = bones->tree->At(i);
        if (!ReadBone(bone->kind == PropertyKind::kTree ? bone->tree : nullptr, static_cast<int32_t>(i),
                      &setup)) {
            *whyRefused =
                "a bone has no name, a name given before, a parent that is not an earlier bone or -1, or an "
                "offset that is not three numbers within 100 of 0";
            return false;
        }
        ++setup.boneCount;
    }
    Setups& setups = TheSetups();
    const std::lock_guard hold(setups.lock);
    setups.byKey[key] = setup;
    return true;
}

const SkeletonSetup* Find(uint64_t key) {
    Setups& setups = TheSetups();
    const std::lock_guard hold(setups.lock);
    const auto found = setups.byKey.find(key);
    return found != setups.byKey.end() ? &found->second : nullptr;
}

int32_t Count() {
    Setups& setups = TheSetups();
    const std::lock_guard hold(setups.lock);
    return static_cast<int32_t>(setups.byKey.size());
}

void Reset() {
    Setups& setups = TheSetups();
    const std::lock_guard hold(setups.lock);
    setups.byKey.clear();
}

}  // namespace SkeletonSetups

// Freed without running a destructor: nothing in it owns anything.
static_assert(std::is_trivially_destructible_v<CharacterPose>);

CharacterPose* CharacterPose::Create(const WorldEntity* entity, uint64_t setupKey) {
    const SkeletonSetup* setup = SkeletonSetups::Find(setupKey);
    if (entity == nullptr || setup == nullptr) return nullptr;
    void* block = MemAlloc(sizeof(CharacterPose));
    if (block == nullptr) return nullptr;
    auto* pose = new (block) CharacterPose;
    pose->setup = *setup;
    pose->skeleton = Skeleton{pose->setup.boneCount, pose->setup.names, pose->bones};
    pose->component.skeleton = &pose->skeleton;
    for (int32_t i = 0; i < pose->setup.boneCount; ++i) pose->parts[i].name = pose->setup.names[i];
    pose->partList.count = pose->setup.boneCount;
    pose->partList.parts = pose->parts;
    Place(pose, entity->transform);
    Entity::SetPoseComponent(entity, &pose->component);
    g_live.fetch_add(1, std::memory_order_relaxed);
    return pose;
}

void CharacterPose::Destroy(CharacterPose* pose, const WorldEntity* entity) {
    if (pose == nullptr) return;
    if (entity != nullptr && Entity::GetPoseComponent(entity) == &pose->component)
        Entity::SetPoseComponent(entity, nullptr);
    MemFree(pose, sizeof(CharacterPose));
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

void CharacterPose::Place(CharacterPose* pose, const Transform& world) {
    const SkeletonSetup& setup = pose->setup;
    for (int32_t i = 0; i < setup.boneCount; ++i) {
        const int32_t parent = setup.parents[i];
        // Parents come first, so a parent's world transform is already this frame's.
        const Transform& frame = parent < 0 ? world : pose->bones[parent];
        Transform::Multiply(&pose->bones[i], &setup.rest[i], &frame);
        pose->parts[i].transform = pose->bones[i];
    }
    ++pose->placements;
}

void CharacterPose::Move(CharacterPose* pose, const WorldEntity* from, const WorldEntity* to) {
    if (pose == nullptr) return;
    if (Entity::GetPoseComponent(from) == &pose->component) Entity::SetPoseComponent(from, nullptr);
    Entity::SetPoseComponent(to, &pose->component);
}

int64_t CharacterPose::LiveCount() {
    return g_live.load(std::memory_order_relaxed);
}
