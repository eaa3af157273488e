/*
 * Holds two fixed arrays behind one lock, with a count for each and a drop total they share. The
 * drawing calls append through Keep, and the readers return copies, so no reference into the
 * arrays outlives the lock.
 */
#include "engine/render/debug_overlay.h"

#include <mutex>

namespace {

struct Overlay {
    std::mutex lock;
    OverlayLine lines[DebugOverlay::kCapacity];
    OverlayBox boxes[DebugOverlay::kCapacity];
    size_t lineCount = 0;
    size_t boxCount = 0;
    size_t dropped = 0;
};

Overlay& Get() {
    static Overlay overlay;
    return overlay;
}

// The caller must already hold the overlay's lock; taking it here again would deadlock, as
// std::mutex is not recursive. The 1025th line leaves lineCount at 1024 and raises dropped to 1.
template <typename Item>
void Keep(Item* items, size_t* count, const Item& item) {
    Overlay& overlay = Get();
    if (*count == DebugOverlay::kCapacity) {
        ++overlay.dropped;
        return;
    }
    items[(*count)++] = item;
}

}  // namespace

namespace DebugOverlay {

void Line(float x0, float y0, float x1, float y1, uint32_t colour) {
    Overlay& overlay = Get();
    const std::lock_guard hold(overlay.lock);
    Keep(overlay.lines, &overlay.lineCount, OverlayLine{x0, y0, x1, y1, colour});
}

void Box(float x, float y, float width, float height, uint32_t colour) {
    Overlay& overlay = Get();
    const std::lock_guard hold(overlay.lock);
    Keep(overlay.boxes, &overlay.boxCount, OverlayBox{x, y, width, height, colour});
}

size_t LineCount() {
    Overlay& overlay = Get();
    const std::lock_guard hold(overlay.lock);
    return overlay.lineCount;
}

size_t BoxCount() {
    Overlay& overlay = Get();
    const std::lock_guard hold(overlay.lock);
    return overlay.boxCount;
}

size_t DroppedCount() {
    Overlay& overlay = Get();
    const std::lock_guard hold(overlay.lock);
    return overlay.dropped;
}

OverlayLine LineAt(size_t index) {
    Overlay& overlay = Get();
    const std::lock_guard hold(overlay.lock);
    // Slots past the count may hold items from before a Clear, so the count decides what is
    // readable, not the array size.
    return index < overlay.lineCount ? overlay.lines[index] : OverlayLine{};
}

OverlayBox BoxAt(size_t index) {
    Overlay& overlay = Get();
    const std::lock_guard hold(overlay.lock);
    return index < overlay.boxCount ? overlay.boxes[index] : OverlayBox{};
}

void Clear() {
    Overlay& overlay = Get();
    const std::lock_guard hold(overlay.lock);
    // Resetting the counts is enough; old items stay in the arrays until overwritten.
    overlay.lineCount = overlay.boxCount = overlay.dropped = 0;
}

}  // namespace DebugOverlay
