/*
 * Holds the engine's view records, the copies handed to the renderer and the special view mode
 * flag. The renderer slots are guarded by one mutex and the flag is atomic, while the engine's own
 * records are handed out as plain pointers without a lock. The Assign functions copy records
 * member by member, so that chosen parts of the destination survive.
 */
#include "engine/render/view.h"

#include <cstring>

#include <atomic>
#include <mutex>

namespace {
std::atomic<bool> g_specialViewMode{false};
ViewRecord g_views[kViewCount] = {};
}  // namespace

namespace {
std::mutex g_rendererLock;
ViewRecord g_rendererViews[RendererViews::kSlotCount] = {};
// Tells a slot that was never set from one that was given an all-zero record.
bool g_rendererViewSet[RendererViews::kSlotCount] = {};
int32_t g_rendererSetCalls = 0;
}  // namespace

namespace RendererViews {

void Set(const ViewRecord* view, int32_t slot) {
    // Refused calls return before the counter, so SetCalls counts only the records that were
    // stored.
    if (view == nullptr || slot < 0 || slot >= kSlotCount) return;
    const std::lock_guard<std::mutex> hold(g_rendererLock);
    // Copies the whole record, including ownBit and the tail words, unlike ViewRecord::AssignCore.
    // The caller's record may change or go away afterwards.
    std::memcpy(&g_rendererViews[slot], view, sizeof(ViewRecord));
    g_rendererViewSet[slot] = true;
    ++g_rendererSetCalls;
}

// The lock covers only the lookup. The pointer refers to the slot itself, so a later Set or
// ResetForTests changes what it shows.
const ViewRecord* Get(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount) return nullptr;
    const std::lock_guard<std::mutex> hold(g_rendererLock);
    return g_rendererViewSet[slot] ? &g_rendererViews[slot] : nullptr;
}

int32_t SetCalls() {
    const std::lock_guard<std::mutex> hold(g_rendererLock);
    return g_rendererSetCalls;
}

void ResetForTests() {
    const std::lock_guard<std::mutex> hold(g_rendererLock);
    for (int32_t i = 0; i < kSlotCount; ++i) {
        // Clears the records as well as the marks, so a pointer kept from Get reads zeros
        // afterwards.
        g_rendererViews[i] = {};
        g_rendererViewSet[i] = false;
    }
    g_rendererSetCalls = 0;
}

}  // namespace RendererViews

// Gives a pointer into the shared array for direct reading and writing; callers must handle null
// for an index outside the range.
ViewRecord* GetViewRecord(int32_t index) {
    return index >= 0 && index < kViewCount ? &g_views[index] : nullptr;
}

bool InSpecialViewMode() {
    // Pairs with the release store in SetSpecialViewMode: a thread that sees the new value also
    // sees what the setter wrote before it.
    return g_specialViewMode.load(std::memory_order_acquire);
}

void SetSpecialViewMode(bool on) {
    g_specialViewMode.store(on, std::memory_order_release);
}

// A plain struct assignment would also overwrite ownBit and tailWords, so members are listed by
// hand. A member added to ViewRecord has to be added here too, or it silently keeps its old value.
ViewRecord* ViewRecord::AssignCore(ViewRecord* destination, const ViewRecord* source) {
    destination->position = source->position;
    destination->forward = source->forward;
    destination->fieldOfView = source->fieldOfView;
    destination->nearPlane = source->nearPlane;
    destination->farPlane = source->farPlane;
    destination->viewIndex = source->viewIndex;
    destination->split = source->split;
    destination->primary = source->primary;
    destination->mirrored = source->mirrored;
    destination->overlay = source->overlay;
    destination->letterbox = source->letterbox;
    destination->frozen = source->frozen;
    destination->hidden = source->hidden;
    destination->state = source->state;
    return destination;
}

ViewRecord* ViewRecord::Assign(ViewRecord* destination, const ViewRecord* source) {
    AssignCore(destination, source);
    // Adds the four words that AssignCore leaves alone; ownBit still keeps the destination's
    // value.
    std::memcpy(destination->tailWords, source->tailWords, sizeof(destination->tailWords));
    return destination;
}

// Every member is copied here, so nothing of the destination's old options remains. New members
// need a line of their own.
ViewOptionsRecord* ViewOptionsRecord::Assign(ViewOptionsRecord* destination,
                                             const ViewOptionsRecord* source) {
    destination->pending = source->pending;
    destination->overrideOn = source->overrideOn;
    destination->firstTest = source->firstTest;
    destination->secondTest = source->secondTest;
    destination->mode = source->mode;
    destination->outputMode = source->outputMode;
    destination->frameSteps = source->frameSteps;
    destination->streamState = source->streamState;
    destination->tint = source->tint;
    std::memcpy(destination->layers, source->layers, sizeof(destination->layers));
    return destination;
}
