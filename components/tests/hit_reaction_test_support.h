/*
 * Builds a world of one character around CharacterComponent3, small enough that a test can set its
 * inputs by hand. HitReactionFixture attaches an animation component, a three-bone pose and a
 * clock to a MovingCharacter, creates and starts the component, then opens a ZoneScope. MakeClip,
 * MakeDef and MakeHit give plain defaults, of which a test changes the few fields it is about.
 * Clips go through File into the AnimClips registry, which TearDown resets, so a clip has to live
 * as long as the test uses its key.
 */
#pragma once

// A character with the skeleton, clips and clock the hit reaction component's selection and
// reactions read, for the tests of the component.

#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "components/character_component3.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/entity_state.h"

namespace hit_reaction_test {

constexpr uint64_t kSpineBone = 0x40f32982f879fcdc;
constexpr uint64_t kHeadBone = 0xfaeac5795aca949a;
constexpr uint64_t kRootPoseTrack = 0xa354fd1ff0c467c5;
constexpr uint64_t kSpinePoseTrack = 0x1b490fa7b72daddf;
constexpr uint64_t kHeadPoseTrack = 0x5edd8c0d8300faed;
constexpr uint64_t kRootMotionTrack = 0x5fed8d7a1d8cf89;
constexpr uint64_t kTable = 0x7ab1e;
constexpr uint64_t kKey = 0x1234;

// A character moving at a set speed.
class MovingCharacter : public Character {
public:
    Vec4* GetVelocity(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    void* GetHeldItem() const override { return held; }
    Vec4 velocity{};
    void* held = nullptr;
};

// A clip whose three pose tracks sit at the owner's bones (distance 0 at every time) unless
// moved, with a root track that walks `walk` forward over the clip.
inline AnimClip MakeClip(uint64_t key, Vec4 walk = Vec4{}) {
    AnimClip clip;
    clip.key = key;
    clip.duration = 1.0f;
    clip.trackCount = 4;
    // Tests reach these tracks by index: slot 0 is renamed and slot 3 displaced to build follow-up
    // clips, so the order has to hold.
    clip.tracks[0].name = kRootPoseTrack;
    clip.tracks[1].name = kSpinePoseTrack;
    clip.tracks[2].name = kHeadPoseTrack;
    clip.tracks[3].name = kRootMotionTrack;
    clip.tracks[3].displacement = walk;
    return clip;
}

inline HitReactionDef MakeDef(uint64_t clip) {
    HitReactionDef def{};
    def.clip = clip;
    def.releasePoint = 0.5f;
    def.exitPoint = 0.9f;
    def.exitFrame = -1.0f;
    def.blendOutTime = 0.2f;
    def.blendTime = -1.0f;
    def.secondBlendTime = -1.0f;
    def.rejectBelow = -1.0f;
    def.flags = 0x10;
    return def;
}

inline HitInfo MakeHit() {
    HitInfo hit{};
    hit.hitType = 16;
    hit.direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};  // along the owner's forward: the front sector
    hit.protectOverride = 1.0f;
    hit.valueA = -1.0f;
    hit.valueB = -1.0f;
    hit.hitFlags = 0x10;
    hit.reactionKey = kKey;
    return hit;
}

class HitReactionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        character = new MovingCharacter;
        // The count sits in the upper 32 bits, so the clock starts well above zero.
        clock.now = GameTime{1000} << 32;
        character->clock = &clock;
        // The animation and pose are attached before the component is created and started, so both
        // are in place if it reads them.
        Entity::SetAnimationComponent(character, &animation);
        skeleton.boneCount = 3;
        skeleton.boneNames = boneNames;
        skeleton.boneTransforms = bones;
        pose.skeleton = &skeleton;
        Entity::SetPoseComponent(character, &pose);
        component = CharacterComponent3::Create(character);
        ASSERT_NE(component, nullptr);
        CharacterComponent3::Start(component, character, 0);
        ZoneScope::Begin(&scope, 0, &zone);
        // A fixed seed makes the random draws repeat from run to run.
        SeedRandom(7);
    }
    void TearDown() override {
        ZoneScope::End(&scope);
        // Null when a derived fixture has passed the component to a table that deletes it;
        // deleting null does nothing.
        delete component;
        Entity::SetPoseComponent(character, nullptr);
        Entity::ForgetState(character);
        delete character;
        AnimClips::Reset();
    }

    void File(AnimClip* clip) { AnimClips::File(clip); }
    // The set only points into defs, so the vector has to outlive it.
    HitReactionSet SetOf(const std::vector<HitReactionDef>& defs) {
        return HitReactionSet{static_cast<uint32_t>(defs.size()), defs.data()};
    }
    int32_t Filter(const HitReactionSet& set, const HitInfo& hit, int32_t mode = 0, float draw = 0.5f,
                   bool protectedOnly = false, bool allowKind24 = false) {
        // One slot above the count keeps data() usable for an empty set, while the limit passed on
        // stays at the count itself.
        candidates.resize(set.count + 1);
        return CharacterComponent3::FilterCandidates(component, &set, hit, mode, draw, candidates.data(),
                                                     static_cast<int32_t>(set.count), protectedOnly,
                                                     allowKind24);
    }

    EntityClock clock{};
    AnimationComponent animation{};
    uint64_t boneNames[3] = {0x1, kSpineBone, kHeadBone};
    Transform bones[3] = {};
    Skeleton skeleton{};
    PoseComponent pose{};
    MovingCharacter* character = nullptr;
    CharacterComponent3* component = nullptr;
    std::vector<ReactionCandidate> candidates;
    ZoneRecord zone{"hit reaction test", 0, 0};
    ZoneScope scope{};
};

}  // namespace hit_reaction_test
