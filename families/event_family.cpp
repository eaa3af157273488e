/*
 * Stamps and counts the active records of one global, zero-initialised family once per call.
 */
#include "families/event_family.h"

#include "engine/render/frame.h"

namespace {
EventFamily g_family = {};
}  // namespace

void EventFamily::FrameStep(EventFamily* family) {
    const int64_t frame = GetFrameNumber();
    // The count is capped so that a recordCount of 40 still stops at the array's 32 records.
    const int32_t count = family->recordCount < kRecordCapacity ? family->recordCount : kRecordCapacity;
    for (int32_t i = 0; i < count; ++i) {
        Record& record = family->records[i];
        if (record.active == 0) continue;
        record.lastFrame = frame;
        ++record.steps;
    }
    ++family->frameSteps;
}

EventFamily* GetEventFamily() {
    return &g_family;
}
