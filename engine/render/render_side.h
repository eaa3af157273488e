#pragma once

// The engine's render side as the render job reaches it, headless: the steps of a frame's
// render, the scene and the lighting set-up, the async-job pair, the worker set-up, and the
// switches and values the submission reads. Only the render job touches it (two never run at
// once); each step keeps what a caller could observe once the job has ended.

#include <cstdint>

#include "engine/render/frame.h"

struct RenderCommandList;
struct RenderSettingsBlock;
struct ViewRecord;
struct PostProcessRecord;

// The async-job pair: the engine calls the frame driver's callback and starts and ends its
// background job through the control callback.
using FrameDriverCallback = void (*)(uint64_t first, uint64_t second);
using BackgroundControl = JobCounter* (*)(uint8_t start, JobCounter** slot);

// An object the pair record may hold: its three entries' ids for each frame.
struct AsyncPairObject {
    static constexpr int32_t kEntries = 3;
    uint16_t ids[kEntries];
    void* inner[kEntries];  // an entry's inner record, null when its id finds none
};

struct AsyncJobPair {
    FrameDriverCallback frameCallback;
    BackgroundControl background;
    uint64_t values[3];
    AsyncPairObject* object;
    JobCounter* backgroundCounter;
};
// The engine's pair record for this frame, with the two callbacks given.
AsyncJobPair* GetAsyncJobPair(FrameDriverCallback frameCallback, BackgroundControl background);
// The step that follows: the frame callback with the pair's first two values, then the
// background job started and ended through the control callback.
void RunAsyncJobPair(AsyncJobPair* pair);

// A wait entry of the scene submission: the render side waits for the fence to reach the value.
struct RenderWaitItem {
    int32_t kind;
    int32_t mask;
    int32_t reserved[2];
    uint64_t value;
    const uint64_t* fence;
    int32_t count;
};

// The render job's engine steps that take nothing the game layer chooses; each is counted.
enum class RenderStep : int32_t {
    kFrameStart,
    kExtraFrame,  // made while service 4 does not switch it off
    kFrame,
    kSceneBegin,
    kScenePrepare,
    kSceneFrame,
    kSceneEnd,
    kLightingObjects,
    kLightingEnd,
    kFrameBegin,
    kTripleFollowUp,
    kCaptureFollowUp,
    kScene,
    kSceneObject,
    kExtraStage,
    kListStep,
    kListRegistryEnd,
    kCount
};

struct RenderSideState {
    // ---- what the steps did ----
    int64_t steps[static_cast<int32_t>(RenderStep::kCount)];
    int64_t backgroundJobs;
    int32_t lastFrameCounter;  // the 32-bit frame index the counter step was given
    int64_t asyncPairRuns;
    int64_t frameCompletes;
    int64_t lastCompletedFrame;
    const char* lastCompleteText;
    int64_t bitSetsConsumed;
    int64_t lastBitCount;  // bits set in the consumed union
    int64_t waitLists;
    RenderWaitItem lastWaits[2];
    int64_t sceneRenders;
    const ViewRecord* lastSceneView;
    int64_t lightingSlotFrames;
    int32_t slotCount;
    float lastSlotValues[32][4];  // per slot: c - l, o, m, v(i)
    uint32_t lastWorkerCount;
    int64_t listRegistrations;
    int64_t uiSteps;
    int64_t tripleSteps;
    void* lastTriple[AsyncPairObject::kEntries];
    int64_t captureSteps;
    int64_t serviceFrameSteps;
    int64_t pendingSteps;
    int64_t rebuilds[2];
    int64_t statisticsSteps;
    int64_t uploadSetUps;

    // ---- switches and values the submission reads ----
    RenderCommandList* pendingList;  // submitted on queue 0 by the next scene submission
    uint64_t secondWaitValue;
    uint8_t firstFrameByte;  // set by the engine; the next frame marks event 10076 and clears it
    uint32_t markerWord;
    uint32_t markerValue;
    float kindConstants[4];  // by view-options kind 0, 1 and 3; other kinds 0
    int32_t optionValue;     // 1 or 2 lowers the lighting constant by 1
    float lightingFloor;
    float outputQueryValue;
    uint8_t slotObjectTest;
    float optionE;
    float slotOption;
    int32_t workerLimit;
    uint32_t workerSecondValue;
    uint8_t adaptiveSwitch;
    uint8_t defaultAdaptiveByte;
    float outputFactorConstant;
    uint8_t lockByte;
    uint32_t workerCount;     // 0: the job system's
    uint32_t processorCount;  // 0: the machine's
    uint64_t sceneKind;       // 0: no scene object
    uint8_t sceneSwitch;
    uint8_t keptModuleFlag;
    uint8_t limitByte;
    uint8_t secondCoreSwitch;
    uint8_t storeTest;
    uint64_t moduleKeys[4];
    int32_t moduleKeyCount;
    uint8_t rebuildRequests[2];
    uint64_t tickAdjustment;
    float costConstant;
    uint8_t requestBytes[4];
    uint8_t outputByte;
    uint8_t extraStage;
    int32_t outputIndex;
    uint8_t outputTargets[2];  // the engine's two output targets, chosen by the output index
};
RenderSideState* GetRenderSide();

// The frame driver's background job the async-job pair starts on queue 6; the argument is the
// address of the slot its counter is kept in.
void FrameDriverBackgroundJob(uint64_t slot);

// The render steps that keep what they were given.
namespace RenderSide {
void Step(RenderStep step);
int64_t StepCount(RenderStep step);
void SetFrameCounter(int32_t frameIndex);
void FrameComplete(int64_t frameIndex, uint64_t value, const char* text);
// Hands the union set on; keeps how many bits it holds.
void ConsumeFrameBits(const FrameBitSet* set);
void AddWaitList(const RenderWaitItem* items, int32_t count);
void SceneDeviceStep(RenderCommandList* list);
void SceneRender(const ViewRecord* view, FrameRecord* record, const RenderSettingsBlock* settings,
                 const PostProcessRecord* post);
// The slot table: begun for a frame, then one call per slot.
void BeginSlotTable(int64_t frameIndex, bool slotMode);
void SetSlot(int32_t slot, float value, float offset, float floor, float parameter, float slotValue,
             float option, float limit, bool slotMode);
void SetUpWorkers(uint32_t count);
void RegisterList(int32_t frameNumber, RenderCommandList* list);
void UiStep(RenderCommandList* list, FrameRecord* record);
void TripleStep(void* first, void* second, void* third);
void CaptureStep(RenderCommandList* list);
void ServiceFrameStep(int32_t frameIndex);
// Hands the pending object on with the list.
void PendingStep(RenderCommandList* list, void* object);
void Rebuild(int32_t which, RenderCommandList* list);
void StatisticsStep();
void SetUpOutput(const void* viewOptions, const uint32_t* outputValues, uint8_t outputByte,
                 RenderCommandList* list);
}  // namespace RenderSide

// Every count and switch back to its start value.
void ResetRenderSideForTests();
