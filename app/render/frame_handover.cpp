/*
 * Hands each frame to a render job and keeps the game side a bounded number of frames ahead of it.
 * StartRenderFrameJob queues RenderFrameJob behind the end of the previous frame's render; the job
 * submits its frame, waits for the previous frame's render work and completes its own frame last.
 * WaitForRenderLag holds the game side back on the same render-done counter, where the waits give
 * frame n as the value -n. UpdateRenderConfiguration settles the frame's output and waits for the
 * previous frame's fence before applying a change. The job counters are held in g_state until
 * their jobs have ended, and must be released before that state is reset.
 */
#include "app/render/frame_handover.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/frame/frame_job.h"
#include "app/frame/frame_record.h"
#include "app/frame/frame_statistics.h"
#include "app/frame/phase_counters.h"
#include "app/render/frame_submission.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/render/command_lists.h"
#include "engine/render/frame.h"
#include "engine/render/frame_heaps.h"
#include "engine/render/output_config.h"
#include "engine/render/pass_table.h"
#include "engine/render/render_side.h"
#include "engine/startup/engine_main.h"
#include "options/frame_state.h"

namespace {

// The render job's descriptor flags, the top four bits kept as the descriptor had them.
constexpr uint32_t kRenderJobFlags = 9;
// The game side never runs more than this many frames ahead, whatever the depth.
constexpr int32_t kMostFramesAhead = 3;
constexpr int32_t kSharedHeapIds[] = {77, 80};
constexpr int32_t kOwnHeapId = 78;
constexpr int32_t kDevelopmentHeapIds[] = {82, 84};
constexpr const char* kFrameCompleteText = "frame rendered";
// The output mode with and without the first output option; no previous frame counts as 101.
constexpr int32_t kFirstOptionMode = 101;
constexpr int32_t kPlainMode = 29;
constexpr int32_t kTestedModeB = 6;
constexpr uint32_t kFenceSleepMs = 1;
constexpr size_t kSummaryCapacity = 320;

FrameHandOverState g_state;
// The output options at the last configuration.
uint8_t g_lastFirstOption = 0;
bool g_lastSecondOn = false;

// Overwrites the counter pointers without releasing them, so any counters still held must be given
// back first, as ReleaseOutstanding does.
void StartState() {
    g_state.lastSnapshotFrame = FrameHandOverState::kNoFrameYet;
    g_state.lastPacedFrame = FrameHandOverState::kNoFrameYet;
    g_state.lastPipelineDepth = 1;  // the depth engine initialisation sets: frame 0 waits for nothing
    g_state.renderJobActive.store(0);
    g_state.renderJobs.store(0);
    g_state.renderJobsOnWorkers.store(0);
    g_state.framesPaced.store(0);
    g_state.mostFramesAhead.store(0);
    for (JobCounter*& counter : g_state.outstanding) counter = nullptr;
    // A slot is free when its counter is null; the frame number beside it matters only while a
    // counter is held.
    for (int64_t& frame : g_state.outstandingFrames) frame = -1;
    g_lastFirstOption = 0;
    g_lastSecondOn = false;
}

// Must stay below g_state: variables of one file are initialised in the order of their
// definitions, and StartState writes to it.
[[maybe_unused]] const bool g_started = (StartState(), true);

// Prefers the frame state's counter and falls back to the engine's frame number while there is no
// frame state.
int64_t FrameCounter() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? static_cast<int64_t>(clock->frameCounter) : GetFrameNumber();
}

// Points the heap ids at this record's heaps, or clears them with null when `on` is false. Ids 77
// and 80 share frameHeaps[0], 78 has frameHeaps[1], and 82 and 84 share frameHeaps[2] but are
// touched only while engine mode 0 is on.
void RegisterFrameHeaps(FrameRecord* record, bool on) {
    for (int32_t id : kSharedHeapIds) HeapRegistry::Register(&id, on ? record->frameHeaps[0] : nullptr);
    HeapRegistry::Register(&kOwnHeapId, on ? record->frameHeaps[1] : nullptr);
    if (!IsEngineModeOn(0)) return;
    for (int32_t id : kDevelopmentHeapIds) HeapRegistry::Register(&id, on ? record->frameHeaps[2] : nullptr);
}

// The first set becomes the union of the other 24, word by word.
void UniteFrameBits(FrameRecord* record) {
    FrameBitSet& first = record->frameBits[0];
    // Set 0 is output only: whatever it held is dropped before the others are merged in.
    for (uint64_t& word : first.words) word = 0;
    for (int32_t set = 1; set < kFrameBitSetCount; ++set) {
        const FrameBitSet& other = record->frameBits[set];
        for (int32_t i = 0; i < FrameBitSet::kWords; ++i) first.words[i] |= other.words[i];
    }
    RenderSide::ConsumeFrameBits(&first);
}

