/*
 * Exercises render command lists from recording to submission, and the fences that report a
 * frame's render work as finished. The list tests fill a list, submit it to a queue and compare
 * the entry in the shared queue log with what was recorded. The fence test opens a frame's work,
 * signals fences and watches the frame's counter drop to 0. The log outlives a single list, so the
 * fixture resets the module before and after each test.
 */
#include "engine/render/command_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/render/frame.h"

namespace {

class CommandListsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCommandListsForTests(); }
    void TearDown() override { ResetCommandListsForTests(); }
};

// Names run from list 0 to list 64: 65 submissions into 64 entries push out only list 0, while
// submitted[2] still counts all 65.
TEST_F(CommandListsTest, TheLogKeepsTheLastSubmissionsInOrderAndCountsRefusedQueues) {
    const int32_t total = RenderQueueLog::kCapacity + 1;
    for (int32_t i = 0; i < total; ++i) {
        RenderCommandList list{};
        const std::string name = "list " + std::to_string(i);
        // copy writes no terminator; the zeroed list and the last byte left free supply it.
        name.copy(list.name, sizeof(list.name) - 1);
        SubmitCommandList(&list, 2, 0, 0);
        EXPECT_EQ(list.submitted, 1);
    }
    RenderCommandList refused{};
    // These two calls try the first queue number past each end of the valid range; both are
    // counted as refused and neither marks the list as submitted.
    SubmitCommandList(&refused, kRenderQueueCount, 0, 0);
    SubmitCommandList(&refused, -1, 0, 0);
    EXPECT_EQ(refused.submitted, 0);

    const RenderQueueLog log = GetRenderQueueLog();
    EXPECT_EQ(log.submitted[2], total);
    EXPECT_EQ(log.refused, 2);
    ASSERT_EQ(log.count, RenderQueueLog::kCapacity);
    EXPECT_STREQ(log.entries[0].name, "list 1") << "the oldest went first";
    EXPECT_STREQ(log.entries[RenderQueueLog::kCapacity - 1].name, "list 64");
    EXPECT_EQ(log.entries[0].frameIndex, -1) << "a list without a frame";
}

TEST_F(CommandListsTest, ASubmissionLogsWhatTheListRecorded) {
    FrameRecord frame{};
    frame.frameIndex = 7;
    const int32_t heapId = 0;
    RenderCommandList* list =
        CreateCommandList(4096, "a name longer than the thirty-one it keeps", &frame, &heapId, 3);
    ASSERT_NE(list, nullptr);
    AddListMarker(list, "marker");
    AddListMarker(list, "marker");
    AddListEvent(list, 9, 0);
    RecordListStep(list);
    RecordTransition(list, {nullptr, 1, 2});
    RecordUpload(list, 0, 48, nullptr);
    CloseCommandList(list);
    EXPECT_EQ(list->closed, 1);
    SubmitCommandList(list, 4, 0, 0);

    const RenderQueueLog log = GetRenderQueueLog();
    ASSERT_EQ(log.count, 1);
    const SubmittedList& entry = log.entries[0];
    // The name keeps 31 characters, so a longer one is expected to be cut, not refused.
    EXPECT_EQ(std::string(entry.name),
              std::string("a name longer than the thirty-one it keeps").substr(0, 31));
    EXPECT_EQ(entry.queue, 4);
    EXPECT_EQ(entry.frameIndex, 7);
    EXPECT_EQ(entry.markers, 2);
    EXPECT_EQ(entry.eventCount, 1);
    EXPECT_EQ(entry.events[0], 9);
    EXPECT_EQ(entry.transitions, 1);
    EXPECT_EQ(entry.lastTransition.to, 2);
    EXPECT_EQ(entry.uploads, 1);
    EXPECT_EQ(entry.uploadBytes, 48u);
    EXPECT_EQ(entry.size, 4096u);
    EXPECT_EQ(entry.flag, 3);
    EXPECT_EQ(entry.steps, 1);
    // No frame heap is registered here, so the list came from the tagged heap.
    const HeapTag tag = {heapId, 0};
    MemFreeTagged(list, sizeof(RenderCommandList), &tag, alignof(RenderCommandList));
}

