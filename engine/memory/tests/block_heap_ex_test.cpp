#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <set>
#include <source_location>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/block_heap_ex.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/tests/half_mail.h"

// A block heap that keeps call sites takes and gives its cached blocks on the same inline paths
// as any block heap, directly and through MemAlloc, writing and clearing each block's record on
// the way. These tests check that the records and the use stay what the checked paths would
// make of them, whichever path takes a block and whichever gives it back.

namespace {

constexpr size_t kMb = size_t{1} << 20;
constexpr int32_t kExId = 62;
constexpr int32_t kPlainId = 63;

bool NamesAllocSite(const BlockHeapEx::LiveBlock& block) {
    return std::string(block.file).find("heap.cpp") != std::string::npos;
}

std::multiset<size_t> ListedSizes(const BlockHeapEx& heap) {
    std::multiset<size_t> sizes;
    for (const BlockHeapEx::LiveBlock& block : heap.LiveBlocks()) sizes.insert(block.size);
    return sizes;
}

// The ways a block is taken and given back: inline through MemAlloc and the heap's own Alloc,
// the checked path, and by tag.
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
    // A give with no size names another class than these blocks': it takes the checked path.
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

// A block heap that keeps call sites, registered under an id and current for the fixture's life.
class BlockHeapExTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = static_cast<char*>(AllocateRegionBlock(16 * kMb, 208));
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
    BlockHeapEx heap_{"sites"};
};

// Each size takes the class the checked path gives it, the record's room counted, up to the
// largest cached request and the first one past it; the record names Alloc's site and the size
// (a byte at least), and goes with the block.
TEST_F(BlockHeapExTest, EachRequestThroughMemAllocTakesTheCheckedPathsClassAndRecord) {
    const size_t sizes[] = {0, 1, 48, 64, 65, 1000, 4032, 4033};
    for (size_t size : sizes) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        void* checked = heap_.Allocate(size, 16);
        const size_t bytes = heap_.BytesInUse();
        heap_.Free(checked, size, 16);
        for (int round = 0; round < 3; ++round) {  // the first round may refill the cache
            void* block = MemAlloc(size);
            ASSERT_TRUE(heap_.Owns(block));
            EXPECT_EQ(heap_.BytesInUse(), bytes);
            std::memset(block, 0x5a, size);
            const std::vector<BlockHeapEx::LiveBlock> live = heap_.LiveBlocks();
            ASSERT_EQ(live.size(), 1u);
            EXPECT_EQ(live[0].size, std::max<size_t>(size, 1));
            EXPECT_TRUE(NamesAllocSite(live[0])) << live[0].file;
            MemFree(block, size);
            EXPECT_TRUE(heap_.LiveBlocks().empty());
            EXPECT_EQ(heap_.BytesInUse(), 0u);
        }
    }
    EXPECT_TRUE(heap_.Check());
}

// A block taken on one path and given back on another: the inline give must know a block the
// checked take placed, and the checked give one the inline take placed, and both refuse a
// block given back twice.
TEST_F(BlockHeapExTest, ABlockTakenOnOnePathGoesBackOnAnother) {
    constexpr size_t kSize = 100;
    for (const Path& taker : kPaths) {
        for (const Path& giver : kPaths) {
            SCOPED_TRACE(testing::Message() << "taken by " << taker.name << ", given by " << giver.name);
            void* kept = taker.take(heap_, kSize);
            void* block = taker.take(heap_, kSize);
            ASSERT_TRUE(heap_.Owns(block));
            ASSERT_EQ(heap_.LiveBlocks().size(), 2u);
            giver.give(heap_, block, kSize);
            ASSERT_EQ(heap_.LiveBlocks().size(), 1u);
            EXPECT_EQ(heap_.LiveBlocks()[0].size, kSize);
            EXPECT_THROW(giver.give(heap_, block, kSize), AssertionFailure) << "given back twice";
            giver.give(heap_, kept, kSize);
            EXPECT_TRUE(heap_.LiveBlocks().empty());
            EXPECT_EQ(heap_.BytesInUse(), 0u);
        }
    }
    EXPECT_TRUE(heap_.Check());
}

// A block first placed further on for a raised alignment, and given back to this thread's cache,
// is taken next on the inline path: it must come back placed right after its record, and go
// back whole, each time.
TEST_F(BlockHeapExTest, ABlockFirstPlacedForAnAlignmentIsTakenInlineAtItsStart) {
    void* aligned = heap_.Alloc(100, 256);  // the 512-byte class, placed 256 bytes on
    ASSERT_TRUE(heap_.Owns(aligned));
    heap_.Free(aligned, 100, 256);
    void* first = MemAlloc(300);  // the same class, taken back from the cache
    ASSERT_TRUE(heap_.Owns(first));
    MemFree(first, 300);
    for (int round = 0; round < 3; ++round) {
        void* again = MemAlloc(300);
        EXPECT_EQ(again, first) << "the block goes back to the cache at its start";
        std::memset(again, 0x5a, 300);
        MemFree(again, 300);
    }
    EXPECT_TRUE(heap_.LiveBlocks().empty());
    EXPECT_EQ(heap_.BytesInUse(), 0u);
    EXPECT_TRUE(heap_.Check());
}

