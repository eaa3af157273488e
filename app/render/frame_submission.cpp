#include "app/render/frame_submission.h"

#include <algorithm>
#include <cstdio>

#include "app/frame/frame_job.h"
#include "app/frame/frame_statistics.h"
#include "engine/core/assert.h"
#include "engine/core/time.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/render/command_context.h"
#include "engine/render/command_lists.h"
#include "engine/render/frame.h"
#include "engine/render/frame_heaps.h"
#include "engine/render/render_side.h"
#include "engine/render/view.h"

namespace {

constexpr int32_t kListHeapId = 85;
constexpr int32_t kRebuildHeapId = 77;
constexpr int32_t kStatisticsHeapId = 89;
constexpr int32_t kMarkerHeapId = 7;
constexpr size_t kListSize = 4096;
constexpr size_t kNameBytes = 32;
constexpr uint64_t kAllQueues = ~uint64_t{0};
constexpr int32_t kFenceSignalKind = 4;
// The slot-mode shifts that keep the lighting constant: bits 3, 7, 9, 10, 11 and 13.
constexpr uint32_t kSlotShiftMask = 0x2e88;
constexpr int32_t kLargestSlotShift = 13;
constexpr int32_t kSlotValueEnd = 9;
constexpr int32_t kSlotZeroEnd = 12;
constexpr int32_t kTestedOutputKind = 6;
constexpr int32_t kStateCopySource = 1024;
constexpr int32_t kStateShaderRead = 8;
constexpr int32_t kStateCommon = 0;
constexpr uint8_t kBackgroundQueue = 6;
// The output target's transition before the frame's interface is drawn.
constexpr int32_t kTargetFrom = -1;
constexpr int32_t kTargetTo = 192;
constexpr size_t kUploadElementBytes = 8;
constexpr int32_t kSmallestAdaptiveProcessors = 6;
constexpr uint32_t kFrameStepWorkers = 6;
constexpr uint32_t kRaisedWorkerLimit = 7;

RenderSettingsBlock g_noSettings = {};
RenderViewOptions g_noViewValues = {};

// "frame <n>" in 32 bytes of frame memory; a fixed text when none can be had.
const char* FrameText(const FrameRecord* record, const char* prefix) {
    auto* text = static_cast<char*>(AllocFrameMemory(kListHeapId, kNameBytes, 16));
    if (text == nullptr) return prefix;
    std::snprintf(text, kNameBytes, "%s %lld", prefix, static_cast<long long>(record->frameIndex));
    return text;
}

RenderCommandList* MakeList(const char* name, FrameRecord* record, int32_t heapId, uint8_t flag = 0,
                            size_t size = kListSize) {
    RenderCommandList* list = CreateCommandList(size, name, record, &heapId, flag);
    BeginListScope(list);
    return list;
}

void EndAndSubmit(RenderCommandList* list, int32_t queue) {
    EndListScope(list);
    SubmitCommandList(list, queue, kAllQueues, 0);
}

uint32_t WorkerCount() {
    const RenderSideState* side = GetRenderSide();
    return side->workerCount != 0 ? side->workerCount : static_cast<uint32_t>(JobSystem::GetWorkerCount());
}

uint32_t ProcessorCount() {
    const RenderSideState* side = GetRenderSide();
    return side->processorCount != 0 ? side->processorCount
                                     : static_cast<uint32_t>(JobSystem::UsableProcessorCount());
}

// An unsigned difference that stops at 0 instead of wrapping round to the largest count.
uint32_t DifferenceOrZero(uint32_t a, uint32_t b) {
    return a > b ? a - b : 0;
}

uint32_t AdaptiveRenderCount(const FrameRecord* record, uint32_t a, uint32_t b, uint32_t c) {
    const RenderSideState* side = GetRenderSide();
    if (record == nullptr || record->frameIndex <= 1) return b;
    const uint8_t adaptive =
        record->viewValues != nullptr ? record->viewValues->adaptive : side->defaultAdaptiveByte;
    if (adaptive == 0) return b;
    if (record->recordFloats[0] != side->outputFactorConstant) {
        if (HasModuleKey() || record->frameStep == 0.0f || side->lockByte != 0) return b;
        c = a;
    } else if (record->adaptiveCount > 0) {
        return b;
    }
    if (c >= b) return c;
    const uint32_t w = WorkerCount();
    const uint32_t n = ProcessorCount();
    const uint32_t share = (3 * n + 3) >> 2;
    if (n >= kSmallestAdaptiveProcessors && w < share && c < share - w) return std::min(share - w, b);
    return c;
}

uint32_t FixedRenderCount(const FrameRecord* record, uint32_t a, uint32_t b) {
    RenderSideState* side = GetRenderSide();
    const uint32_t d = std::max(a, 2u);
    if (side->keptModuleFlag == 0) {
        side->keptModuleFlag = HasModuleKey() ? 1 : 0;
        return std::min(d, b);
    }
    if (side->sceneKind == kSceneKindId || side->sceneSwitch == 0) return std::min(d, b);
    const uint32_t n = ProcessorCount();
    if (side->limitByte != 0)
        return std::min(DifferenceOrZero(side->secondCoreSwitch == 0 ? n + 1 : n, 2), b);
    if (side->storeTest != 0) return 1;
    if (record != nullptr && record->frameStep != 0.0f && side->lockByte == 0 && b >= kRaisedWorkerLimit)
        b = kFrameStepWorkers;
    return std::min(std::max(d, DifferenceOrZero(n, WorkerCount())), b);
}

void LookUpPairObject(const AsyncJobPair* pair) {
    const AsyncPairObject* object = pair != nullptr ? pair->object : nullptr;
    if (object == nullptr) return;
    void* inner[AsyncPairObject::kEntries] = {};
    for (int32_t i = 0; i < AsyncPairObject::kEntries; ++i)
        inner[i] = object->ids[i] != 0 ? object->inner[i] : nullptr;
    RenderSide::TripleStep(inner[0], inner[1], inner[2]);
    RenderSide::Step(RenderStep::kTripleFollowUp);
    RenderSide::Step(RenderStep::kTripleFollowUp);
}

void SignalFrameFences(FrameRecord* record) {
    RenderFences* fences = GetRenderFences();
    FenceSignal* signal = GetFenceSignal(record);
    const int32_t index = std::clamp(fences->currentIndex, 0, RenderFences::kIndexCount - 1);
    SignalFence(&fences->slots[index][0], 1, signal, kFenceSignalKind, kAllQueues);
    SignalFence(&fences->slots[index][1], 1, signal, kFenceSignalKind, kAllQueues);
    const uint64_t ring = static_cast<uint64_t>(record->frameIndex) % RenderFences::kFrameRing;
    SignalFence(&fences->frameRing[ring], 1, signal, kFenceSignalKind, kAllQueues);
}

void SubmitRebuild(FrameRecord* record) {
    RenderSideState* side = GetRenderSide();
    if (side->rebuildRequests[0] == 0 && side->rebuildRequests[1] == 0) return;
    RenderCommandList* list = MakeList(kRebuildListName, record, kRebuildHeapId, 0, kRebuildListSize);
    const int32_t which = side->rebuildRequests[0] != 0 ? 0 : 1;
    side->rebuildRequests[which] = 0;
    RenderSide::Rebuild(which, list);
    CloseCommandList(list);
    EndAndSubmit(list, 4);
}

// Each run of non-zero flags in the list's bucket is one upload of 8 bytes per flag.
void UploadRuns(RenderCommandList* list, const RenderRangeList* ranges) {
    if (ranges == nullptr || ranges->bucketCount <= 0 || ranges->buckets == nullptr) return;
    const RangeBucket& bucket =
        ranges->buckets[ranges->identity % static_cast<uint64_t>(ranges->bucketCount)];
    if (bucket.owner != ranges) return;
    const uint32_t limit =
        std::min({bucket.limit, ranges->limit, static_cast<uint32_t>(RangeBucket::kFlagCapacity)});
    uint32_t i = 0;
    while (i < limit) {
        if (bucket.flags[i] == 0) {
            ++i;
            continue;
        }
        const uint32_t start = i;
        while (i < limit && bucket.flags[i] != 0) ++i;
        const uint8_t* data = bucket.data != nullptr ? bucket.data + start * kUploadElementBytes : nullptr;
        RecordUpload(list, start, (i - start) * static_cast<uint32_t>(kUploadElementBytes), data);
    }
}

}  // namespace