TEST_F(CommandListsTest, AListRecordsItsScopeEventsAndTransitionBatches) {
    RenderCommandList list{};
    BeginListScope(&list);
    EXPECT_EQ(list.open, 1);
    EndListScope(&list);
    EXPECT_EQ(list.open, 0);

    // Past the capacity an event is counted, not kept, and nothing beside the events moves.
    for (int32_t i = 0; i <= RenderCommandList::kEventCapacity; ++i) AddListEvent(&list, 100 + i, 0);
    // The loop makes kEventCapacity + 1 calls; the last, carrying 100 + kEventCapacity, raises the
    // count only. A reader of events must therefore cap eventCount at kEventCapacity before
    // indexing.
    EXPECT_EQ(list.eventCount, RenderCommandList::kEventCapacity + 1);
    EXPECT_EQ(list.events[RenderCommandList::kEventCapacity - 1],
              100 + RenderCommandList::kEventCapacity - 1);
    EXPECT_EQ(list.transitions, 0);

    // A batch of no transitions leaves both counts alone, while a batch of 1 counts even though
    // its pointer is null.
    RecordTransitionBatch(&list, nullptr, 0);
    EXPECT_EQ(list.transitionBatches, 0);
    RecordTransitionBatch(&list, nullptr, 1);
    EXPECT_EQ(list.transitions, 1);
    EXPECT_EQ(list.transitionBatches, 1);
}

TEST_F(CommandListsTest, OnlyARingFenceSignalledWithItsFramesHandleFinishesTheFramesWork) {
    FrameRecord record{};
    record.frameIndex = 3;  // the ring's first fence
    BeginFrameRenderWork(&record);
    ASSERT_NE(record.renderCounter, nullptr);
    RenderFences* fences = GetRenderFences();
    FenceSignal* signal = GetFenceSignal(&record);
    // The ring has three fences: frame 3 uses 3 % 3 = 0, and frame 4 uses 4 % 3 = 1, the index
    // written out further down.
    uint64_t* ring = &fences->frameRing[record.frameIndex % RenderFences::kFrameRing];

    // Each signal adds to its fence, whatever it finishes.
    SignalFence(&fences->slots[0][0], 5, signal, 4, 0);
    SignalFence(ring, 1, nullptr, 4, 0);
    EXPECT_EQ(fences->slots[0][0], 5u);
    EXPECT_EQ(*ring, 1u);
    EXPECT_EQ(fences->signals, 2);
    EXPECT_EQ(GetCounterValue(record.renderCounter), 1) << "neither was the frame's ring fence and handle";
    EXPECT_EQ(GetFinishedRenderWork(), -1);

    // While held, the frame's signal finishes nothing until the hold ends.
    HoldRenderWork(true);
    SignalFence(ring, 1, signal, 4, 0);
    EXPECT_EQ(GetCounterValue(record.renderCounter), 1);
    // Ending the hold lets the signal already made take effect, so no second signal is needed.
    HoldRenderWork(false);
    EXPECT_EQ(GetCounterValue(record.renderCounter), 0);
    EXPECT_EQ(GetFinishedRenderWork(), 3);
    // Completing comes after the counter has reached 0, and clears the record's pointer to it.
    CompleteFrameRenderWork(&record);
    EXPECT_EQ(record.renderCounter, nullptr);

    // Unheld, the next frame's signal finishes its work at once.
    FrameRecord next{};
    next.frameIndex = 4;
    BeginFrameRenderWork(&next);
    SignalFence(&fences->frameRing[1], 1, GetFenceSignal(&next), 4, 0);
    EXPECT_EQ(GetCounterValue(next.renderCounter), 0);
    EXPECT_EQ(GetFinishedRenderWork(), 4);
    CompleteFrameRenderWork(&next);
}

}  // namespace
