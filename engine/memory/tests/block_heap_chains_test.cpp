#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/block_heap_ex.h"
#include "engine/memory/memory_region.h"

namespace {

constexpr size_t kMb = size_t{1} << 20;
constexpr int kBlocks = 10000;  // many times a thread cache's limit, so most go back in runs

class BlockHeapChainsTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseRegionBlocks(); }
    ScopedAssertThrow throwOnFailedCheck;
};

std::set<void*> TakeBlocks(BlockHeap& heap, size_t size) {
    std::set<void*> blocks;
    for (int i = 0; i < kBlocks; ++i) blocks.insert(heap.Alloc(size, 16));
    return blocks;
}

// Blocks freed on a thread that then ends go back in the runs its cache drained and, for the
// rest of its cache, in one more run; a take on another thread finds every one of them again,
// each once, and carves none, at sizes of several classes.
TEST_F(BlockHeapChainsTest, BlocksFreedOnAnEndedThreadAreAllTakenAgainOnceEach) {
    struct Case {
        const char* kind;
        size_t size;
        bool budget;  // the take goes through the heap's lock, not the thread's cache
    };
    const Case cases[] = {
        {"block", 16, false},    {"block", 40, false},     {"block", 100, false},
        {"block", 300, false},   {"block", 16, true},      {"block", 300, true},
        {"block-ex", 16, false}, {"block-ex", 300, false}, {"block-ex", 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.size << (c.budget ? " budget" : ""));
        std::unique_ptr<BlockHeap> heap = c.kind == std::string("block")
                                              ? std::make_unique<BlockHeap>("chains")
                                              : std::make_unique<BlockHeapEx>("chains");
        heap->Init(AllocateRegionBlock(16 * kMb, 203), 16 * kMb);
        const std::set<void*> first = TakeBlocks(*heap, c.size);
        ASSERT_EQ(first.size(), size_t{kBlocks});
        const uint64_t highWater = heap->HighWater();
        std::thread([&] {
            std::vector<void*> order(first.begin(), first.end());
            std::shuffle(order.begin(), order.end(), std::mt19937(7));
            for (void* block : order) heap->Free(block, c.size, 16);
        }).join();
        EXPECT_TRUE(heap->Check());
        EXPECT_EQ(heap->BytesInUse(), 0u);

        if (c.budget) heap->Configure(false, 0, int64_t{1} << 40);
        const std::set<void*> again = TakeBlocks(*heap, c.size);
        EXPECT_EQ(again, first);
        EXPECT_EQ(heap->HighWater(), highWater) << "every block was found, none carved";
        EXPECT_TRUE(heap->Check());
        for (void* block : again) heap->Free(block, c.size, 16);
        EXPECT_EQ(heap->BytesInUse(), 0u);
        EXPECT_TRUE(heap->Check());
    }
}

// A heap bound to a new range forgets the blocks its shards held in the old one: none is counted
// or handed out again, and its peak starts over.
TEST_F(BlockHeapChainsTest, AHeapBoundAnewForgetsTheBlocksItsShardsHeld) {
    BlockHeap heap("rebound");
    heap.Init(AllocateRegionBlock(16 * kMb, 203), 16 * kMb);
    const std::set<void*> first = TakeBlocks(heap, 16);
    std::thread([&] {
        for (void* block : first) heap.Free(block, 16, 16);
    }).join();
    ASSERT_EQ(heap.FreeBlockCount(0), size_t{kBlocks});

    char* range = static_cast<char*>(AllocateRegionBlock(16 * kMb, 203));
    heap.Init(range, 16 * kMb);
    EXPECT_EQ(heap.FreeBlockCount(0), 0u);
    EXPECT_EQ(heap.PeakBytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
    for (void* block : TakeBlocks(heap, 16)) {
        EXPECT_TRUE(block > range && block < range + 16 * kMb);
        heap.Free(block, 16, 16);
    }
    EXPECT_TRUE(heap.Check());
}

}  // namespace