bool HasModuleKey() {
    const RenderSideState* side = GetRenderSide();
    const int32_t count = std::clamp(side->moduleKeyCount, 0, 4);
    return std::find(side->moduleKeys, side->moduleKeys + count, kRenderModuleKey) !=
           side->moduleKeys + count;
}

uint32_t ChooseRenderCount(const FrameRecord* record, uint32_t minimum, uint32_t maximumHint,
                           uint32_t value) {
    if (GetRenderSide()->adaptiveSwitch != 0) return AdaptiveRenderCount(record, minimum, maximumHint, value);
    return FixedRenderCount(record, minimum, maximumHint);
}

JobCounter* BackgroundJobControl(uint8_t start, JobCounter** slot) {
    if (start != 0) {
        JobDescriptor descriptor = {};
        PrepareJob(&descriptor, &FrameDriverBackgroundJob, reinterpret_cast<uint64_t>(slot));
        KickJob(&descriptor, 1, slot, kBackgroundQueue, kAllQueues);
        return *slot;
    }
    if (*slot != nullptr) WaitAndReleaseCounter(slot);
    return nullptr;
}

void RenderSceneSubmit(const ViewRecord* view, FrameRecord* record, const RenderSettingsBlock* settings,
                       const PostProcessRecord* post) {
    RenderSideState* side = GetRenderSide();
    Allocator* statistics = HeapRegistry::Get(&kStatisticsHeapId);
    if (record->frameIndex >= 1)
        FrameRecord::RecordHeapUsage(statistics, 0, &GetFrameRecord(record->frameIndex - 1)->heapStatistics);
    if (statistics != nullptr) statistics->Reset();

    RenderSide::Step(RenderStep::kSceneBegin);
    if (side->pendingList != nullptr) {
        SubmitCommandList(side->pendingList, 0, kAllQueues, 0);
        side->pendingList = nullptr;
    }
    RenderSide::Step(RenderStep::kScenePrepare);
    SubmitStateTransitions();
    RenderSide::Step(RenderStep::kSceneFrame);

    RenderFences* fences = GetRenderFences();
    const int32_t index = std::clamp(fences->currentIndex, 0, RenderFences::kIndexCount - 1);
    const uint64_t values[2] = {EngineRender::FirstWaitValue(), side->secondWaitValue};
    for (int32_t i = 0; i < 2; ++i) {
        const RenderWaitItem item = {1, -1, {0, 0}, values[i], &fences->slots[index][i], 1};
        RenderSide::AddWaitList(&item, 1);
    }

    RenderCommandList* list = CreateCommandList(kListSize, kSceneListName, record, &kListHeapId, 0);
    HeapScope::Push(&kMarkerHeapId);
    BeginListScope(list);
    AddListMarker(list, kSceneListName);
    RenderSide::SceneDeviceStep(list);
    CloseCommandList(list);
    EndListScope(list);
    HeapScope::Pop();
    SubmitCommandList(list, 0, kAllQueues, 0);

    RendererViews::Set(view, 0);
    RenderSide::SceneRender(view, record, settings, post);
    RenderSide::Step(RenderStep::kSceneEnd);
}

