/*
 * Stands for the render side by recording each call in one shared state: most functions raise a
 * counter, and several also keep the latest arguments for reading through GetRenderSide. Functions
 * that work on a command list also pass it to RecordListStep. The async job pair is a second
 * shared object, filled by GetAsyncJobPair and then executed by RunAsyncJobPair.
 */
#include "engine/render/render_side.h"

#include <bit>
#include <cstring>

#include "engine/render/command_lists.h"

namespace {

RenderSideState MakeStart() {
    RenderSideState state{};
    // Frame 0 is a valid frame, so -1 stands for none completed yet.
    state.lastCompletedFrame = -1;
    state.kindConstants[0] = 1.0f;
    state.kindConstants[1] = 0.5f;
    state.kindConstants[3] = 0.25f;
    state.lightingFloor = 0.0f;
    state.optionE = 1.0f;
    state.slotCount = 16;
    state.workerLimit = 6;
    state.workerSecondValue = 2;
    state.outputFactorConstant = 1.0f;
    state.costConstant = 1000.0f;
    return state;
}

RenderSideState g_state = MakeStart();
AsyncJobPair g_pair = {};

}  // namespace

RenderSideState* GetRenderSide() {
    return &g_state;
}

// Returns the same pair on each call, so a new call overwrites the callbacks and values of the
// last. The step count and frame counter are taken now, not when the pair runs; later changes to
// them do not reach the frame callback. The background counter is left as it was.
AsyncJobPair* GetAsyncJobPair(FrameDriverCallback frameCallback, BackgroundControl background) {
    g_pair.frameCallback = frameCallback;
    g_pair.background = background;
    g_pair.values[0] = static_cast<uint64_t>(g_state.steps[static_cast<int32_t>(RenderStep::kFrameStart)]);
    g_pair.values[1] = static_cast<uint64_t>(g_state.lastFrameCounter);
    g_pair.values[2] = 0;
    return &g_pair;
}

void RunAsyncJobPair(AsyncJobPair* pair) {
    if (pair == nullptr) return;
    g_state.asyncPairRuns++;
    // The background control brackets the frame callback, with 1 before and 0 after, and gets the
    // same counter both times. Either callback may be null, and the run is counted regardless.
    if (pair->background != nullptr) pair->background(1, &pair->backgroundCounter);
    if (pair->frameCallback != nullptr) pair->frameCallback(pair->values[0], pair->values[1]);
    if (pair->background != nullptr) pair->background(0, &pair->backgroundCounter);
}

void FrameDriverBackgroundJob(uint64_t) {
    g_state.backgroundJobs++;
}

namespace RenderSide {

void Step(RenderStep step) {
    g_state.steps[static_cast<int32_t>(step)]++;
}

int64_t StepCount(RenderStep step) {
    return g_state.steps[static_cast<int32_t>(step)];
}

void SetFrameCounter(int32_t frameIndex) {
    g_state.lastFrameCounter = frameIndex;
}

void FrameComplete(int64_t frameIndex, uint64_t, const char* text) {
    g_state.frameCompletes++;
    g_state.lastCompletedFrame = frameIndex;
    g_state.lastCompleteText = text;
}

void ConsumeFrameBits(const FrameBitSet* set) {
    int64_t bits = 0;
    // Sums the set bits over all words: words of binary 101 and 1 give 3. The result replaces the
    // count of the previous set.
    for (uint64_t word : set->words) bits += std::popcount(word);
    g_state.bitSetsConsumed++;
    g_state.lastBitCount = bits;
}

void AddWaitList(const RenderWaitItem* items, int32_t count) {
    // Keeps the first item of the first two lists only. An empty list still uses up its place: if
    // the first is empty, entry 0 is not written and the second list goes to entry 1.
    if (count > 0 && g_state.waitLists < 2) g_state.lastWaits[g_state.waitLists] = items[0];
    g_state.waitLists++;
}

void SceneDeviceStep(RenderCommandList* list) {
    RecordListStep(list);
}

void SceneRender(const ViewRecord* view, FrameRecord*, const RenderSettingsBlock*, const PostProcessRecord*) {
    g_state.sceneRenders++;
    g_state.lastSceneView = view;
}

void BeginSlotTable(int64_t, bool) {
    g_state.lightingSlotFrames++;
}

void SetSlot(int32_t slot, float value, float offset, float floor, float, float slotValue, float, float,
             bool) {
    // Slots outside 0 to 31 are ignored, which keeps the writes below in bounds. The limit is
    // fixed and does not follow slotCount, which starts at 16.
    if (slot < 0 || slot >= 32) return;
    g_state.lastSlotValues[slot][0] = value;
    g_state.lastSlotValues[slot][1] = offset;
    g_state.lastSlotValues[slot][2] = floor;
    g_state.lastSlotValues[slot][3] = slotValue;
}

void SetUpWorkers(uint32_t count) {
    g_state.lastWorkerCount = count;
}

void RegisterList(int32_t, RenderCommandList*) {
    g_state.listRegistrations++;
}

void UiStep(RenderCommandList* list, FrameRecord*) {
    RecordListStep(list);
    g_state.uiSteps++;
}

void TripleStep(void* first, void* second, void* third) {
    g_state.tripleSteps++;
    g_state.lastTriple[0] = first;
    g_state.lastTriple[1] = second;
    g_state.lastTriple[2] = third;
}

void CaptureStep(RenderCommandList* list) {
    RecordListStep(list);
    g_state.captureSteps++;
}

void ServiceFrameStep(int32_t) {
    g_state.serviceFrameSteps++;
}

void PendingStep(RenderCommandList* list, void*) {
    RecordListStep(list);
    g_state.pendingSteps++;
}

void Rebuild(int32_t which, RenderCommandList* list) {
    RecordListStep(list);
    // The list step is recorded for any value of which, but only 0 and 1 have a rebuild counter.
    if (which == 0 || which == 1) g_state.rebuilds[which]++;
}

void StatisticsStep() {
    g_state.statisticsSteps++;
}

void SetUpOutput(const void*, const uint32_t*, uint8_t, RenderCommandList* list) {
    RecordListStep(list);
    g_state.uploadSetUps++;
}

}  // namespace RenderSide

// Both objects are overwritten in place, so pointers from GetRenderSide and GetAsyncJobPair stay
// valid. A pair obtained earlier loses its callbacks, and running it then only raises
// asyncPairRuns.
void ResetRenderSideForTests() {
    g_state = MakeStart();
    g_pair = {};
}
