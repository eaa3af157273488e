#pragma once

// The object that hosts an entity's collision shape: its two extents (a carrier's motion reads
// their sum as the shape's height) and the shape's parts by kind, each with an end operation
// the owner's end calls and a trigger. The stand-in counts the ends and triggers a part took.

#include <cstdint>

struct ShapePart {
    int32_t kind = 0;
    uint32_t ends = 0;
    uint32_t triggers = 0;

    static void End(ShapePart* part) { ++part->ends; }
    // The part's channel trigger; the stand-in counts them.
    static void Trigger(ShapePart* part) { ++part->triggers; }
};

struct ShapeHost {
    static constexpr int32_t kMaxParts = 4;

    float extents[2] = {};
    ShapePart parts[kMaxParts];
    int32_t partCount = 0;

    // The sum of the two extents.
    static float Height(const ShapeHost* host) { return host->extents[0] + host->extents[1]; }
    // A part of that kind; false when the host is full.
    static bool AddPart(ShapeHost* host, int32_t kind);
    // The first part of that kind, or null (also for a null host).
    static ShapePart* FindPart(ShapeHost* host, int32_t kind);
};
