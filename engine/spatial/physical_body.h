#pragma once

// The articulated body a character's physical reactions drive: its parts (one per simulated
// bone, each with a state; 3 means the part rests under the animation), the ragdoll that
// blends the animation with the simulation, and the impulses and reactions it was given.
// Headless, each call keeps what a caller could observe.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct Ragdoll {
    uint8_t on = 0;
    uint8_t blending = 0;  // a blend is under way; the engine clears it when it settles
    float blendTime = 0.0f;
    uint64_t profile = 0;
    float profileTime = 0.0f;
    uint64_t poseTarget = 0;
    float poseBlend = 0.0f;
    uint32_t blendSets = 0;
    uint32_t targetSets = 0;

    static void SetBlend(Ragdoll* ragdoll, bool on, float blendTime);
    static void SetProfile(Ragdoll* ragdoll, uint64_t profile, float time, int32_t one);
    static void SetPoseTarget(Ragdoll* ragdoll, uint64_t target, float blend);
    static bool IsBlending(const Ragdoll* ragdoll) { return ragdoll->blending != 0; }
};

struct PhysicalPart {
    static constexpr int32_t kRestingState = 3;

    uint64_t name = 0;
    int32_t bone = -1;
    Transform transform;  // the part's frame; its position is the part's centre
    int32_t state = kRestingState;
    // The impulses applied: the sum, and the last point and factor.
    Vec4 impulse;
    Vec4 impulsePoint;
    float impulseFactor = 0.0f;
    uint32_t impulses = 0;

    static void ApplyImpulse(PhysicalPart* part, const Vec4& point, const Vec4& impulse, float factor);
};

struct PhysicalBody {
    static constexpr int32_t kMaxParts = 16;
    // Bit 1 of the owner's physics flags: the animation drives the physics; bit 0 and bit 1 of
    // the body's own flags: it follows the animation, it is attached to another body.
    static constexpr uint8_t kOwnerAnimationDriven = 0x02;
    static constexpr uint8_t kFollowsAnimation = 0x01;
    static constexpr uint8_t kAttached = 0x02;

    PhysicalPart parts[kMaxParts];
    int32_t partCount = 0;
    Ragdoll ragdoll;
    uint8_t hasRagdoll = 1;
    uint8_t ownerFlags = kOwnerAnimationDriven;
    uint8_t flags = kFollowsAnimation;
    uint8_t refusesReactions = 0;
    // What the body was asked: resets, the last physical reaction and its profile.
    uint32_t resets = 0;
    uint32_t reactions = 0;
    uint64_t reactionProfile = 0;
    float reactionTime = 0.0f;
    uint64_t activeProfile = 0;
    // The part of another body this one is attached to; null while it hangs free.
    const PhysicalPart* attachedTo = nullptr;

    static void AttachTo(PhysicalBody* body, const PhysicalPart* part) { body->attachedTo = part; }
    // The part hanging from the bone, or null.
    static PhysicalPart* FindPartForBone(PhysicalBody* body, int32_t bone);
    static bool AllPartsResting(const PhysicalBody* body);
    static void Reset(PhysicalBody* body, int32_t zero, int32_t minusOne);
};

namespace Entity {
// The entity's physical body, or null; the owner of the body keeps it alive while set.
PhysicalBody* GetPhysicalBody(const WorldEntity* entity);
void SetPhysicalBody(const WorldEntity* entity, PhysicalBody* body);
// Starts a physical reaction of the body for the time under the profile; false without a body
// or when the body refuses reactions now.
bool BeginPhysicalReaction(const WorldEntity* entity, float time, uint64_t profile, int32_t zero);
void ActivatePhysicsProfile(const WorldEntity* entity, uint64_t profile, int32_t zero);
}  // namespace Entity
