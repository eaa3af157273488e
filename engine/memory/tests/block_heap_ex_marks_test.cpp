#include <gtest/gtest.h>

#include <cstring>
#include <source_location>
#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/block_heap_ex.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"

// A block heap that keeps call sites marks a free block in its record alone: the header of a
// block placed right after its record reads live whether the block is out or not. These tests
// check that every path still refuses a block that is not out, and that the records name every
// site a take can be given.

namespace {

constexpr size_t kMb = size_t{1} << 20;
constexpr int32_t kExId = 64;

class BlockHeapExMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = static_cast<char*>(AllocateRegionBlock(16 * kMb, 210));
        heap_.Init(base_, 16 * kMb);
        HeapRegistry::Register(&kExId, &heap_);
        HeapScope::Push(&kExId);
    }
    void TearDown() override {
        HeapScope::Pop();
        HeapRegistry::Register(&kExId, nullptr);
        ReleaseRegionBlocks();
    }

    ScopedAssertThrow throwOnFailedCheck;
    char* base_ = nullptr;
    BlockHeapEx heap_{"marks"};
};

struct Path {
    const char* name;
    void* (*take)(BlockHeapEx& heap, size_t size);
    void (*give)(BlockHeapEx& heap, void* block, size_t size);
};

const Path kPaths[] = {
    {"MemAlloc", [](BlockHeapEx&, size_t size) { return MemAlloc(size); },
     [](BlockHeapEx&, void* block, size_t size) { MemFree(block, size); }},
    {"Alloc", [](BlockHeapEx& heap, size_t size) { return heap.Alloc(size, 16); },
     [](BlockHeapEx& heap, void* block, size_t size) { heap.Free(block, size, 16); }},
    // A give with no size names another class than the blocks': it takes the checked path.
    {"checked", [](BlockHeapEx& heap, size_t size) { return heap.Allocate(size, 16); },
     [](BlockHeapEx& heap, void* block, size_t) { heap.Free(block, 0, 16); }},
    {"tagged",
     [](BlockHeapEx&, size_t size) {
         const HeapTag tag{kExId, 0};
         return MemAllocTagged(size, &tag);
     },
     [](BlockHeapEx&, void* block, size_t size) {
         const HeapTag tag{kExId, 0};
         MemFreeTagged(block, size, &tag);
     }},
};

// Given back on one path, a block is refused on every path, the inline ones included, however
// it was taken; the heap stays whole.
TEST_F(BlockHeapExMarksTest, ABlockGivenBackOnOnePathIsRefusedOnEvery) {
    constexpr size_t kSize = 100;
    for (const Path& taker : kPaths) {
        for (const Path& first : kPaths) {
            for (const Path& second : kPaths) {
                SCOPED_TRACE(testing::Message() << "taken by " << taker.name << ", given by " << first.name
                                                << ", then by " << second.name);
                void* block = taker.take(heap_, kSize);
                ASSERT_TRUE(heap_.Owns(block));
                first.give(heap_, block, kSize);
                EXPECT_THROW(second.give(heap_, block, kSize), AssertionFailure);
                EXPECT_TRUE(heap_.LiveBlocks().empty());
                EXPECT_EQ(heap_.BytesInUse(), 0u);
            }
        }
    }
    EXPECT_TRUE(heap_.Check());
}

// A block placed further on for a raised alignment leaves room in front of it where a block
// placed right after its record would start: a pointer there is no block, on any path.
TEST_F(BlockHeapExMarksTest, APointerWhereABlockPlacedFurtherOnWouldStartIsRefused) {
    // A fresh heap carves its first block at its base; the 512-byte class places the block
    // 256 bytes on.
    void* aligned = heap_.Alloc(100, 256);
    ASSERT_EQ(aligned, base_ + 256);
    char* const inFront = base_ + block_cache::kSiteRoom + block_cache::kHeaderBytes;
    constexpr size_t kSameClass = 300;
    for (const Path& giver : kPaths) {
        SCOPED_TRACE(giver.name);
        EXPECT_THROW(giver.give(heap_, inFront, kSameClass), AssertionFailure);
        ASSERT_EQ(heap_.LiveBlocks().size(), 1u);
    }
    heap_.Free(aligned, 100, 256);
    EXPECT_TRUE(heap_.LiveBlocks().empty());
    EXPECT_EQ(heap_.BytesInUse(), 0u);
    EXPECT_TRUE(heap_.Check());
}

// The list names the site each take was given, one made with no site included, whichever path
// takes and gives the block.
TEST_F(BlockHeapExMarksTest, TheListNamesTheSiteOfEveryTake) {
    const std::source_location here = std::source_location::current();
    for (int round = 0; round < 3; ++round) {  // later rounds take the cached blocks inline
        void* named = heap_.Allocate(40, 16, here);
        void* unnamed = heap_.Allocate(300, 16, std::source_location());
        const std::vector<BlockHeapEx::LiveBlock> live = heap_.LiveBlocks();
        ASSERT_EQ(live.size(), 2u);
        for (const BlockHeapEx::LiveBlock& block : live) {
            const bool isNamed = block.size == 40;
            EXPECT_EQ(std::string(block.file), isNamed ? here.file_name() : "");
            EXPECT_EQ(block.line, isNamed ? here.line() : 0u);
        }
        MemFree(named, 40);
        heap_.Free(unnamed, 300, 16);
        void* inlineTaken = MemAlloc(300);
        ASSERT_EQ(heap_.LiveBlocks().size(), 1u);
        EXPECT_EQ(heap_.LiveBlocks()[0].size, 300u);
        heap_.Free(inlineTaken, 0, 16);
        EXPECT_TRUE(heap_.LiveBlocks().empty());
    }
    EXPECT_EQ(heap_.BytesInUse(), 0u);
    EXPECT_TRUE(heap_.Check());
}

}  // namespace
