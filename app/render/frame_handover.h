#pragma once

// The hand-over of each frame to the render side. Phase 6 (FramePhase6, app/frame/phase_6.cpp)
// fills the frame record with the snapshot, starts the frame's render job on a worker and
// paces the game side, which runs at most min(FramePipelineDepth, 3) frames ahead of the render
// side. The render job registers the frame's own heaps, runs the submission steps, waits for the
// previous frame's render work and records how long it was busy.

#include <atomic>
#include <cstdint>

struct FrameRecord;
struct JobCounter;

struct FrameHandOverState {
    static constexpr int32_t kOutstandingCapacity = 8;

    // The frame counter at the last phase 6 and at the last pacing wait; until the first frame
    // after a start, kNoFrameYet, which that frame takes as one below its own counter.
    static constexpr int64_t kNoFrameYet = INT64_MIN;
    int64_t lastSnapshotFrame;
    int64_t lastPacedFrame;
    int32_t lastPipelineDepth;  // the depth the last phase 6 saw
    std::atomic<uint8_t> renderJobActive;
    // What the run did, for its closing line.
    std::atomic<int64_t> renderJobs;
    std::atomic<int64_t> renderJobsOnWorkers;
    std::atomic<int64_t> framesPaced;
    std::atomic<int64_t> mostFramesAhead;  // the game side's lead over the render side after each pacing wait
    // Render jobs whose counters are still held: the diagnostic sweep may wait for the last
    // frame's, so a counter goes back only once a later frame has been handed over too.
    JobCounter* outstanding[kOutstandingCapacity];
    int64_t outstandingFrames[kOutstandingCapacity];
};
FrameHandOverState& GetFrameHandOverState();

// The render side's work for one frame; the argument is the frame record's address.
void RenderFrameJob(uint64_t frameRecord);
// Starts the frame's render job: it waits until the render side has finished frame n - 1.
void StartRenderFrameJob(FrameRecord* record, int64_t frame);
// The pacing wait of phase 6: asserts that frame n follows the last paced frame, then, with a
// depth of 1 or more, waits until the render side has finished frame n - min(depth, 3); with a
// negative depth, frame n - 3. (At depth 0 the frame job waits for the frame's own render.)
void WaitForRenderLag();
// Prepares the frame's output configuration from the engine's output options, compared with
// the previous frame's; a configuration that must be applied waits for that frame's fence.
void UpdateRenderConfiguration(FrameRecord* record);

// Until the frame's fence has passed. The wait goes through the render-done counter first, so a
// waiting job never holds a worker the frame's render job needs; only a fence the render work
// still holds after its job has ended is slept for, 1 ms at a time.
void WaitForFrameFence(int64_t frame);

// Stop: waits for the last render job and its render work, gives every held counter back and
// starts the globals afresh for a later run. (The run's summary says what the render side did.)
void FinishRenderSide();
// Waits until every render job started so far has ended; the frames go on as they were.
void WaitForRenderJobs();
// The same, for tests.
void ResetFrameHandOver();
