#pragma once

// Weighs graph states for a link: with its mode byte set, every state in which the owner counts
// as linked (and the approach) weighs fully and the rest are left to others; with it clear, the
// nine states of standing at an object weigh fully and every other state weighs nothing. As a
// layered evaluator it gives how far the owner's graph stands in those states (0 to 1).

#include <cstdint>

#include "engine/animation/layered_state_value.h"

struct AnimState;

class LinkStateFilter : public LayeredStateEvaluator {
public:
    explicit LinkStateFilter(uint8_t linkStates) : mode(linkStates) {}

    // Whether the filter decided the state's weight (out: 1.0 or 0.0).
    static bool Weigh(const LinkStateFilter* filter, const AnimState* state, float* outWeight);

    bool Accept(const AnimState* state, float* value) const override { return Weigh(this, state, value); }
    // A later state blends the value toward its own by its weight.
    float Combine(float accumulated, float value, float weight) const override {
        return accumulated + (value - accumulated) * weight;
    }

    uint8_t mode;
};
