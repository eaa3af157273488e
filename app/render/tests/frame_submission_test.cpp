/*
 * The tests set up shared render-side state, call one submission step, then read the result back
 * from the queue log, the fences, the frame record or the render-side state. That state is global,
 * so the fixture resets it around each test and the tests drop pointers to their own locals before
 * returning. Most checks work on a local copy of the queue log, which must be taken after the
 * submission it is meant to show. Fences, records and the render side are read through pointers
 * and show later changes at once.
 */
#include "app/render/frame_submission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/linear_heap.h"
#include "engine/memory/memory.h"
#include "engine/render/command_lists.h"
#include "engine/render/frame.h"
#include "engine/render/render_side.h"

namespace {

// Tests share this fixture because the functions they call take much of their input from global
// state rather than from arguments. The assertThrow_ member spans the whole test, which lets the
// query pool test catch an engine assertion as an AssertionFailure.
class FrameSubmissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        JobSystem::Start();
        ResetFramesForTests();
        ResetRenderSideForTests();
    }
    // A failed ASSERT leaves a test body early and skips its own cleanup. The current record and
    // heap 89 are therefore cleared here as well; by now the test's local LinearHeap is gone and a
    // registered pointer to it would dangle.
    void TearDown() override {
        SetCurrentRenderRecord(nullptr);
        HeapRegistry::Register(&kHeap89, nullptr);
        ResetRenderSideForTests();
        ResetFramesForTests();
    }

    // The frame's command submission as its render job runs it.
    FrameRecord* Submit(int64_t frame) {
        // The record is current only while RenderCommandSubmit runs, so a test that needs a
        // current record outside this call must set one itself. The pair is requested with null
        // arguments; tests that want an object on the pair set it up by hand instead.
        FrameRecord* record = GetFrameRecord(frame);
        SetCurrentRenderRecord(record);
        AsyncJobPair* pair = GetAsyncJobPair(nullptr, nullptr);
        RenderCommandSubmit(record, pair);
        SetCurrentRenderRecord(nullptr);
        return record;
    }

    // The events of the submitted list named `name`, or {-1} when none was submitted.
    static std::vector<int32_t> EventsOf(const std::string& name) {
        // The first entry with a matching name wins. A list that was submitted without events
        // gives an empty vector, which stays distinct from {-1}. The events are copied out because
        // the log is local to this function.
        const RenderQueueLog log = GetRenderQueueLog();
        for (int32_t i = 0; i < log.count; ++i) {
            if (name != log.entries[i].name) continue;
            return std::vector<int32_t>(log.entries[i].events,
                                        log.entries[i].events + log.entries[i].eventCount);
        }
        return {-1};
    }

    // The registry takes the heap id by address, so this has to be an object with static storage
    // and not just a literal.
    static constexpr int32_t kHeap89 = 89;
    ScopedAssertThrow assertThrow_;
};

TEST_F(FrameSubmissionTest, TheSceneSubmissionRecordsThePreviousFramesHeapUsageFromFrameOne) {
    alignas(16) static char memory[4096];
    LinearHeap heap("heap 89");
    heap.Init(memory, sizeof(memory));
    HeapRegistry::Register(&kHeap89, &heap);
    ASSERT_NE(heap.Alloc(256, 16), nullptr);

    FrameRecord* first = GetFrameRecord(0);
    RenderSceneSubmit(nullptr, first, nullptr, nullptr);
    EXPECT_EQ(first->heapStatistics.count, 0);  // frame 0 has no previous frame
    EXPECT_EQ(heap.BytesInUse(), 0u);           // the heap is emptied every frame

    // The size differs from the first allocation on purpose. Reading 512 below, and not 768, shows
    // that frame 0's submission emptied the heap before this allocation.
    ASSERT_NE(heap.Alloc(512, 16), nullptr);
    RenderSceneSubmit(nullptr, GetFrameRecord(1), nullptr, nullptr);
    // Submitting frame 1 writes into frame 0's record, because the usage belongs to the frame
    // before. Frame 1's own count stays 0 until a later submission.
    ASSERT_EQ(first->heapStatistics.count, 1);
    EXPECT_EQ(first->heapStatistics.heaps[0].bytesInUse, 512u);
    EXPECT_EQ(GetFrameRecord(1)->heapStatistics.count, 0);
    EXPECT_EQ(GetRenderQueueLog().submitted[0], 2);  // the scene list, each frame
    HeapRegistry::Register(&kHeap89, nullptr);
}