void RenderLightingSetup(FrameRecord* record) {
    RenderSideState* side = GetRenderSide();
    const RenderSettingsBlock& s = record->frameSettings != nullptr ? *record->frameSettings : g_noSettings;
    const RenderViewOptions& v = record->viewValues != nullptr ? *record->viewValues : g_noViewValues;
    const int32_t a = s.slotMode;
    const int32_t shift = s.shiftValue;
    // A negative shift names no bit of the mask.
    const bool flag = shift >= 0 && shift <= kLargestSlotShift && ((kSlotShiftMask >> shift) & 1u) != 0;
    float c = v.kind == 0 || v.kind == 1 || v.kind == 3 ? side->kindConstants[v.kind] : 0.0f;
    if (flag && a != 0) c = 0.0f;
    const float l = static_cast<uint32_t>(side->optionValue - 1) < 2u ? 1.0f : 0.0f;
    const float m = std::max(side->lightingFloor, c - l);
    float o = 0.0f;
    if (record->outputKind == kTestedOutputKind) {
        c += side->outputQueryValue;
        o = side->outputQueryValue;
    }
    const float e = a != 0 && side->slotObjectTest == 0 ? s.slotValue : side->optionE;

    RenderSide::BeginSlotTable(record->frameIndex, a != 0);
    const int32_t slots = std::clamp(side->slotCount, 0, 32);
    for (int32_t i = 0; i < slots; ++i) {
        const float slotValue = i < kSlotValueEnd  ? e
                                : i < kSlotZeroEnd ? 0.0f
                                                   : static_cast<float>(i - kSlotZeroEnd);
        RenderSide::SetSlot(i, c - l, o, m, v.slotParameter, slotValue, side->slotOption, s.slotLimit,
                            a != 0);
    }
    const uint32_t count = ChooseRenderCount(record, 1, static_cast<uint32_t>(std::max(side->workerLimit, 0)),
                                             side->workerSecondValue);
    RenderSide::SetUpWorkers(count);

    RenderSide::Step(RenderStep::kLightingObjects);
    if (record->optionalLists[0] != nullptr && record->optionalLists[1] != nullptr) {
        for (void* optional : record->optionalLists)
            SubmitCommandList(static_cast<RenderCommandList*>(optional), 3, kAllQueues, 0);
    }
    RenderSide::Step(RenderStep::kLightingEnd);
}

