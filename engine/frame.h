#pragma once

// The engine's frame records: one record per frame index, kept for the last few frames,
// the engine's frame number and the per-frame fence. Without a render side here, a frame's
// fence passes once the frame has ended.

#include <cstdint>

struct JobCounter;

struct FrameRecord {
    int64_t frameIndex;
    uint64_t startTicks;
    uint64_t waitBeginTicks;
    uint64_t waitEndTicks;
    uint64_t endTicks;
    uint64_t renderWaitBeginTicks;
    uint64_t renderWaitEndTicks;
    uint64_t renderTakenTicks;
    uint64_t renderDoneTicks;
    JobCounter* jobCounter;
    bool settingsChanged;
    uint64_t frameId;
};

constexpr int32_t kFrameRecordCount = 8;

// The record of frame `index` (cleared when the slot last held an older frame); null for
// a negative index.
FrameRecord* GetFrameRecord(int64_t index);
FrameRecord* GetCurrentFrameRecord();
void SetCurrentFrameRecord(FrameRecord* record);

// The number of the frame being made: 0 until the first frame has ended.
int64_t GetFrameNumber();
bool IsFrameFencePassed(int64_t frameNumber);

// The engine's last step of a frame: advances the frame number, and asks the program to
// quit once the frame limit of the engine settings has been reached.
void EngineFrameEndStep();

void ResetFramesForTests();
