#pragma once

// The light slot-2 component: what a family-A entity whose flag bit 3 is set keeps in slot 2
// of its component table instead of the full slot-2 component. It keeps one animation value
// of its owner in step with the node 0xafc72554d0f6393d of the owner's animation graph and
// otherwise has only the root's default operations.

#include <cstdint>

#include "engine/animation/value_state.h"
#include "engine/world/component_root.h"

class LightSlot2Component : public ComponentRoot {
public:
    static constexpr uint64_t kNodeName = 0xafc72554d0f6393d;
    // The weight constant of the node's weight calls.
    static constexpr float kWeight = 1.0f;

    // A zero-filled component from the current heap with its value state initialised, or null
    // when memory ran out.
    static LightSlot2Component* Create();
    // The root's attach, then, unless key A is unset already, the value state made afresh with
    // keys A, B and D unset.
    void Attach(WorldEntity* owner, void* creationArgument) override;
    // The value state the owner's animation computes for the component, then, when its value
    // differs from the node's, the value handed to the node (weights W, W) or the node let go
    // (weights 0, W).
    void Update() override;
    // out := the value (payload and key). Returns out.
    static ValueState::Value* GetValue(const LightSlot2Component* component, ValueState::Value* out);

    ValueState valueState;
};