void RenderCommandSubmit(FrameRecord* record, AsyncJobPair* pair) {
    RenderSideState* side = GetRenderSide();
    const uint64_t t0 = GetTicks();
    RenderSide::Step(RenderStep::kFrameBegin);
    RenderSide::ServiceFrameStep(static_cast<int32_t>(record->frameIndex));

    const char* name = FrameText(record, "frame");
    RenderCommandList* list = MakeList(name, record, kListHeapId);
    RenderSide::RegisterList(static_cast<int32_t>(record->frameIndex), list);
    const uint8_t* target = &side->outputTargets[static_cast<uint32_t>(side->outputIndex) & 1u];
    RecordTransition(list, {target, kTargetFrom, kTargetTo});
    side->markerWord = 0;
    AddListMarker(list, name);
    if (side->firstFrameByte != 0) {
        AddListEvent(list, kFirstFrameEvent, kEventValue);
        side->firstFrameByte = 0;
    }
    AddListEvent(list, kFrameEvent, kEventValue);
    RenderSide::UiStep(list, record);
    EndAndSubmit(list, 0);

    LookUpPairObject(pair);

    RenderCommandList* capture = MakeList(kCaptureListName, GetCurrentRenderRecord(), kListHeapId);
    RenderSide::CaptureStep(capture);
    EndAndSubmit(capture, 4);

    SignalFrameFences(record);
    RenderSide::ServiceFrameStep(static_cast<int32_t>(record->frameIndex));
    RenderSide::Step(RenderStep::kCaptureFollowUp);

    RenderCommandList* pending = MakeList(kPendingListName, record, kListHeapId);
    FrameRecord* current = GetCurrentRenderRecord();
    void* object = current != nullptr ? current->pendingObject : nullptr;
    if (current != nullptr) current->pendingObject = nullptr;
    RenderSide::PendingStep(pending, object);
    EndAndSubmit(pending, 1);

    SubmitFrameUploads();
    SubmitRebuild(record);

    RenderSide::Step(RenderStep::kScene);
    RenderSide::StatisticsStep();
    RenderSide::Step(RenderStep::kSceneObject);

    const float cost = TicksToSeconds(side->tickAdjustment - t0 + GetTicks()) * side->costConstant;
    AppendStatisticsSample(GetCostSeriesB(), cost);
    side->requestBytes[0] = 0;
    side->requestBytes[1] = 0;
    side->requestBytes[2] = 0;
    side->requestBytes[3] = 0;
}

void SubmitStateTransitions() {
    FrameRecord* record = GetCurrentRenderRecord();
    RenderSideState* side = GetRenderSide();
    const RenderQueryPool* pool = GetRenderQueryPool();
    const int32_t count = std::clamp(pool->count, 0, RenderQueryPool::kCapacity);

    RenderCommandList* toRead = MakeList(kFirstTransitionListName, record, kListHeapId, 1);
    AddListMarker(toRead, kFirstTransitionListName);
    const uint32_t marker = side->markerValue;
    for (int32_t i = 0; i < count; ++i) {
        if (pool->resources[i] != nullptr)
            RecordTransition(toRead, {pool->resources[i], kStateCopySource, kStateShaderRead});
    }
    EndAndSubmit(toRead, 2);

    RenderCommandList* back = MakeList(kSecondTransitionListName, record, kListHeapId, 1);
    if (!Check(pool->count < kQueryPoolLimit, "pool->count < 128",
               "the query pool holds fewer than 128 entries"))
        return;
    RenderTransition transitions[kQueryPoolLimit];
    int32_t collected = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (pool->resources[i] != nullptr)
            transitions[collected++] = {pool->resources[i], kStateShaderRead, kStateCommon};
    }
    if (collected > 0) RecordTransitionBatch(back, transitions, collected);
    side->markerWord = marker;
    RecordListStep(back);
    CloseCommandList(back);
    EndAndSubmit(back, 3);
}

void SubmitFrameUploads() {
    FrameRecord* record = GetCurrentRenderRecord();
    RenderSideState* side = GetRenderSide();
    if (record == nullptr) return;
    const char* name = FrameText(record, "uploads");
    RenderCommandList* list = MakeList(name, record, kListHeapId);
    RenderSide::SetUpOutput(record->viewOptions, record->output.outputValues, side->outputByte, list);
    if (side->extraStage != 0) RenderSide::Step(RenderStep::kExtraStage);
    RenderSide::Step(RenderStep::kListStep);
    const RenderRangeLists* ranges = GetRenderRangeLists();
    const int32_t count = std::clamp(ranges->count, 0, RenderRangeLists::kCapacity);
    for (int32_t i = 0; i < count; ++i) UploadRuns(list, ranges->lists[i]);
    RenderSide::Step(RenderStep::kListRegistryEnd);
    EndAndSubmit(list, 4);
}
