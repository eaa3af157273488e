/*
 * Turns skeleton data into set-ups filed by key and makes poses from them. AddFromData checks
 * bones and limbs before filing; Create finds a set-up, copies it into a new pose, places its
 * bones and gives the entity the component. Bones follow the entity only when Place is called
 * again with its new transform. SpawnPoses makes poses for entities whose spawn parameters name a
 * set-up and keeps them until Release. Set-ups and spawn poses share one lock, and the index from
 * component to pose has its own.
 */
#include "engine/animation/character_pose.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/memory/memory.h"
#include "engine/world/world_build.h"

namespace {

constexpr double kMaxOffset = 100.0;  // metres from the parent bone

// The maps keep their nodes in place as they grow, which lets Find return a pointer that is used
// after the lock is released. Reset ends the life of those pointers.
struct Setups {
    std::mutex lock;
    std::map<uint64_t, SkeletonSetup> byKey;
    std::map<uint64_t, std::string> boneTexts;  // every bone name's text, by its hash
    std::map<const WorldEntity*, CharacterPose*> spawnPoses;
};

Setups& TheSetups() {
    // Made once and never deleted, so it can still be used while other static objects are being
    // destroyed at exit.
    static auto* setups = new Setups;
    return *setups;
}

std::atomic<int64_t> g_live{0};

// Which pose each live pose component belongs to, for code that holds only the component.
struct PoseIndex {
    std::mutex lock;
    std::unordered_map<const PoseComponent*, CharacterPose*> byComponent;
};

PoseIndex& ThePoseIndex() {
    static auto* index = new PoseIndex;
    return *index;
}

// Checks one bone and writes it to slot `index`, which must equal the number of bones already
// read. The parent must have a lower index: bone 2 may name -1, 0 or 1, but not 2 or 3. That order
// lets Place work in one pass and makes a parent chain end at -1. A missing parent counts as -1.
bool ReadBone(const PropertyTree* bone, int32_t index, SkeletonSetup* setup) {
    if (bone == nullptr) return false;
    const uint64_t name = WorldBuild::ReadKeyText(bone, "name");
    const int64_t parent = bone->GetInt(HashName64("parent"), -1);
    float offset[3] = {};
    if (name == 0 || parent < -1 || parent >= index ||
        !WorldBuild::ReadNumbers(bone, "offset", 3, kMaxOffset, offset))
        return false;
    // Bones are looked up by name hash, so a second bone with the same hash could never be found.
    for (int32_t i = 0; i < index; ++i)
        if (setup->names[i] == name) return false;
    setup->names[index] = name;
    setup->parents[index] = static_cast<int8_t>(parent);
    {
        Setups& setups = TheSetups();
        const std::lock_guard hold(setups.lock);
        setups.boneTexts[name] = bone->GetText(HashName64("name"), "");
    }
    setup->rest[index].position = Vec4{offset[0], offset[1], offset[2], 1.0f};
    return true;
}

int8_t BoneIndexOf(const SkeletonSetup& setup, uint64_t name) {
    for (int32_t i = 0; i < setup.boneCount; ++i)
        if (name != 0 && setup.names[i] == name) return static_cast<int8_t>(i);
    return -1;
}

// Each chain is three names of bones the set-up has, root first; a chain that is not is refused.
bool ReadLimbs(const PropertyTree* data, SkeletonSetup* setup) {
    const PropertyValue* limbs = data->Find(HashName64("limbs"));
    if (limbs == nullptr) return true;
    if (limbs->kind != PropertyKind::kList || limbs->tree == nullptr ||
        limbs->tree->Count() > SkeletonSetup::kMaxLimbs)
        return false;
    for (size_t i = 0; i < limbs->tree->Count(); ++i) {
        const PropertyValue* chain = limbs->tree->At(i);
        if (chain->kind != PropertyKind::kList || chain->tree == nullptr || chain->tree->Count() != 3)
            return false;
        int8_t joints[3];
        for (size_t j = 0; j < 3; ++j) {
            const PropertyValue* name = chain->tree->At(j);
            joints[j] = name->kind == PropertyKind::kText
                            ? BoneIndexOf(*setup, WorldBuild::ParseKeyText(name->text.c_str()))
                            : -1;
            if (joints[j] < 0) return false;
        }
        setup->limbRoots[i] = joints[0];
        setup->limbMiddles[i] = joints[1];
        setup->limbEnds[i] = joints[2];
        ++setup->limbCount;
    }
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
    // Built in a local and filed only once everything has passed, so refused data leaves a set-up
    // already filed under the key as it was. Accepted data replaces that set-up, while existing
    // poses keep their own copies.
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
    if (!ReadLimbs(data, &setup)) {
        *whyRefused = "its \"limbs\" is not a list of up to two chains of three of its bones' names";
        return false;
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
    setups.boneTexts.clear();
}

const char* BoneNameText(uint64_t boneName) {
    Setups& setups = TheSetups();
    const std::lock_guard hold(setups.lock);
    const auto found = setups.boneTexts.find(boneName);
    // A map node stays where it is while the map grows, so the text outlives the lock.
    return found != setups.boneTexts.end() ? found->second.c_str() : nullptr;
}

}  // namespace SkeletonSetups

// Freed without running a destructor: nothing in it owns anything.
static_assert(std::is_trivially_destructible_v<CharacterPose>);

CharacterPose* CharacterPose::Create(const WorldEntity* entity, uint64_t setupKey) {
    return CreateFromSetup(entity, SkeletonSetups::Find(setupKey));
}

// The skeleton, component and part list point into the pose's own block, so a pose must stay at
// its address and must not be copied as a value.
CharacterPose* CharacterPose::CreateFromSetup(const WorldEntity* entity, const SkeletonSetup* setup) {
    if (entity == nullptr || setup == nullptr) return nullptr;
    void* block = MemAlloc(sizeof(CharacterPose));
    if (block == nullptr) return nullptr;
    auto* pose = new (block) CharacterPose;
    // The copy comes first because the skeleton takes its names and limb arrays from it, not from
    // the caller's set-up.
    pose->setup = *setup;
    pose->skeleton = Skeleton{pose->setup.boneCount, pose->setup.names, pose->bones};
    if (pose->setup.limbCount > 0) {
        pose->skeleton.limbEnds = pose->setup.limbEnds;
        pose->skeleton.limbCount = pose->setup.limbCount;
        pose->skeleton.limbRoots = pose->setup.limbRoots;
        pose->skeleton.limbMiddles = pose->setup.limbMiddles;
    }
    pose->component.skeleton = &pose->skeleton;
    // Part i belongs to bone i. Place and TranslateBone rely on the shared index when they copy a
    // bone's transform to its part.
    for (int32_t i = 0; i < pose->setup.boneCount; ++i) pose->parts[i].name = pose->setup.names[i];
    pose->partList.count = pose->setup.boneCount;
    pose->partList.parts = pose->parts;
    // The bones are placed before the entity receives the component, so a reader that finds it
    // there gets world transforms that are already filled in.
    Place(pose, entity->transform);
    Entity::SetPoseComponent(entity, &pose->component);
    {
        PoseIndex& index = ThePoseIndex();
        const std::lock_guard hold(index.lock);
        index.byComponent[&pose->component] = pose;
    }
    g_live.fetch_add(1, std::memory_order_relaxed);
    return pose;
}

void CharacterPose::Destroy(CharacterPose* pose, const WorldEntity* entity) {
    if (pose == nullptr) return;
    // The entity may hold another component by now, so it is cleared only if it is still this
    // pose's.
    if (entity != nullptr && Entity::GetPoseComponent(entity) == &pose->component)
        Entity::SetPoseComponent(entity, nullptr);
    {
        PoseIndex& index = ThePoseIndex();
        const std::lock_guard hold(index.lock);
        // Leaves the index before the memory is freed; otherwise FromComponent could return a
        // freed pose, also for a later component at the same address.
        index.byComponent.erase(&pose->component);
    }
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
    // `from` is cleared only while it still holds this component, but `to` receives it in either
    // case.
    if (Entity::GetPoseComponent(from) == &pose->component) Entity::SetPoseComponent(from, nullptr);
    Entity::SetPoseComponent(to, &pose->component);
}

CharacterPose* CharacterPose::FromComponent(const PoseComponent* component) {
    if (component == nullptr) return nullptr;
    PoseIndex& index = ThePoseIndex();
    const std::lock_guard hold(index.lock);
    const auto found = index.byComponent.find(component);
    return found != index.byComponent.end() ? found->second : nullptr;
}

int64_t CharacterPose::LiveCount() {
    return g_live.load(std::memory_order_relaxed);
}

// Shifts only this bone and its part in world space: child bones stay where they are, and the next
// Place computes the bone afresh, dropping the shift.
bool CharacterPose::TranslateBone(CharacterPose* pose, int32_t bone, const Vec4& delta) {
    if (pose == nullptr || bone < 0 || bone >= pose->setup.boneCount) return false;
    pose->bones[bone].position = pose->bones[bone].position + delta;
    pose->parts[bone].transform = pose->bones[bone];
    return true;
}

// Works from the rest places alone, so neither the entity's position nor TranslateBone changes the
// result. For bone 2 with parent 1, whose parent is 0, it starts with rest[2], multiplies by
// rest[1], then by rest[0], and stops at parent -1.
bool CharacterPose::GetBoneModelTransform(const CharacterPose* pose, int32_t bone, Transform* out) {
    if (pose == nullptr || bone < 0 || bone >= pose->setup.boneCount) return false;
    Transform chain = pose->setup.rest[bone];
    for (int32_t parent = pose->setup.parents[bone]; parent >= 0; parent = pose->setup.parents[parent]) {
        Transform up;
        Transform::Multiply(&up, &chain, &pose->setup.rest[parent]);
        chain = up;
    }
    *out = chain;
    return true;
}

namespace SpawnPoses {

CharacterPose* CreateFor(const WorldEntity* entity, const SpawnParameterSet* params) {
    const uint64_t setupKey = SpawnParameterSet::GetU64(params, kSkeletonKey, 0);
    // An entity that already has a pose component keeps it, and no spawn pose is recorded for it.
    if (setupKey == 0 || Entity::GetPoseComponent(entity) != nullptr) return nullptr;
    CharacterPose* pose = CharacterPose::Create(entity, setupKey);
    if (pose == nullptr) return nullptr;
    Setups& setups = TheSetups();
    // Taken only after Create has returned, because Create looks up the set-up under this same
    // lock, which cannot be taken twice by one thread.
    const std::lock_guard hold(setups.lock);
    setups.spawnPoses[entity] = pose;
    return pose;
}

CharacterPose* Of(const WorldEntity* entity) {
    Setups& setups = TheSetups();
    const std::lock_guard hold(setups.lock);
    const auto found = setups.spawnPoses.find(entity);
    return found != setups.spawnPoses.end() ? found->second : nullptr;
}

void Release(const WorldEntity* entity) {
    CharacterPose* pose = nullptr;
    {
        Setups& setups = TheSetups();
        const std::lock_guard hold(setups.lock);
        const auto found = setups.spawnPoses.find(entity);
        if (found == setups.spawnPoses.end()) return;
        pose = found->second;
        // The entry is removed under the lock and the pose destroyed after it, so a second Release
        // for the entity finds nothing and returns.
        setups.spawnPoses.erase(found);
    }
    CharacterPose::Destroy(pose, entity);
}

}  // namespace SpawnPoses
