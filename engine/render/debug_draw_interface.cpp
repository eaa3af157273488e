/*
 * Implements the single instance that drawing calls go through. A draw call first raises its own
 * running total, then packs the colour bytes and hands the primitive to the frame's lists, or for
 * circles to a locked vector here. The totals and circles live in one program-wide state, not in
 * the object.
 */
#include "engine/render/debug_draw_interface.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/render/debug_draw.h"

namespace {

// Characters draw from the frame's job threads: counts are atomic, the circle list locked.
struct InterfaceState {
    std::atomic<uint64_t> lines{0};
    std::atomic<uint64_t> texts{0};
    std::atomic<uint64_t> circles{0};
    std::atomic<uint64_t> markers{0};
    mutable std::mutex mutex;
    std::vector<DebugCircle> kept;
};

// Allocated once and not deleted, so draws made while other statics are being destroyed still find
// it.
InterfaceState& S() {
    static InterfaceState* state = new InterfaceState();
    return *state;
}

}  // namespace

void DebugDraw::InitParams(DebugDrawParams* params) {
    *params = DebugDrawParams{};
    // The zeroed colour would be transparent black, so its four bytes are raised to white at full
    // alpha.
    for (uint8_t& byte : params->colour) byte = 0xff;
}

DebugDrawInterface* DebugDrawInterface::Get() {
    static DebugDrawInterface instance;
    return &instance;
}

uint32_t DebugDrawInterface::PackColour(const DebugDrawParams& params) {
    // Bytes are widened before shifting, as an alpha of 0x80 or more moved up 24 bits would not
    // fit a signed int. Red 0x11, green 0x22, blue 0x33, alpha 0x44 give 0x44332211.
    return static_cast<uint32_t>(params.colour[3]) << 24 | static_cast<uint32_t>(params.colour[2]) << 16 |
           static_cast<uint32_t>(params.colour[1]) << 8 | params.colour[0];
}

void DebugDrawInterface::DrawLine(const DebugDrawParams& params, const Vec4& from, const Vec4& to) {
    S().lines.fetch_add(1, std::memory_order_relaxed);
    DebugDraw::Line(from, to, PackColour(params));
}

void DebugDrawInterface::DrawText(const DebugDrawParams& params, const Vec4& position, const char* text) {
    S().texts.fetch_add(1, std::memory_order_relaxed);
    DebugDraw::Text(position, text != nullptr ? text : "", PackColour(params));
}

void DebugDrawInterface::DrawCircle(const DebugDrawParams& params, const Vec4& centre, float radius) {
    InterfaceState& state = S();
    state.circles.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(state.mutex);
    // The circle was counted above even if it isn't kept: 5000 circles give a total of 5000 and a
    // list of 4096.
    if (state.kept.size() < kCircleCapacity)
        state.kept.push_back(DebugCircle{centre, radius, PackColour(params)});
}

void DebugDrawInterface::DrawMarker(const DebugDrawParams& params, const Vec4& position, float size) {
    S().markers.fetch_add(1, std::memory_order_relaxed);
    DebugDraw::Sphere(position, size, PackColour(params));
}

DebugDrawInterface::Counts DebugDrawInterface::Read() const {
    const InterfaceState& state = S();
    Counts counts;
    counts.lines = state.lines.load(std::memory_order_relaxed);
    counts.texts = state.texts.load(std::memory_order_relaxed);
    counts.circles = state.circles.load(std::memory_order_relaxed);
    counts.markers = state.markers.load(std::memory_order_relaxed);
    return counts;
}

size_t DebugDrawInterface::CircleCount() const {
    std::lock_guard<std::mutex> hold(S().mutex);
    return S().kept.size();
}

DebugCircle DebugDrawInterface::CircleAt(size_t index) const {
    std::lock_guard<std::mutex> hold(S().mutex);
    // Bounds check and copy share one lock, so a Reset can't empty the list between them.
    return index < S().kept.size() ? S().kept[index] : DebugCircle{};
}

void DebugDrawInterface::Reset() {
    InterfaceState& state = S();
    state.lines = 0;
    state.texts = 0;
    state.circles = 0;
    state.markers = 0;
    std::lock_guard<std::mutex> hold(state.mutex);
    state.kept.clear();
}
