/*
 * Drives one animation graph node from a value state recomputed on each update. Update stores the
 * computed state, compares its normalised key with the node's, and touches the node only when they
 * differ. Create and Attach prepare the state that the first update passes in as the previous one.
 */
#include "world/light_slot2_component.h"

#include <cstring>
#include <new>

#include "engine/animation/animation.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"

namespace {

constexpr int32_t kWeightMode = 1;

}  // namespace

LightSlot2Component* LightSlot2Component::Create() {
    void* block = MemAlloc(sizeof(LightSlot2Component));
    // Tested before the fill, since memset must not be given a null block.
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(LightSlot2Component));
    // Construction leaves the root's two words null.
    auto* component = new (block) LightSlot2Component();
    ValueState::Init(&component->valueState);
    return component;
}

void LightSlot2Component::Attach(WorldEntity* owner, void* creationArgument) {
    ComponentRoot::Attach(owner, creationArgument);
    if (valueState.keyA == ValueState::kUnsetKey) return;
    ValueState::Init(&valueState);
    if (valueState.keyA != ValueState::kUnsetKey) {
        valueState.word = 0;
        valueState.keyA = ValueState::kUnsetKey;
        valueState.keyB = ValueState::kUnsetKey;
    }
    valueState.keyD = ValueState::kUnsetKey;
}

void LightSlot2Component::Update() {
    AnimationComponent* animation = entity != nullptr ? Entity::GetAnimationComponent(entity) : nullptr;
    AnimGraphNode* node = AnimationComponent::FindNode(animation, kNodeName);
    // The previous state goes in and the result replaces it, even when there is no node to drive.
    valueState = AnimationComponent::ComputeValueState(animation, this, valueState);
    const ValueState::Value desired = ValueState::Normalise(valueState.value);
    // A missing node counts as holding a default value, so both sides can be normalised and
    // compared alike.
    const ValueState::Value current =
        ValueState::Normalise(node != nullptr ? node->state.value : ValueState::Value{});
    // Only keys are compared; a payload change under the same key does not reach the node.
    if (desired.key == current.key) return;
    if (node == nullptr) return;
    if (desired.key != 0) {
        ValueHandOver record;
        // The value is handed over before the weight is set for it.
        AnimGraphNode::HandValue(node, ValueHandOver::Prepare(&record), desired);
        AnimGraphNode::SetWeight(node, kWeight, kWeight, kWeightMode);
    } else {
        AnimGraphNode::SetWeight(node, 0.0f, kWeight, kWeightMode);
    }
}

ValueState::Value* LightSlot2Component::GetValue(const LightSlot2Component* component,
                                                 ValueState::Value* out) {
    *out = component->valueState.value;
    return out;
}
