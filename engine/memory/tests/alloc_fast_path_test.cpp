#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"

// MemAlloc and MemFree take and give a current block heap's blocks inline, from what they kept of
// the heap when its scope was last resolved. These tests change the heap under a scope that was
// resolved and has blocks waiting in this thread's cache, and check that the next call follows.

namespace {

constexpr size_t kMb = size_t{1} << 20;
constexpr int32_t kHeapId = 60;
constexpr size_t kSize = 40;  // the class of 64 bytes, an 80-byte block

// Takes and gives back a few blocks through the current scope, each written over, so that the
// scope is resolved and this thread's cache holds spare blocks of the class.
void WarmCache(BlockHeap& heap) {
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(MemAlloc(kSize));
        ASSERT_TRUE(heap.Owns(blocks.back()));
        std::memset(blocks.back(), 0xee, kSize);
    }
    for (void* block : blocks) MemFree(block, kSize);
    ASSERT_EQ(heap.BytesInUse(), 0u);
    ASSERT_GT(heap.FreeBlockCount(2), 0u);
}

bool Aligned(const void* block, size_t alignment) {
    return reinterpret_cast<uintptr_t>(block) % alignment == 0;
}

// A block heap registered under an id and made current by it for the fixture's life.
class AllocFastPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        heap_.Init(AllocateRegionBlock(kMb, 204), kMb);
        HeapRegistry::Register(&kHeapId, &heap_);
        HeapScope::Push(&kHeapId);
    }
    void TearDown() override {
        HeapScope::Pop();
        HeapRegistry::Register(&kHeapId, nullptr);
        ReleaseRegionBlocks();
    }

    ScopedAssertThrow throwOnFailedCheck;
    BlockHeap heap_{"fast path"};
};

TEST_F(AllocFastPathTest, AChangeToTheCurrentHeapReachesTheNextAllocation) {
    struct Case {
        const char* name;
        std::function<void(BlockHeap&)> change;
        std::function<void(BlockHeap&)> check;
    };
    const Case cases[] = {
        {"shut down", [](BlockHeap& heap) { heap.Shutdown(0); },
         [](BlockHeap&) { EXPECT_EQ(MemAlloc(kSize), nullptr) << "closed to new blocks"; }},
        {"zero-filled", [](BlockHeap& heap) { heap.SetFlagB(true); },
         [](BlockHeap&) {
             auto* block = static_cast<unsigned char*>(MemAlloc(kSize));
             ASSERT_NE(block, nullptr);
             EXPECT_EQ(block[0], 0);
             EXPECT_EQ(block[kSize - 1], 0);
             MemFree(block, kSize);
         }},
        {"budget of one block", [](BlockHeap& heap) { heap.Configure(false, 0, 64); },
         [](BlockHeap&) {
             void* first = MemAlloc(kSize);
             ASSERT_NE(first, nullptr);
             EXPECT_EQ(MemAlloc(kSize), nullptr) << "a second block passes the budget";
             MemFree(first, kSize);
         }},
        {"raised alignment", [](BlockHeap& heap) { heap.Configure(false, 128, -1); },
         [](BlockHeap&) {
             void* block = MemAlloc(kSize);
             EXPECT_TRUE(Aligned(block, 128));
             MemFree(block, kSize);
         }},
    };
    const int32_t caseId = kHeapId + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockHeap heap(c.name);
        heap.Init(AllocateRegionBlock(kMb, 205), kMb);
        HeapRegistry::Register(&caseId, &heap);
        HeapScope::Push(&caseId);
        WarmCache(heap);
        c.change(heap);
        c.check(heap);
        HeapScope::Pop();
        HeapRegistry::Register(&caseId, nullptr);
        EXPECT_EQ(heap.BytesInUse(), 0u);
        EXPECT_TRUE(heap.Check());
    }
}

// The heap bound again keeps its place in every thread's cache table; what the scope kept of its
// old range must go with the range, or a block of the heap that takes that range over would be
// taken for the current heap's own. Both heaps are bound before, so that being bound again is
// their only change.
TEST_F(AllocFastPathTest, AHeapBoundAgainGivesItsOldRangesBlocksToTheirNewOwner) {
    BlockHeap successor("successor");
    successor.Init(AllocateRegionBlock(kMb, 205), kMb);
    void* const oldRange = AllocateRegionBlock(kMb, 206);
    heap_.Init(oldRange, kMb);
    WarmCache(heap_);
    heap_.Init(AllocateRegionBlock(kMb, 207), kMb);
    successor.Init(oldRange, kMb);
    void* theirs = successor.Alloc(kSize, 16);
    void* mine = MemAlloc(kSize);  // this thread's cache of the current heap holds blocks again
    ASSERT_TRUE(successor.Owns(theirs));
    ASSERT_TRUE(heap_.Owns(mine));

    MemFree(theirs, kSize);
    EXPECT_EQ(successor.BytesInUse(), 0u) << "the block went back to the heap that owns it";
    EXPECT_EQ(heap_.BytesInUse(), 80u);
    MemFree(mine, kSize);
    EXPECT_TRUE(heap_.Check());
    EXPECT_TRUE(successor.Check());
}

// Each size and alignment comes from the class that holds it, the largest cached request and the
// first one past it included, and goes back to it.
TEST_F(AllocFastPathTest, EachRequestTakesItsClassAndGivesItBack) {
    struct Case {
        size_t size;
        size_t alignment;
        size_t bytes;  // the class the heap counts for it
    };
    const Case cases[] = {
        {0, 16, 32},        {16, 16, 32},       {17, 16, 48}, {4096, 16, 4112}, {4097, 16, 8208},
        {16384, 16, 16400}, {16385, 16, 32784}, {48, 8, 80},  {48, 64, 144},
    };
    WarmCache(heap_);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes at " << c.alignment);
        for (int round = 0; round < 3; ++round) {  // the first round may refill the cache
            void* block = MemAllocAligned(c.size, c.alignment);
            ASSERT_TRUE(heap_.Owns(block));
            EXPECT_TRUE(Aligned(block, c.alignment));
            EXPECT_EQ(heap_.BytesInUse(), c.bytes);
            std::memset(block, 0x5a, c.size);
            MemFreeAligned(block, c.size, c.alignment);
            EXPECT_EQ(heap_.BytesInUse(), 0u);
        }
    }
    EXPECT_EQ(MemAllocAligned(kSize, 24), nullptr) << "an alignment that is no power of two";
    EXPECT_TRUE(heap_.Check());
}

}  // namespace
