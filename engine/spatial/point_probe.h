#pragma once

// A point probe: each frame a point is submitted and the engine answers by the next submit
// whether a surface of the static level lies within the probe's reach of it. Double-buffered:
// the selector names the current half, the answer of the submit before the last; a submit
// flips the halves, so the last submit's answer becomes current, and fills the other one.

#include <cstdint>
#include <source_location>

#include "engine/world/transform.h"

struct PointProbe {
    struct Half {
        uint8_t valid = 0;
        uint8_t positive = 0;
    };
    Half halves[2];
    uint8_t selector = 0;
    float reach = 0.0f;
    uint32_t submits = 0;
    Vec4 lastPoint{};

    static void Construct(PointProbe* probe) { *probe = PointProbe{}; }
    static void Destroy(PointProbe* probe) { *probe = PointProbe{}; }
    // The distance within which a surface counts; both halves are cleared.
    static void Init(PointProbe* probe, float reach);
    // Casts from the point up and down by the reach against the level shapes that share a bit
    // with the mask; the answer becomes current at the next submit.
    static void Submit(PointProbe* probe, const Vec4& point, float reach, uint32_t mask,
                       std::source_location loc = std::source_location::current());
    static const Half& Current(const PointProbe* probe) { return probe->halves[probe->selector]; }
    // Positive only when both bytes of the current half are set.
    static bool IsCurrentPositive(const PointProbe* probe) {
        const Half& half = Current(probe);
        return half.valid != 0 && half.positive != 0;
    }
};