// Waits for the previous frame's render counter to reach 0, then reports that frame complete and
// finishes its render work. The ticks on either side let RenderFrameJob take the wait out of its
// busy time. Frame 0 has no predecessor and returns at once.
void WaitForPreviousRender(FrameRecord* record) {
    if (record->frameIndex < 1) return;
    FrameRecord* previous = GetFrameRecord(record->frameIndex - 1);
    record->renderWaitBeginTicks = GetTicks();
    WaitForCounter(&previous->renderCounter, 0, 0);
    record->renderWaitEndTicks = GetTicks();
    RenderSide::FrameComplete(previous->frameIndex, 0, kFrameCompleteText);
    CompleteFrameRenderWork(previous);
}

// Keeps the frame's render job counter; counters of frames two or more back whose jobs have
// ended go back now.
void HoldJobCounter(FrameRecord* record, int64_t frame) {
    for (int32_t i = 0; i < FrameHandOverState::kOutstandingCapacity; ++i) {
        JobCounter*& counter = g_state.outstanding[i];
        // At frame 10 the counters of frame 9 and later stay, even if their jobs have ended; those
        // of frame 8 and earlier may go.
        if (counter == nullptr || g_state.outstandingFrames[i] > frame - 2) continue;
        // Only polls: a job that is still running keeps its slot and does not hold up the caller
        // here.
        if (GetCounterValue(counter) != 0) continue;
        ReleaseCounter(counter);
        counter = nullptr;
    }
    for (int32_t i = 0; i < FrameHandOverState::kOutstandingCapacity; ++i) {
        if (g_state.outstanding[i] != nullptr) continue;
        g_state.outstanding[i] = record->jobCounter;
        g_state.outstandingFrames[i] = frame;
        return;
    }
    // Every slot still runs: the oldest is waited for and given back to make room.
    int32_t oldest = 0;
    for (int32_t i = 1; i < FrameHandOverState::kOutstandingCapacity; ++i) {
        if (g_state.outstandingFrames[i] < g_state.outstandingFrames[oldest]) oldest = i;
    }
    WaitAndReleaseCounter(&g_state.outstanding[oldest]);
    g_state.outstanding[oldest] = record->jobCounter;
    g_state.outstandingFrames[oldest] = frame;
}

// The jobs are waited for first, because the last frame's render work is begun inside its job;
// only then can its render counter be waited for.
void ReleaseOutstanding() {
    for (JobCounter*& counter : g_state.outstanding) WaitAndReleaseCounter(&counter);
    // The last frame's render work is not waited for by a next render job.
    const int64_t last = GetHandedOverFrame();
    if (last < 0) return;
    FrameRecord* record = GetFrameRecord(last);
    WaitForCounter(&record->renderCounter, 0, 0);
    CompleteFrameRenderWork(record);
}

// Fills the record's output from the current options and decides whether the output needs
// reconfiguring. It compares with the previous record and with the two options remembered from the
// last call, then updates those, so a second call for the same frame would no longer see them
// switch.
void ConfigureOutput(FrameRecord* record, const FrameRecord* previous) {
    OutputOptions* options = GetOutputOptions();
    FrameOutputConfiguration& out = record->output;
    const FrameOutputConfiguration* before = previous != nullptr ? &previous->output : nullptr;
    out.modeValue = options->firstOption != 0 ? kFirstOptionMode : kPlainMode;
    out.outputValues[0] = options->outputValues[0];
    out.outputValues[1] = options->outputValues[1];
    out.derivedOutput = DeriveOutputRecord(out.outputValues[0], out.outputValues[1]);
    for (int32_t i = 0; i < 3; ++i) out.optionWords[i] = options->optionWords[i];

    // On the first frame the mode therefore counts as changed only when the first option is off:
    // 29 against 101.
    const int32_t previousMode = before != nullptr ? before->modeValue : kFirstOptionMode;
    out.modeChanged = previousMode != out.modeValue ? 1 : 0;
    const bool secondOn = options->optionWords[1] >= 1;
    const bool secondSwitched = secondOn != g_lastSecondOn;
    // With the later test of secondSwitched this works as an "or". A pending request alone gives
    // true here; a switch and a pending request together give false here, and the later test turns
    // that back to true.
    bool reconfigure = secondSwitched != (out.reconfigurePending != 0);
    if (before == nullptr || before->outputValues[0] != out.outputValues[0] ||
        before->outputValues[1] != out.outputValues[1] || before->modeValue != out.modeValue)
        reconfigure = true;
    if (options->firstOption != g_lastFirstOption || record->frameIndex == 0) reconfigure = true;
    if (secondSwitched) reconfigure = true;
    out.reconfigure = reconfigure ? 1 : 0;
    g_lastFirstOption = options->firstOption;
    g_lastSecondOn = secondOn;
}