TEST_F(FrameSubmissionTest, TheFirstFrameEventFollowsTheEnginesByteAndTheFrameEventEveryFrame) {
    Submit(0);
    // The byte is set between two submissions and is used up by the next one. Frame 1 therefore
    // carries both events, with the first-frame event ahead, while frame 2 is back to one and the
    // byte reads 0.
    GetRenderSide()->firstFrameByte = 1;
    Submit(1);
    Submit(2);
    EXPECT_EQ(EventsOf("frame 0"), (std::vector<int32_t>{kFrameEvent}));
    EXPECT_EQ(EventsOf("frame 1"), (std::vector<int32_t>{kFirstFrameEvent, kFrameEvent}));
    EXPECT_EQ(EventsOf("frame 2"), (std::vector<int32_t>{kFrameEvent}));
    EXPECT_EQ(GetRenderSide()->firstFrameByte, 0);
    // The frame list moves the output target from any state to the one the interface draws in.
    const RenderQueueLog log = GetRenderQueueLog();
    const auto frameList = std::find_if(log.entries, log.entries + log.count, [](const SubmittedList& entry) {
        return std::string(entry.name) == "frame 2";
    });
    // The search returns a pointer into the local log, and its end pointer must not be
    // dereferenced, so a failed search has to stop the test here.
    ASSERT_NE(frameList, log.entries + log.count);
    EXPECT_EQ(frameList->lastTransition.from, -1);
    EXPECT_EQ(frameList->lastTransition.to, 192);
}

TEST_F(FrameSubmissionTest, EachFrameSignalsThreeFencesTheThirdInTheRingSlotOfItsIndex) {
    for (int64_t frame = 0; frame < 5; ++frame) Submit(frame);
    const RenderFences* fences = GetRenderFences();
    // Five frames with three signals each make 15: five on each slot of pair 0, and five spread
    // over the ring.
    EXPECT_EQ(fences->signals, 15);
    EXPECT_EQ(fences->slots[0][0], 5u);
    EXPECT_EQ(fences->slots[0][1], 5u);
    // The ring slot is the frame index modulo 3, so frames 0 to 4 land in slots 0, 1, 2, 0, 1 and
    // leave the counts 2, 2, 1.
    EXPECT_EQ(fences->frameRing[0], 2u);  // frames 0 and 3
    EXPECT_EQ(fences->frameRing[1], 2u);  // frames 1 and 4
    EXPECT_EQ(fences->frameRing[2], 1u);
    const RenderQueueLog log = GetRenderQueueLog();
    // Per frame: the frame list on 0, the pending list on 1, capture and uploads on 4.
    EXPECT_EQ(log.submitted[0], 5);
    EXPECT_EQ(log.submitted[1], 5);
    EXPECT_EQ(log.submitted[4], 10);

    // The fence index in use picks the pair of slots.
    GetRenderFences()->currentIndex = 1;
    // Only pair 1 moves now. Its slots go from 0 to 1 while pair 0 keeps its 5, and the fences
    // pointer taken earlier sees this without being fetched again.
    Submit(5);
    EXPECT_EQ(fences->slots[1][0], 1u);
    EXPECT_EQ(fences->slots[1][1], 1u);
    EXPECT_EQ(fences->slots[0][0], 5u);
}

TEST_F(FrameSubmissionTest, TheQueryPoolsResourcesAreTransitionedThereAndBackInOneBatch) {
    RenderQueryPool* pool = GetRenderQueryPool();
    int resources[3];
    // The three resources sit at the first, a middle and the last index that a count of 127
    // covers. Only three transitions are expected from the 127 entries, so the walk must reach
    // index 126 and pass over the empty ones.
    pool->count = 127;
    pool->resources[0] = &resources[0];
    pool->resources[60] = &resources[1];
    pool->resources[126] = &resources[2];
    SubmitStateTransitions();
    const RenderQueueLog log = GetRenderQueueLog();
    ASSERT_EQ(log.count, 2);
    EXPECT_EQ(log.entries[0].queue, 2);
    EXPECT_EQ(log.entries[0].transitions, 3);
    // Both lists carry three transitions, but only the second, on queue 3, records them as a
    // batch.
    EXPECT_EQ(log.entries[0].transitionBatches, 0);
    EXPECT_EQ(log.entries[1].queue, 3);
    EXPECT_EQ(log.entries[1].transitions, 3);
    EXPECT_EQ(log.entries[1].transitionBatches, 1);
    EXPECT_EQ(log.entries[0].lastTransition.from, 1024);
    EXPECT_EQ(log.entries[0].lastTransition.to, 8);
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(log.entries[i].flag, 1) << i;
    EXPECT_EQ(log.entries[1].steps, 1);  // the marker value handed to the second list

    // 127 was accepted above, so 128 is the smallest count that must trip the assertion.
    pool->count = 128;
    EXPECT_THROW(SubmitStateTransitions(), AssertionFailure);
}

