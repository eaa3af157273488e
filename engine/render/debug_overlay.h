#pragma once

// Developer drawing in screen space, headless: lines and boxes, each axis from 0 to 1 across
// the screen (y down), kept in memory so tests and a developer overlay can read what was drawn.

#include <cstddef>
#include <cstdint>

struct OverlayLine {
    float x0, y0, x1, y1;
    uint32_t colour;
};

struct OverlayBox {
    float x, y, width, height;
    uint32_t colour;
};

namespace DebugOverlay {

constexpr size_t kCapacity = 1024;

// Beyond the capacity an item is dropped and counted.
void Line(float x0, float y0, float x1, float y1, uint32_t colour);
void Box(float x, float y, float width, float height, uint32_t colour);
size_t LineCount();
size_t BoxCount();
size_t DroppedCount();
OverlayLine LineAt(size_t index);
OverlayBox BoxAt(size_t index);
void Clear();

}  // namespace DebugOverlay
