#pragma once

// The program-wide debug-draw interface that game code draws through: lines and texts go to
// the frame's debug lists (engine/render/debug_draw.h); circles and markers are kept here
// beside them. Every primitive is counted since the start, so a run can say what it drew.

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

// What a primitive is drawn with: a flags byte, the colour bytes (red, green, blue, alpha)
// and the primitive's own position, size and text fields.
struct DebugDrawParams {
    uint8_t flags;
    uint8_t colour[4];
    Vec4 position;
    float size;
    const char* text;
};

namespace DebugDraw {
// White, no flags, no position, size or text.
void InitParams(DebugDrawParams* params);
}  // namespace DebugDraw

struct DebugCircle {
    Vec4 centre;
    float radius;
    uint32_t colour;  // alpha in the top byte, then blue, green and red
};

class DebugDrawInterface {
public:
    static constexpr size_t kCircleCapacity = 4096;

    struct Counts {
        uint64_t lines = 0;
        uint64_t texts = 0;
        uint64_t circles = 0;
        uint64_t markers = 0;
    };

    static DebugDrawInterface* Get();

    void DrawLine(const DebugDrawParams& params, const Vec4& from, const Vec4& to);
    void DrawText(const DebugDrawParams& params, const Vec4& position, const char* text);
    void DrawCircle(const DebugDrawParams& params, const Vec4& centre, float radius);
    // A point marker of the size, recorded among the frame's spheres.
    void DrawMarker(const DebugDrawParams& params, const Vec4& position, float size);

    // Everything drawn since the start (or the last Reset).
    Counts Read() const;
    // The circles kept since the last Reset, up to the capacity; a zeroed one past the count.
    size_t CircleCount() const;
    DebugCircle CircleAt(size_t index) const;
    void Reset();

    // The colour bytes as one colour word, alpha in the top byte.
    static uint32_t PackColour(const DebugDrawParams& params);
};