TEST_F(FrameSubmissionTest, EachRunOfNonZeroFlagsIsOneUpload) {
    RenderRangeList list = {};
    RangeBucket buckets[2] = {};
    list.identity = 3;  // bucket 3 mod 2 = 1
    list.bucketCount = 2;
    list.buckets = buckets;
    // The list's limit of 9 is tighter than the bucket's 200, so only flags 0 to 8 count. They
    // hold runs of 2, 1 and 2. Without the limit the last run would be 4 long and the byte total
    // would be 64 instead of 48.
    list.limit = 9;
    buckets[1].owner = &list;
    buckets[1].limit = 200;
    const uint8_t flags[] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1};  // the last two lie past the list's limit
    std::memcpy(buckets[1].flags, flags, sizeof(flags));
    // The copy shares the identity and the bucket array, so it finds the same bucket, but that
    // bucket's owner is still &list. If ownership were not compared, its three runs would be
    // uploaded a second time.
    RenderRangeList stranger = list;  // its bucket belongs to another list
    RenderRangeList single = {};      // one bucket, its own
    RangeBucket only = {};
    single.bucketCount = 1;
    single.buckets = &only;
    single.limit = 4;
    only.owner = &single;
    only.limit = 4;
    only.flags[2] = 1;
    RenderRangeLists* lists = GetRenderRangeLists();
    // The array is filled out of order and has a null entry in the middle, which must be skipped
    // without ending the walk, since lists 2 and 3 come after it.
    lists->count = 4;
    lists->lists[3] = &single;
    lists->lists[0] = &list;
    lists->lists[1] = nullptr;
    lists->lists[2] = &stranger;
    FrameRecord* record = GetFrameRecord(0);
    // SubmitFrameUploads takes no arguments, so the record has to be made current first. TearDown
    // clears it again.
    SetCurrentRenderRecord(record);
    SubmitFrameUploads();
    const RenderQueueLog log = GetRenderQueueLog();
    ASSERT_EQ(log.count, 1);
    EXPECT_EQ(log.entries[0].queue, 4);
    // Three runs come from list and one from single, all in one submitted list. The lengths add up
    // to 6 flags at 8 bytes each, 48 in total.
    EXPECT_EQ(log.entries[0].uploads, 4);
    EXPECT_EQ(log.entries[0].uploadBytes, (2u + 1u + 2u + 1u) * 8u);
    EXPECT_STREQ(log.entries[0].name, "uploads 0");
}