void StoreFurtherOutputSettings(FrameRecord* record) {
    OutputOptions* options = GetOutputOptions();
    FrameOutputConfiguration& out = record->output;
    const bool tested = UpdateAndTestOutput(options);
    const int32_t o1 = options->options[0];
    out.testHeld = tested ? 1 : 0;
    out.testValue = tested ? options->testObjectValue : -1;
    // Passes o1 through, except that 0 becomes 1 while the test holds: 0 gives 1 when tested and 0
    // when not, 2 gives 2 either way.
    out.valueA = !tested || o1 != 0 ? o1 : 1;
    out.modeB = tested ? kTestedModeB : options->options[1];
    out.engineValue = OutputEngineValue(o1, kTestedModeB);
    // A non-zero o1 sets the byte by itself; the third option counts only while the test holds.
    out.optionByte = (options->options[2] != 0 && tested) || o1 != 0 ? 1 : 0;
}

// The run's line: once the last render job has ended, what the render side did.
std::string DescribeRenderSide() {
    WaitForRenderJobs();
    const RenderPassTable* passes = GetRenderPassTable();
    Mutex* lock = GetStatisticsLock();
    // The lock covers just the two counts; the text is formatted after it is released.
    Mutex::Lock(lock, lock);
    const int32_t busySamples = GetFrameSeriesB()->count;
    const int32_t costSamples = GetCostSeriesB()->count;
    Mutex::Unlock(lock);
    char text[kSummaryCapacity];
    // A negative fewestPasses prints as 0. Text beyond 319 characters is cut off, and the result
    // still ends in a null.
    std::snprintf(
        text, sizeof(text),
        "%lld render jobs run (%lld on workers), %lld frames paced, at most %lld frame ahead, %d to %d "
        "passes set up each frame, %d busy and %d cost samples, frame memory high-water mark %zu bytes",
        static_cast<long long>(g_state.renderJobs.load()),
        static_cast<long long>(g_state.renderJobsOnWorkers.load()),
        static_cast<long long>(g_state.framesPaced), static_cast<long long>(g_state.mostFramesAhead),
        std::max(passes->fewestPasses, 0), passes->mostPasses, busySamples, costSamples,
        RenderFrameMemoryPeak());
    return text;
}

const RunSummary::Registration kRenderSummary{"render side", &DescribeRenderSide};

}  // namespace

FrameHandOverState& GetFrameHandOverState() {
    return g_state;
}

// Queues the frame's render job behind the previous frame's. The wait value is 1 - frame, so frame
// 5 waits for -4, the value that stands for frame 4.
void StartRenderFrameJob(FrameRecord* record, int64_t frame) {
    JobDescriptor descriptor = {};
    PrepareJob(&descriptor, &RenderFrameJob, reinterpret_cast<uint64_t>(record));
    descriptor.flags = (descriptor.flags & kJobFlagTopBits) | kRenderJobFlags;
    descriptor.mode |= kJobModeWaitValue;
    // The job begins once the render side has finished frame n - 1.
    AddJobPrerequisite(&descriptor, GetRenderDoneCounter(), 1 - frame);
    record->jobCounter = nullptr;
    KickJob(&descriptor, 1, &record->jobCounter, kFrameJobQueue, kAllWorkers);
    // Keeps the counter in g_state as well, so that the record can be reused for a later frame
    // without losing it.
    HoldJobCounter(record, frame);
}

// The argument is the record's address, cast to an integer by StartRenderFrameJob, so the record
// must stay valid until the job ends. The heap ids and the current record are set before the first
// render step and cleared before the frame is completed.
void RenderFrameJob(uint64_t frameRecord) {
    auto* record = reinterpret_cast<FrameRecord*>(frameRecord);
    g_state.renderJobs.fetch_add(1);
    if (JobSystem::IsWorkerThread()) g_state.renderJobsOnWorkers.fetch_add(1);
    SetCurrentRenderRecord(record);
    g_state.renderJobActive.store(1);
    record->renderJobStartTicks = GetTicks();
    RegisterFrameHeaps(record, true);

    RenderSide::Step(RenderStep::kFrameStart);
    BeginFrameRenderWork(record);
    TakeFrameForRender(record);
    if (record->serviceFourOff == 0) RenderSide::Step(RenderStep::kExtraFrame);
    RenderSide::Step(RenderStep::kFrame);

    RenderSceneSubmit(record->frameView0, record, record->frameSettings, record->postProcess);
    RenderLightingSetup(record);

    RenderSide::SetFrameCounter(static_cast<int32_t>(record->frameIndex));
    AsyncJobPair* pair = GetAsyncJobPair(&RenderFrameBeginCallback, &BackgroundJobControl);
    // The same pair is passed on to RenderCommandSubmit, so it is run before the submission.
    RunAsyncJobPair(pair);
    RenderCommandSubmit(record, pair);

    // Waiting only after this frame's submission lets the previous frame's render work overlap
    // with this frame's set-up.
    WaitForPreviousRender(record);

    record->renderJobEndTicks = GetTicks();
    // Job time less the time spent waiting for the previous frame: a 16 ms job with a 5 ms wait
    // counts as 11 ms busy.
    const float busy = TicksToSeconds(record->renderJobEndTicks - record->renderJobStartTicks) -
                       TicksToSeconds(record->renderWaitEndTicks - record->renderWaitBeginTicks);
    AppendStatisticsSample(GetFrameSeriesB(), busy);
    UniteFrameBits(record);

    // Must come before CompleteFrameRender: the next frame's job registers its own heaps under the
    // same ids, and a later clear could wipe them.
    RegisterFrameHeaps(record, false);
    SetCurrentRenderRecord(nullptr);
    g_state.renderJobActive.store(0);
    // Last: the next frame's render job may begin from here.
    CompleteFrameRender(record);
}

