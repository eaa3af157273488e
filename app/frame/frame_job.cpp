#include "app/frame/frame_job.h"

#include "engine/frame.h"
#include "engine/time.h"

void FrameJob(uint64_t frameRecord) {
    FrameRecord* record = reinterpret_cast<FrameRecord*>(frameRecord);
    SetCurrentFrameRecord(record);
    record->startTicks = GetTicks();
    record->endTicks = GetTicks();
    SetCurrentFrameRecord(nullptr);
    EngineFrameEndStep();
}

float TicksToSeconds(uint64_t ticks) {
    uint64_t frequency = GetTickFrequency();
    uint64_t whole = ticks / frequency;
    uint64_t remainder = ticks - whole * frequency;
    return static_cast<float>(remainder) / static_cast<float>(frequency) + static_cast<float>(whole);
}
