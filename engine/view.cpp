/*
 * Keeps a fixed table of view records and one global mode flag, and copies view and option records
 * field by field. The copy functions return their destination.
 */
#include "engine/view.h"

#include <cstring>

#include <atomic>

namespace {
std::atomic<bool> g_specialViewMode{false};
// Static storage, so a pointer from GetViewRecord stays valid for the whole run.
ViewRecord g_views[kViewCount] = {};
}  // namespace

ViewRecord* GetViewRecord(int32_t index) {
    // Valid indices run from 0 to kViewCount - 1; a negative index or kViewCount itself gives
    // null, which callers must test for.
    return index >= 0 && index < kViewCount ? &g_views[index] : nullptr;
}

bool InSpecialViewMode() {
    // Pairs with the release store below: a thread that reads true also sees what the setting
    // thread wrote before it.
    return g_specialViewMode.load(std::memory_order_acquire);
}

void SetSpecialViewMode(bool on) {
    g_specialViewMode.store(on, std::memory_order_release);
}

// Leaves tailWords as they were in the destination; Assign copies them as well. A field added to
// the record must be added here too.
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
    std::memcpy(destination->tailWords, source->tailWords, sizeof(destination->tailWords));
    return destination;
}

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
    // Copies the whole array, since sizeof is taken of the member itself and not of a pointer.
    std::memcpy(destination->layers, source->layers, sizeof(destination->layers));
    return destination;
}
