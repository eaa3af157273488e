#pragma once

// A limb chain of an entity's pose: an update begins, limbs are solved toward their targets
// (each request names three bone slots), and the chain commits with a weight. The chain
// keeps what each pass asked of it, so the solves and their weights can be read.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

struct LimbRequest {
    int32_t slots[3];
    Vec4 targets[2];
    float blend;
    float weight;
    int32_t count;
};

struct IkChain {
    static constexpr int32_t kMaxBones = 8;
    static constexpr int32_t kMaxSolves = 4;

    uint64_t bones[kMaxBones];
    int32_t boneCount;
    uint8_t open;
    uint32_t begins;
    uint32_t commits;
    float committedWeight;
    // The limbs solved in the open pass.
    LimbRequest solves[kMaxSolves];
    int32_t solveCount;

    static void Begin(IkChain* chain);
    // The slot of the named bone, or -1.
    static int32_t FindSlot(const IkChain* chain, uint64_t bone);
    // False outside an open pass or when the pass is full.
    static bool SolveLimb(IkChain* chain, const LimbRequest& request);
    static void CommitWeighted(IkChain* chain, float weight, int32_t close);
};

namespace Entity {
// The limb chain of the entity's pose, or null while it has none.
IkChain* GetLimbChain(const WorldEntity* entity);
// Gives the entity a chain of the bones (at most kMaxBones kept); returns it.
IkChain* CreateLimbChain(const WorldEntity* entity, const uint64_t* bones, int32_t count);
void ForgetLimbChain(const WorldEntity* entity);
}  // namespace Entity
