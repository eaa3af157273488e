/*
 * Hands frame n from the game side to the render side: it builds a snapshot for the frame's
 * record, starts the render job on it, waits as far as pacing asks, then readies record n + 1.
 * FrameHandOverState carries the last frame and pipeline depth between calls. Each call must see a
 * frame number one higher than the call before.
 */
#include "app/frame/phase_jobs.h"
#include "app/render/frame_handover.h"
#include "app/render/frame_snapshot.h"
#include "engine/core/assert.h"
#include "engine/core/time.h"
#include "engine/jobs/jobs.h"
#include "engine/render/frame.h"
#include "engine/render/pacing.h"
#include "options/frame_state.h"

namespace {

constexpr uint32_t kTakenSleepMs = 1;

int64_t FrameCounter() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? static_cast<int64_t>(clock->frameCounter) : GetFrameNumber();
}

// A frame that service 4 does not switch off may be held by the engine's pacing hold.
bool HoldsGameSide(const FrameRecord* record) {
    if (record->serviceFourOff != 0) return false;
    PacingHold* hold = GetPacingHold();
    BeginPacingHold(hold);
    return hold->holdCount > 0;
}

// Until the render side has finished frame n and taken it.
void WaitUntilRenderTook(int64_t n) {
    // With a depth of -1 the wait is for the frame before: n = 10 waits for -9 and record 9, while
    // n = 0 stays 0.
    int64_t d = n;
    if (d >= 1 && FramePipelineDepth == -1) d -= 1;
    JobCounter* renderDone = GetRenderDoneCounter();
    WaitForCounter(&renderDone, -d, 1);
    while (LoadRenderStamp(GetFrameRecord(d)->renderTakenTicks) == 0) SleepMs(kTakenSleepMs);
}

void PrepareNextFrame(const FrameRecord* record) {
    FrameRecord* next = GetFrameRecord(record->frameIndex + 1);
    EngineNextFrameStep(next);
    FrameSource* source = GetFrameSource();
    HandNextFrame(source, next);
    UpdateRenderConfiguration(next);
    source->nextFrameReady = 1;
}

}  // namespace

void FramePhase6() {
    FrameHandOverState& state = GetFrameHandOverState();
    const int64_t n = FrameCounter();
    // The first call takes n - 1 as already handed over, so the check below holds for whatever
    // number the counter starts at.
    if (state.lastSnapshotFrame == FrameHandOverState::kNoFrameYet) state.lastSnapshotFrame = n - 1;
    if (!Check(state.lastSnapshotFrame + 1 == n, "lastSnapshotFrame + 1 == n",
               "each frame is handed over once, in order"))
        return;
    state.lastSnapshotFrame = n;
    FrameRecord* record = GetCurrentFrameRecord();
    if (record == nullptr) record = GetFrameRecord(n);

    BuildFrameSnapshot(record);
    StartRenderFrameJob(record, n);
    const bool held = HoldsGameSide(record);
    // A change of depth forces this wait once, because the new depth is stored right after it.
    if (FramePipelineDepth != state.lastPipelineDepth || held) WaitUntilRenderTook(n);
    state.lastPipelineDepth = FramePipelineDepth;
    WaitForRenderLag();
    if (held) EndPacingHold(GetPacingHold());
    PrepareNextFrame(record);
}
