#pragma once

// A graph effect that bends a limb chain of the rider toward a bone of another entity, with a
// weight that rises over the activation's duration and fades out again; it ends itself once
// weight and target weight are both 0.

#include <cstdint>

#include "engine/animation/graph_node.h"
#include "engine/animation/ik_chain.h"

class LimbReachEffect : public GraphEffectBase {
public:
    static constexpr uint64_t kTypeHash = 0x7cd7dce1de54cdcd;
    static constexpr uint64_t kChainName = 0xfb5972f31b48cb0f;
    // Tip and root bones: mode 0 reaches with the one pair, any other mode with the other.
    static constexpr uint64_t kTipBone = 0xf164c82adc8fd1b1;
    static constexpr uint64_t kRootBone = 0x755fb45fec577fd3;
    static constexpr uint64_t kTipBoneModeZero = 0x0f8fe2f80927b397;
    static constexpr uint64_t kRootBoneModeZero = 0xf3a462019bf56e75;
    static constexpr float kUnit = 1.0f;

    void OnActivate(GraphNodeResult* result, const GraphNodeParams* params, int32_t a) override;
    void FadeOut(float duration);
    // Moves the weight toward its target by at most rate x the frame's step, never past it.
    void StepWeight(float dt);
    // Bends the chain toward the target's bone while the target lives and the weight is up.
    void Solve();
    int32_t GetMode() const { return mode; }

    IkChain* chain = nullptr;  // the owner's limb chain, not owned
    EntityHandle target;
    uint64_t boneName = 0;
    float weightTarget = 1.0f;
    float weight = 0.0f;
    float rate = 1.0f;
    int32_t mode = 0;
    int32_t tipSlot = -1;
    int32_t rootSlot = -1;
    uint32_t solves = 0;
};