TEST_F(FrameSubmissionTest, TheLightingConstantIsKeptForSixShiftsAndTheSlotValuesRunEThenZeroThenUp) {
    RenderSideState* side = GetRenderSide();
    side->kindConstants[1] = 0.5f;
    side->optionValue = 0;  // l = 0
    side->slotCount = 16;
    RenderSettingsBlock settings{};
    settings.slotMode = 1;
    settings.slotValue = 7.0f;  // e: the slot object's test fails
    RenderViewOptions view{};
    view.kind = 1;
    FrameRecord* record = GetFrameRecord(0);
    record->frameSettings = &settings;
    record->viewValues = &view;
    // The range starts below zero and runs past the last special shift, so neighbours on both
    // sides are covered. Shift 3 follows shift 2, which wrote 0.5, so the 0 expected there must
    // have been written and cannot be left over.
    for (int32_t shift = -1; shift <= 15; ++shift) {
        settings.shiftValue = shift;
        RenderLightingSetup(record);
        const bool kept = shift == 3 || shift == 7 || shift == 9 || shift == 10 || shift == 11 || shift == 13;
        EXPECT_FLOAT_EQ(side->lastSlotValues[0][0], kept ? 0.0f : 0.5f) << shift;
    }
    // Slots 0 to 8 hold e = 7. From slot 9 on the value is i - 12 but not below 0, so slots 9 to
    // 12 give 0 and slots 13 to 15 give 1, 2 and 3.
    const float expected[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 0, 1, 2, 3};
    for (int32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(side->lastSlotValues[i][3], expected[i]) << i;
    EXPECT_FLOAT_EQ(side->lastSlotValues[16][3], 0.0f);  // no slot past the engine's count

    side->optionValue = 2;  // l = 1, and the floor holds c - l up
    side->lightingFloor = -0.25f;
    settings.shiftValue = 3;
    RenderLightingSetup(record);
    // Shift 3 is one of the six, so the first component starts from 0 and becomes 0 - 1 = -1. The
    // third component uses the constant, 0.5 - 1 = -0.5, which the floor raises to -0.25.
    EXPECT_FLOAT_EQ(side->lastSlotValues[0][0], -1.0f);
    EXPECT_FLOAT_EQ(side->lastSlotValues[0][2], -0.25f);
    // The record outlives this test, while settings and view are locals, so both pointers are
    // dropped before they go out of scope.
    record->frameSettings = nullptr;
    record->viewValues = nullptr;
}

TEST_F(FrameSubmissionTest, TheRenderCountTable) {
    struct Case {
        const char* name;
        uint8_t adaptive;
        uint8_t keptModule;
        uint32_t processors;
        uint32_t workers;
        int64_t frame;
        float frameStep;
        uint8_t limitByte;
        uint8_t store;
        uint32_t a, b, c;
        uint32_t expected;
    };
    // The adaptive rows past frame 1 fit c + (processors - workers - 4), with the added part not
    // below 0 and the result held at b: 2 + (8 - 3 - 4) = 3, and 2 + (8 - 1 - 4) = 5. In the fixed
    // rows 16 - 3 = 13 stands under b = 20, but a stepping frame caps it at 6. With 2 processors
    // and 5 workers the result is 2; a wrapped unsigned difference would have run into b = 6.
    const Case cases[] = {
        {"adaptive: 8 processors and 3 workers raise 2 to 3", 1, 0, 8, 3, 2, 0.01f, 0, 0, 1, 5, 2, 3},
        {"adaptive: never above b", 1, 0, 8, 3, 2, 0.01f, 0, 0, 1, 3, 2, 3},
        {"adaptive: a value at b stays", 1, 0, 8, 3, 2, 0.01f, 0, 0, 1, 2, 2, 2},
        {"adaptive: the first frames take b", 1, 0, 8, 3, 1, 0.01f, 0, 0, 1, 5, 2, 5},
        {"adaptive: few processors keep c", 1, 0, 4, 1, 2, 0.01f, 0, 0, 1, 5, 2, 2},
        {"adaptive: one worker of 8 processors raises 2 to 5", 1, 0, 8, 1, 2, 0.01f, 0, 0, 1, 9, 2, 5},
        {"fixed: the first call keeps the module flag", 0, 0, 8, 3, 2, 0.0f, 0, 0, 1, 6, 0, 2},
        {"fixed: processors past workers", 0, 1, 16, 3, 2, 0.0f, 0, 0, 1, 20, 0, 13},
        {"fixed: more workers than processors is 0, not a wrap", 0, 1, 2, 5, 2, 0.0f, 0, 0, 1, 6, 0, 2},
        {"fixed: a stepping frame lowers b to 6", 0, 1, 16, 3, 2, 0.01f, 0, 0, 1, 8, 0, 6},
        {"fixed: the limit byte takes n + 1 - 2", 0, 1, 4, 3, 2, 0.0f, 1, 0, 1, 8, 0, 3},
        {"fixed: the limit byte on one processor is 0, not a wrap", 0, 1, 0, 3, 2, 0.0f, 1, 0, 1, 8, 0, 0},
        {"fixed: the store's answer is 1", 0, 1, 8, 3, 2, 0.0f, 0, 1, 1, 8, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh render side, so nothing a previous call stored, such as the
        // module flag, carries over into the next row.
        ResetRenderSideForTests();
        RenderSideState* side = GetRenderSide();
        side->adaptiveSwitch = c.adaptive;
        side->defaultAdaptiveByte = 1;
        side->keptModuleFlag = c.keptModule;
        side->sceneSwitch = 1;
        // A processor count of 0 in the table is shorthand for one processor with the second-core
        // switch on. The limit then works out as 1 - 2, where the unsigned result must be 0, while
        // 4 processors with the switch off give 4 + 1 - 2 = 3.
        side->processorCount = c.processors == 0 ? 1 : c.processors;
        side->secondCoreSwitch = c.processors == 0 ? 1 : 0;  // n - 2 with n = 1
        side->workerCount = c.workers;
        side->limitByte = c.limitByte;
        side->storeTest = c.store;
        FrameRecord* record = GetFrameRecord(c.frame);
        record->frameStep = c.frameStep;
        // With the factor equal to the constant, c is used as given. The module key test below
        // shows the other case, where a differing factor replaces c with a.
        record->recordFloats[0] = side->outputFactorConstant;
        EXPECT_EQ(ChooseRenderCount(record, c.a, c.b, c.c), c.expected);
    }
}

TEST_F(FrameSubmissionTest, TheAsyncPairStartsAndEndsTheBackgroundJob) {
    AsyncJobPair* pair = GetAsyncJobPair(nullptr, &BackgroundJobControl);
    // One run both starts and ends the job, which is why the job count is 1 while the pair's
    // counter is already null again.
    RunAsyncJobPair(pair);
    EXPECT_EQ(GetRenderSide()->backgroundJobs, 1);
    EXPECT_EQ(pair->backgroundCounter, nullptr);
    JobCounter* slot = nullptr;
    EXPECT_EQ(BackgroundJobControl(0, &slot), nullptr);  // nothing to end
}

}  // namespace

namespace {

TEST_F(FrameSubmissionTest, TheSceneWaitsForBothFenceSlotsAndSubmitsThePendingListFirst) {
    GetRenderSide()->secondWaitValue = 0x77;
    RenderCommandList pending = {};
    std::snprintf(pending.name, sizeof(pending.name), "%s", "engine pending");
    // The pending list is a local, so the submission must clear this pointer after handing the
    // list on; the check below relies on that.
    GetRenderSide()->pendingList = &pending;
    RenderSceneSubmit(nullptr, GetFrameRecord(0), nullptr, nullptr);
    const RenderSideState* side = GetRenderSide();
    EXPECT_EQ(side->pendingList, nullptr);
    ASSERT_EQ(side->waitLists, 2);
    EXPECT_EQ(side->lastWaits[0].mask, -1);
    EXPECT_EQ(side->lastWaits[0].fence, &GetRenderFences()->slots[0][0]);
    EXPECT_EQ(side->lastWaits[1].fence, &GetRenderFences()->slots[0][1]);
    EXPECT_EQ(side->lastWaits[1].value, 0x77u);
    const RenderQueueLog log = GetRenderQueueLog();
    // Guards the indexing of the first and last entries. The pending list has to come first and
    // the scene list last, whatever is submitted between them.
    ASSERT_GE(log.count, 2);
    EXPECT_STREQ(log.entries[0].name, "engine pending");
    EXPECT_EQ(log.entries[0].queue, 0);
    EXPECT_STREQ(log.entries[log.count - 1].name, kSceneListName);
    EXPECT_EQ(log.entries[log.count - 1].heapId, 85);
    EXPECT_EQ(log.entries[log.count - 1].markers, 1);
}

TEST_F(FrameSubmissionTest, TheCommandSubmissionHandsOnThePairsObjectsAndClearsItsRequests) {
    int inner[3];
    // All three pointers are set, but the middle id is 0. That slot must come out null even though
    // inner[1] is there, which shows that the ids decide what is handed on.
    AsyncPairObject object = {{1, 0, 3}, {&inner[0], &inner[1], &inner[2]}};
    AsyncJobPair* pair = GetAsyncJobPair(nullptr, nullptr);
    pair->object = &object;
    RenderSideState* side = GetRenderSide();
    for (uint8_t& byte : side->requestBytes) byte = 1;
    FrameRecord* record = GetFrameRecord(0);
    int pendingObject = 0;
    record->pendingObject = &pendingObject;
    SetCurrentRenderRecord(record);
    RenderCommandSubmit(record, pair);
    SetCurrentRenderRecord(nullptr);
    // The pair is shared and object is a local, so the link is cut as soon as the submission is
    // done.
    pair->object = nullptr;
    EXPECT_EQ(side->lastTriple[0], &inner[0]);
    EXPECT_EQ(side->lastTriple[1], nullptr);  // its id finds no entry
    EXPECT_EQ(side->lastTriple[2], &inner[2]);
    EXPECT_EQ(record->pendingObject, nullptr);
    EXPECT_EQ(side->pendingSteps, 1);
    for (uint8_t byte : side->requestBytes) EXPECT_EQ(byte, 0);
    const RenderQueueLog log = GetRenderQueueLog();
    ASSERT_GE(log.count, 1);
    EXPECT_STREQ(log.entries[0].name, "frame 0");
    EXPECT_EQ(log.entries[0].transitions, 1);  // the output target, before the interface
    EXPECT_EQ(log.entries[0].heapId, 85);
}

TEST_F(FrameSubmissionTest, ARebuildRequestMakesOneListOnQueueFourFromHeap77) {
    alignas(16) static char memory[1 << 14];
    LinearHeap heap("heap 77");
    heap.Init(memory, sizeof(memory));
    const int32_t heap77 = 77;
    HeapRegistry::Register(&heap77, &heap);
    for (int32_t which : {1, 0}) {
        SCOPED_TRACE(which);
        ResetRenderSideForTests();
        // Each pass also resets the command lists, so both request kinds start from the same state
        // and one pass's lists cannot affect the other.
        ResetCommandListsForTests();
        GetRenderSide()->rebuildRequests[which] = 1;
        Submit(0);
        EXPECT_EQ(GetRenderSide()->rebuilds[which], 1);
        EXPECT_EQ(GetRenderSide()->rebuilds[1 - which], 0);
        EXPECT_EQ(GetRenderSide()->rebuildRequests[which], 0);
        const RenderQueueLog log = GetRenderQueueLog();
        // The reference points into the local log copy. Binding it to an entry of a temporary log
        // would leave it dangling.
        const SubmittedList& last = log.entries[log.count - 1];
        EXPECT_STREQ(last.name, kRebuildListName);
        EXPECT_EQ(last.queue, 4);
        EXPECT_EQ(last.size, static_cast<uint32_t>(kRebuildListSize));
        EXPECT_EQ(last.heapId, 77);
    }
    Submit(1);  // nothing asked: no rebuild list
    EXPECT_STRNE(GetRenderQueueLog().entries[GetRenderQueueLog().count - 1].name, kRebuildListName);
    // Both the heap and its id are locals here, and TearDown only unregisters heap 89, so this
    // test has to remove its own entry.
    HeapRegistry::Register(&heap77, nullptr);
}

TEST_F(FrameSubmissionTest, TheOptionalListsGoToQueueThreeOnlyWhenBothAreThere) {
    RenderCommandList first = {};
    RenderCommandList second = {};
    FrameRecord* record = GetFrameRecord(0);
    record->optionalLists[0] = &first;
    RenderLightingSetup(record);
    // One list alone is held back entirely. The count of 2 after the next call therefore comes
    // from that call, with both lists submitted together.
    EXPECT_EQ(GetRenderQueueLog().submitted[3], 0);
    record->optionalLists[1] = &second;
    RenderLightingSetup(record);
    EXPECT_EQ(GetRenderQueueLog().submitted[3], 2);
    record->optionalLists[0] = record->optionalLists[1] = nullptr;
}

TEST_F(FrameSubmissionTest, TheModuleKeyKeepsTheAdaptiveCountAtItsHint) {
    RenderSideState* side = GetRenderSide();
    side->adaptiveSwitch = 1;
    side->defaultAdaptiveByte = 1;
    side->processorCount = 8;
    side->workerCount = 3;
    // Frame 2 is used because frame 1 would take b directly, as in the count table, and hide the
    // effect of the key.
    FrameRecord* record = GetFrameRecord(2);
    record->frameStep = 0.01f;
    record->recordFloats[0] = side->outputFactorConstant + 1.0f;  // a factor of its own
    EXPECT_EQ(ChooseRenderCount(record, 2, 5, 4), 3u);            // c := a, then raised
    side->moduleKeys[1] = kRenderModuleKey;
    side->moduleKeyCount = 2;
    EXPECT_TRUE(HasModuleKey());
    // With the key present the hint c = 4 survives the differing factor and is raised by the same
    // 8 - 3 - 4 = 1 to 5. Without it the count started from a = 2 and reached 3.
    EXPECT_EQ(ChooseRenderCount(record, 2, 5, 4), 5u);
    // The key stays in slot 1, but a count of 1 covers only slot 0, so the search must stop at the
    // count and not at the array's end.
    side->moduleKeyCount = 1;  // the key lies past the count
    EXPECT_FALSE(HasModuleKey());
}

}  // namespace