// The scope turns between a plain block heap and one that keeps call sites: what the inline
// paths kept of the one must not be used for the other.
TEST_F(BlockHeapExTest, ScopesThatTurnBetweenKindsWriteRecordsOnlyForTheKindThatKeepsThem) {
    BlockHeap plain("plain");
    plain.Init(AllocateRegionBlock(16 * kMb, 209), 16 * kMb);
    HeapRegistry::Register(&kPlainId, &plain);
    std::vector<void*> exBlocks;
    std::vector<void*> plainBlocks;
    for (int round = 0; round < 4; ++round) {
        HeapScope::Push(&kPlainId);
        plainBlocks.push_back(MemAlloc(40));
        HeapScope::Pop();
        exBlocks.push_back(MemAlloc(40));
    }
    for (void* block : plainBlocks) ASSERT_TRUE(plain.Owns(block));
    for (void* block : exBlocks) ASSERT_TRUE(heap_.Owns(block));
    EXPECT_EQ(plain.BytesInUse(), 4 * 80u);
    EXPECT_EQ(heap_.BytesInUse(), 4 * 144u) << "40 bytes and the record take a 144-byte block";
    EXPECT_EQ(ListedSizes(heap_), (std::multiset<size_t>{40, 40, 40, 40}));
    // Each block goes back through the scope of the other heap.
    HeapScope::Push(&kPlainId);
    for (void* block : exBlocks) MemFree(block, 40);
    HeapScope::Pop();
    for (void* block : plainBlocks) MemFree(block, 40);
    EXPECT_TRUE(heap_.LiveBlocks().empty());
    EXPECT_EQ(heap_.BytesInUse(), 0u);
    EXPECT_EQ(plain.BytesInUse(), 0u);
    EXPECT_TRUE(plain.Check());
    EXPECT_TRUE(heap_.Check());
    HeapRegistry::Register(&kPlainId, nullptr);
}

// Threads take blocks through MemAlloc, Alloc and Allocate, and give half of them back on the
// next thread: while they wait, the list holds exactly every thread's blocks with their sites;
// afterwards exactly those each thread kept; in the end none.
TEST_F(BlockHeapExTest, ThreadsGivingBackEachOthersBlocksLeaveTheListExact) {
    constexpr int kThreads = 6;
    constexpr int kBlocks = 600;  // more than a cache holds, so that caches drain and refill
    constexpr size_t kSizes[] = {1, 16, 40, 100, 300, 1000};
    struct Block {
        void* at;
        size_t size;
        bool named;  // taken with this file as its site, not through Alloc
    };
    using Listing = std::multiset<std::pair<size_t, bool>>;
    const auto listing = [&] {
        Listing listed;
        for (const BlockHeapEx::LiveBlock& block : heap_.LiveBlocks()) {
            const bool named = std::string(block.file).find("block_heap_ex_test") != std::string::npos;
            EXPECT_TRUE(named || NamesAllocSite(block)) << block.file;
            listed.insert({block.size, named});
        }
        return listed;
    };
    std::vector<Block> taken[kThreads];
    std::vector<Block> kept[kThreads];
    std::barrier<> sync(kThreads + 1);
    std::barrier<> mailSync(kThreads);
    HalfMail<Block> mail(kThreads);
    auto work = [&](int t) {
        HeapScope::Push(&kExId);
        // A fresh heap carves a block for each take, on the checked path; the blocks given back
        // fill the thread's caches, which the second round's takes take from inline.
        for (int round = 0; round < 2; ++round) {
            taken[t].clear();
            kept[t].clear();
            for (int i = 0; i < kBlocks; ++i) {
                const size_t size = kSizes[static_cast<size_t>(t + i) % std::size(kSizes)];
                const int path = i % 3;
                void* at = path == 0   ? MemAlloc(size)
                           : path == 1 ? heap_.Alloc(size, 16)
                                       : heap_.Allocate(size, 16);
                std::memset(at, t, size);
                (i % 4 == 0 ? kept : taken)[t].push_back({at, size, path == 2});
            }
            if (round == 1) break;
            for (const Block& block : taken[t]) MemFree(block.at, block.size);
            for (const Block& block : kept[t]) heap_.Free(block.at, block.size, 16);
        }
        sync.arrive_and_wait();  // the main thread lists every block
        sync.arrive_and_wait();
        mail.Exchange(t, taken[t], mailSync, [](const Block& block) { MemFree(block.at, block.size); });
        sync.arrive_and_wait();  // the main thread lists the blocks kept
        sync.arrive_and_wait();
        for (const Block& block : kept[t]) MemFree(block.at, block.size);
        HeapScope::Pop();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    Listing all;
    Listing stay;
    sync.arrive_and_wait();
    for (int t = 0; t < kThreads; ++t) {
        for (const Block& block : taken[t]) all.insert({block.size, block.named});
        for (const Block& block : kept[t]) stay.insert({block.size, block.named});
    }
    all.insert(stay.begin(), stay.end());
    EXPECT_EQ(listing(), all);
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    EXPECT_EQ(listing(), stay);
    sync.arrive_and_wait();
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(heap_.LiveBlocks().empty());
    EXPECT_EQ(heap_.BytesInUse(), 0u);
    EXPECT_TRUE(heap_.Check());
}

// A free block keeps, in front of it, the header of a block placed right after its record:
// only the record says whether it is out. Every path must still refuse a block that is not.

// Given back on one path, a block is refused on every path, the inline ones included, however
// it was taken; the heap stays whole.
TEST_F(BlockHeapExTest, ABlockGivenBackOnOnePathIsRefusedOnEvery) {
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
TEST_F(BlockHeapExTest, APointerWhereABlockPlacedFurtherOnWouldStartIsRefused) {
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
TEST_F(BlockHeapExTest, TheListNamesTheSiteOfEveryTake) {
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
