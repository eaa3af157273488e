/*
 * Keeps visuals in a fixed table of slots and records screen draws for later queries. Create fills
 * a free slot and returns a handle made of the slot's address, index and generation; the other
 * handle calls go through Find, which turns down a handle whose slot was released or reused. One
 * mutex covers the table and the prepare counters, while the quads and rectangles go to their own
 * recorders.
 */
#include "engine/render/visual_system.h"

#include <bit>
#include <mutex>

#include "engine/render/call_recorder.h"

namespace {

struct VisualSlot {
    uint64_t asset;
    float position[3];
    float rotation[4];
    // Outlives a release and goes up at each Create: 2 on first use, then 3. After 65535 the cast
    // gives 0 and the next use gives 2, so 1 is never handed out.
    uint16_t generation;
    uint8_t live;
    int32_t refreshes;
};

// Not recursive: code that holds it must call Find, since Exists would lock it again.
std::mutex g_mutex;
VisualSlot g_slots[VisualSystem::kCapacity] = {};
int32_t g_prepares = 0;
int32_t g_prepareMode = -1;

// The live slot the handle names, or null; call with the mutex held.
VisualSlot* Find(const VisualHandle& handle) {
    // The index is checked before it is used to reach into the table.
    if (handle.visual == nullptr || handle.index >= VisualSystem::kCapacity) return nullptr;
    VisualSlot* slot = &g_slots[handle.index];
    // If slot 3 was released at generation 2 and made again, it now holds 3, and the old handle no
    // longer matches.
    if (handle.visual != slot || slot->live == 0 || slot->generation != handle.generation) return nullptr;
    return slot;
}

void Place(VisualSlot* slot, const float position[3], const float rotation[4]) {
    for (int32_t i = 0; i < 3; ++i) slot->position[i] = position[i];
    for (int32_t i = 0; i < 4; ++i) slot->rotation[i] = rotation[i];
}

}  // namespace

namespace VisualSystem {

VisualHandle Create(uint64_t asset, const float position[3], const float rotation[4]) {
    if (asset == 0) return kNoVisual;
    std::lock_guard lock(g_mutex);
    // The lowest free slot is taken, so a released one is soon reused.
    for (uint32_t i = 0; i < kCapacity; ++i) {
        VisualSlot* slot = &g_slots[i];
        if (slot->live != 0) continue;
        slot->asset = asset;
        Place(slot, position, rotation);
        // Generation 1 belongs to the empty handle.
        slot->generation = static_cast<uint16_t>(slot->generation < 2 ? 2 : slot->generation + 1);
        slot->live = 1;
        slot->refreshes = 0;
        return VisualHandle{slot, i, 0, slot->generation};
    }
    return kNoVisual;
}

bool Exists(const VisualHandle& handle) {
    std::lock_guard lock(g_mutex);
    return Find(handle) != nullptr;
}

void Refresh(const VisualHandle& handle) {
    std::lock_guard lock(g_mutex);
    if (VisualSlot* slot = Find(handle)) ++slot->refreshes;
}

void Move(const VisualHandle& handle, const float position[3], const float rotation[4]) {
    std::lock_guard lock(g_mutex);
    if (VisualSlot* slot = Find(handle)) Place(slot, position, rotation);
}

// Only the live mark goes; the generation must stay for the next Create to count on from.
void Release(const VisualHandle& handle) {
    std::lock_guard lock(g_mutex);
    if (VisualSlot* slot = Find(handle)) slot->live = 0;
}

int32_t LiveCount() {
    std::lock_guard lock(g_mutex);
    int32_t count = 0;
    // The mark is 0 or 1, so the sum is the number of live slots.
    for (const VisualSlot& slot : g_slots) count += slot.live;
    return count;
}

int32_t RefreshCount(const VisualHandle& handle) {
    std::lock_guard lock(g_mutex);
    const VisualSlot* slot = Find(handle);
    return slot != nullptr ? slot->refreshes : 0;
}

void Prepare(int32_t mode) {
    std::lock_guard lock(g_mutex);
    g_prepares++;
    g_prepareMode = mode;
}

int32_t PrepareCount() {
    std::lock_guard lock(g_mutex);
    return g_prepares;
}

int32_t LastPrepareMode() {
    std::lock_guard lock(g_mutex);
    return g_prepareMode;
}

// Generations are kept on purpose: clearing them would let handles from before the reset match new
// visuals.
void Reset() {
    std::lock_guard lock(g_mutex);
    for (VisualSlot& slot : g_slots) slot.live = 0;
    g_prepares = 0;
    g_prepareMode = -1;
}

}  // namespace VisualSystem

namespace {

CallRecorder<ScreenQuads::Quad> g_quads;
CallRecorder<ScreenQuads::Rect> g_rects;

}  // namespace

namespace ScreenQuads {

void Draw(const Quad& quad) {
    // Runs with a null context and before the quad is recorded, so queries made inside it do not
    // yet show this quad.
    if (quad.callback != nullptr) quad.callback(nullptr);
    g_quads.Record(quad);
}

int32_t Count() {
    return g_quads.Count();
}

Quad LastQuad() {
    return g_quads.Last();
}

float LastOpacity() {
    // Reinterprets the bits rather than converting the number: 0x3F000000 reads as 0.5.
    return std::bit_cast<float>(g_quads.Last().constant);
}

void DrawRect(const Rect& rect) {
    g_rects.Record(rect);
}

int32_t RectCount() {
    return g_rects.Count();
}

Rect LastRect() {
    return g_rects.Last();
}

void Reset() {
    g_quads.Reset();
    g_rects.Reset();
}

}  // namespace ScreenQuads