void WaitForRenderLag() {
    const int64_t n = FrameCounter();
    // On the first call this makes the order check pass, whatever frame number pacing begins at.
    if (g_state.lastPacedFrame == FrameHandOverState::kNoFrameYet) g_state.lastPacedFrame = n - 1;
    if (!Check(g_state.lastPacedFrame + 1 == n, "lastPacedFrame + 1 == n",
               "the frame is paced once, in order"))
        return;
    // Stored before the depth test, so that frames which skip the wait still keep the order check
    // in step.
    g_state.lastPacedFrame = n;
    const int32_t depth = FramePipelineDepth;
    if (depth == 0) return;  // the frame job waits for the frame's own render instead
    // A negative depth names no lead; unpaced, the game side would reuse the records of frames
    // the render side has yet to take, so it runs the most frames ahead there is.
    const int32_t lead = depth >= 1 ? std::min(depth, kMostFramesAhead) : kMostFramesAhead;
    FrameRecord* record = GetFrameRecord(n);
    record->waitBeginTicks = GetTicks();
    // The newest frame that must be rendered before frame n goes on. At frame 10 a depth of 2
    // waits for frame 8, as the value -8; a depth of 5 is cut to 3 and waits for frame 7. A
    // negative result, as at frame 1 with depth 2, means no wait.
    const int64_t e = n - lead;
    JobCounter* renderDone = GetRenderDoneCounter();
    if (e >= 0 && renderDone != nullptr) WaitForCounter(&renderDone, -e, 1);
    record->waitEndTicks = GetTicks();
    g_state.framesPaced.fetch_add(1);
    // Measured after the wait, so it shows the lead that pacing let through, not the one before
    // it.
    const int64_t ahead = n - GetRenderedFrame();
    if (ahead > g_state.mostFramesAhead.load()) g_state.mostFramesAhead.store(ahead);
}

// Fills the record's output settings first, since OutputMustApply is given the record to decide
// from. A null record is ignored.
void UpdateRenderConfiguration(FrameRecord* record) {
    if (record == nullptr) return;
    const FrameRecord* previous = record->frameIndex >= 1 ? GetFrameRecord(record->frameIndex - 1) : nullptr;
    ConfigureOutput(record, previous);
    StoreFurtherOutputSettings(record);
    OutputOptions* options = GetOutputOptions();
    if (!OutputMustApply(options, record)) return;
    // The previous frame must be past its fence before the output configuration changes.
    if (previous != nullptr) WaitForFrameFence(previous->frameIndex);
    ApplyOutputConfiguration(options, record);
}

// Waits on the render-done counter only for a frame that has already been handed over. It then
// polls the fence with 1 ms sleeps and returns only once the fence has passed.
void WaitForFrameFence(int64_t frame) {
    if (frame <= GetHandedOverFrame()) {
        JobCounter* renderDone = GetRenderDoneCounter();
        WaitForCounter(&renderDone, -frame, 1);
    }
    while (!IsFrameFencePassed(frame)) SleepMs(kFenceSleepMs);
}

void FinishRenderSide() {
    ReleaseOutstanding();
    // A later run in the same process hands its first frame over afresh.
    StartState();
}

// Waits but gives no counter back: the slots stay filled for HoldJobCounter or ReleaseOutstanding
// to release. Unlike ReleaseOutstanding, it does not wait for the last frame's render counter.
void WaitForRenderJobs() {
    for (JobCounter*& counter : g_state.outstanding) WaitForCounter(&counter, 0, 0);
}

void ResetFrameHandOver() {
    // Has to come first, because StartState clears the pointers this call needs.
    ReleaseOutstanding();
    StartState();
}
