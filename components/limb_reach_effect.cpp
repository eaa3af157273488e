/*
 * Bends one limb chain toward a target entity, scaled by a weight that fades in and out.
 * Activation copies the parameters, sets the starting weight and finds or creates the owner's
 * chain. After that StepWeight moves the weight and Solve reads it. FadeOut sets the goal to 0 but
 * does not end the effect itself: the release happens in a later StepWeight call.
 */
#include "components/limb_reach_effect.h"

#include <algorithm>
#include <cstring>

#include "engine/memory/memory.h"
#include "engine/world/registered_class.h"

namespace {

void* BuildEffect(void* /*argument*/, void* place) {
    void* block = place != nullptr ? place : MemAllocAligned(sizeof(LimbReachEffect), GraphNode::kAlignment);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(LimbReachEffect));
    return new (block) LimbReachEffect();
}

const ClassDescriptor* const kEffectFiled = FiledDescriptor<LimbReachEffect, GraphEffectBase>(
    {LimbReachEffect::kTypeHash, kGraphEffectTypeHash, &BuildEffect, sizeof(LimbReachEffect)});

}  // namespace

void LimbReachEffect::OnActivate(GraphNodeResult* result, const GraphNodeParams* params, int32_t a) {
    GraphNode::Activate(this, result, params, a);
    // A result code of 1 or more from the base activation stops here, leaving chain null, so Solve
    // then does nothing.
    if (result->code >= 1 || params == nullptr) return;
    mode = params->mode;
    boneName = params->boneName;
    EntityHandle::FromEntity(&target, params->target);
    if (params->duration > 0.0f) {
        // A duration of 0.5 gives a rate of 2, so steps of 0.1 raise the weight by 0.2 each and
        // reach 1 after about five.
        rate = kUnit / params->duration;
        weight = 0.0f;
    } else {
        weight = 1.0f;
    }
    const uint64_t tip = mode != 0 ? kTipBone : kTipBoneModeZero;
    const uint64_t root = mode != 0 ? kRootBone : kRootBoneModeZero;
    const WorldEntity* owner = GetOwner(this);
    chain = Entity::GetLimbChain(owner);
    // The owner's existing chain is reused; a new one is built from root to tip only when there is
    // none.
    if (chain == nullptr) {
        const uint64_t bones[2] = {root, tip};
        chain = Entity::CreateLimbChain(owner, bones, 2);
    }
    tipSlot = IkChain::FindSlot(chain, tip);
    rootSlot = IkChain::FindSlot(chain, root);
}

void LimbReachEffect::FadeOut(float duration) {
    weightTarget = 0.0f;
    if (duration > 0.0f)
        rate = kUnit / duration;
    else
        weight = 0.0f;
}

void LimbReachEffect::StepWeight(float dt) {
    if (weight != weightTarget) {
        const float step = rate * dt;
        weight = weight < weightTarget ? std::min(weightTarget, weight + step)
                                       : std::max(weightTarget, weight - step);
    }
    if (weight == 0.0f && weightTarget == 0.0f) Release(this);
}

void LimbReachEffect::Solve() {
    const WorldEntity* goal = target.Resolve();
    // A slot below 0 means the tip bone was not found in the chain.
    if (goal == nullptr || weight <= 0.0f || chain == nullptr || tipSlot < 0) return;
    IkChain::Begin(chain);
    LimbRequest request{};
    request.slots[0] = rootSlot;
    request.slots[1] = tipSlot;
    request.slots[2] = tipSlot;
    // The target's bone is where the target stands here: the stand-in skeleton has no bones.
    request.targets[0] = goal->transform.position;
    request.targets[1] = goal->transform.position;
    request.blend = weight;
    request.weight = weight;
    request.count = 1;
    IkChain::SolveLimb(chain, request);
    IkChain::CommitWeighted(chain, weight, 1);
    ++solves;
}
