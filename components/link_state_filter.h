#pragma once

// Weighs graph states for a link: with its mode byte set, every state in which the owner counts
// as linked (and the approach) weighs fully and the rest are left to others; with it clear, the
// nine states of standing at an object weigh fully and every other state weighs nothing.

#include <cstdint>

struct AnimState;

class LinkStateFilter {
public:
    explicit LinkStateFilter(uint8_t linkStates) : mode(linkStates) {}
    virtual ~LinkStateFilter() = default;

    // Whether the filter decided the state's weight (out: 1.0 or 0.0).
    static bool Weigh(const LinkStateFilter* filter, const AnimState* state, float* outWeight);

    uint8_t mode;
};
