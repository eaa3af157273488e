#include "engine/render/frame_heaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/memory/memory.h"
#include "engine/memory/owned_ranges.h"
#include "engine/render/frame.h"

namespace {

// A heap of its own per test, so the program's two frame heaps keep their state.
class RenderFrameHeapTest : public ::testing::Test {
protected:
    void TearDown() override { heap_.Destroy(); }

    // Takes `bytes` in one block and fills it, so a block given back too early shows as overwritten.
    char* Take(size_t bytes, char fill) {
        auto* block = static_cast<char*>(heap_.Alloc(bytes, 16));
        if (block != nullptr) std::memset(block, fill, bytes);
        return block;
    }

    RenderFrameHeap heap_{"test frame memory"};
};

TEST_F(RenderFrameHeapTest, AFramesBlocksComeBackOnlyOnceRenderedAndTwoFramesBack) {
    struct Case {
        int64_t begun;     // the frame begun after frame 0 took its block
        int64_t rendered;  // the last frame the render side finished
        bool givenBack;
    };
    const Case cases[] = {
        {1, 0, false},   // the next frame's snapshot may still read it
        {2, -1, false},  // not rendered yet
        {2, 0, true},
        {5, 3, true},
    };
    for (const Case& c : cases) {
        heap_.Destroy();
        heap_.BeginFrame(0, -1);
        char* block = Take(1000, 'a');
        ASSERT_NE(block, nullptr);
        heap_.Free(block, 1000, 16);  // nothing comes back block by block
        EXPECT_EQ(heap_.BytesInUse(), 1000u);
        heap_.BeginFrame(c.begun, c.rendered);
        EXPECT_EQ(heap_.BytesInUse() == 0, c.givenBack) << c.begun << " " << c.rendered;
        EXPECT_EQ(heap_.Claims(block), BlockOwnership::kMine);
    }
}

TEST_F(RenderFrameHeapTest, BlocksTakenBeforeAnyFrameBelongToFrameZero) {
    char* first = Take(100, 'a');
    heap_.BeginFrame(2, 0);
    EXPECT_EQ(heap_.BytesInUse(), 0u);
    // With nothing held the ring starts again at its front.
    EXPECT_EQ(Take(100, 'b'), first);
}

// The ring goes back to its front as soon as the front is free and the head has passed 1 MB, so
// a run keeps touching the same pages instead of every page it reserved.
TEST_F(RenderFrameHeapTest, TheHeadReturnsToTheFrontOnceItHasPassedOneMegabyte) {
    constexpr size_t kBlock = 300 << 10;
    heap_.BeginFrame(0, -1);
    char* front = Take(kBlock, 'a');
    size_t furthest = 0;
    for (int64_t frame = 1; frame < 20; ++frame) {
        heap_.BeginFrame(frame, frame - 1);
        char* block = Take(kBlock, 'b');
        ASSERT_NE(block, nullptr);
        furthest = std::max(furthest, static_cast<size_t>(block - front) + kBlock);
    }
    EXPECT_GT(furthest, size_t{1} << 20);
    EXPECT_LE(furthest, (size_t{1} << 20) + kBlock);
}

TEST(RenderFrameHeapLifetimeTest, AHeapThatEndsGivesUpItsRange) {
    void* block = nullptr;
    {
        RenderFrameHeap heap("short-lived frame memory");
        block = heap.Alloc(64, 16);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(FindRangeOwner(block), &heap);
    }
    EXPECT_EQ(FindRangeOwner(block), nullptr);
}

TEST_F(RenderFrameHeapTest, TheRingReusesGivenBackMemoryAndRefusesWhenFull) {
    heap_.SetCapacityForTests(64 << 10);
    // Frames of 20000 bytes each, given back two frames later as the render side keeps up.
    std::vector<char*> blocks;
    for (int64_t frame = 0; frame < 40; ++frame) {
        heap_.BeginFrame(frame, frame - 1);
        char* block = Take(20000, static_cast<char>('a' + frame % 26));
        ASSERT_NE(block, nullptr) << frame;
        blocks.push_back(block);
        // The previous frame's block is intact: it was not handed out again.
        if (frame >= 1) {
            EXPECT_EQ(blocks[frame - 1][19999], static_cast<char>('a' + (frame - 1) % 26));
        }
    }
    EXPECT_LE(heap_.PeakBytesInUse(), 64u << 10);

    // Nothing is rendered: the ring fills, and a block it cannot place is refused.
    heap_.Destroy();
    heap_.SetCapacityForTests(64 << 10);
    for (int64_t frame = 0; frame < 3; ++frame) {
        heap_.BeginFrame(frame, -1);
        EXPECT_NE(Take(20000, 'x'), nullptr);
    }
    heap_.BeginFrame(3, -1);
    EXPECT_EQ(Take(20000, 'x'), nullptr);
    EXPECT_EQ(heap_.FramesHeld(), 3);
}

TEST_F(RenderFrameHeapTest, OddRequestsAreRefusedAndAlignmentsKept) {
    EXPECT_EQ(heap_.Alloc(64, 3), nullptr);
    EXPECT_EQ(heap_.Alloc(64, 512), nullptr);
    for (size_t alignment : {16u, 64u, 256u}) {
        void* block = heap_.Alloc(24, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << alignment;
    }
    int outside = 0;
    EXPECT_EQ(heap_.Claims(&outside), BlockOwnership::kNotMine);
}

// Heaps 85 and 86 are the frame heaps even when no start-up registered them, so that no frame
// block lands on a heap that would never give it back.
TEST(FrameMemoryTest, AllocationFromTheSnapshotHeapsGoesToTheFrameHeaps) {
    for (int32_t id : {kSnapshotHeapId, kSnapshotSettingsHeapId}) {
        ASSERT_EQ(HeapRegistry::Get(&id), nullptr);
        void* block = AllocFrameMemory(id, 48, 16);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GetRenderFrameHeap(id)->Claims(block), BlockOwnership::kMine) << id;
    }
}

TEST(FrameMemoryTest, ARecordSlotTakingANewFrameEmptiesTheRenderJobsHeaps) {
    ResetFramesForTests();
    FrameRecord* record = GetFrameRecord(0);
    ASSERT_NE(record->frameHeaps[0], nullptr);
    EXPECT_NE(record->frameHeaps[0], record->frameHeaps[1]);
    ASSERT_NE(record->frameHeaps[0]->Alloc(512, 16), nullptr);
    EXPECT_GE(record->frameHeaps[0]->BytesInUse(), 512u);
    EXPECT_EQ(GetFrameRecord(kFrameRecordCount)->frameHeaps[0], record->frameHeaps[0]);
    EXPECT_EQ(record->frameHeaps[0]->BytesInUse(), 0u);
    ResetFramesForTests();
}

}  // namespace
