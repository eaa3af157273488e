/*
 * Checks the heaps one at a time on a single thread: first rules shared by the kinds, such as
 * alignment, exhaustion and refused frees, then the layout and counters of particular heaps, and
 * last the page managers, fixed ranges and region blocks beneath them. Shared tests build each
 * heap through a table of makers over a reserved backing block or a page manager. Many expected
 * numbers follow from exact block, line and page sizes, so a change to a heap's layout shows up
 * here as a changed count.
 */
#include "engine/memory/block_heap.h"
#include "engine/memory/block_heap_ex.h"
#include "engine/memory/engine_memory_block.h"
#include "engine/memory/fixed_range.h"
#include "engine/memory/general_heap.h"
#include "engine/memory/linear_arena.h"
#include "engine/memory/linear_heap.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/page_manager.h"
#include "engine/memory/paged_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

constexpr size_t kKb = 1024;
constexpr size_t kMb = 1024 * 1024;

// Takes the remainder, so it also works for an alignment that is not a power of two, but not for
// zero.
bool Aligned(const void* block, size_t alignment) {
    return reinterpret_cast<uintptr_t>(block) % alignment == 0;
}

// A reserved block the heap under test sits on; given back with the fixture.
struct Backing {
    explicit Backing(size_t size_) : size(size_), base(AllocateRegionBlock(size_, 200)) {}
    size_t size;
    void* base;
};

// A name, which the logging test also looks for in the log, and a maker that returns a heap ready
// for use. The maker uses either the backing block or the page manager and ignores the other.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<Heap>(Backing&, PageManager&)> make;
};

std::vector<Kind> AllKinds() {
    return {
        {"linear",
         [](Backing& b, PageManager&) {
             auto heap = std::make_unique<LinearHeap>("linear");
             heap->Init(b.base, b.size);
             return std::unique_ptr<Heap>(std::move(heap));
         }},
        {"general",
         [](Backing& b, PageManager&) {
             auto heap = std::make_unique<GeneralHeapB>("general");
             heap->Init(b.base, b.size);
             return std::unique_ptr<Heap>(std::move(heap));
         }},
        {"block",
         [](Backing& b, PageManager&) {
             auto heap = std::make_unique<BlockHeap>("block");
             heap->Init(b.base, b.size);
             return std::unique_ptr<Heap>(std::move(heap));
         }},
        {"block-ex",
         [](Backing& b, PageManager&) {
             auto heap = std::make_unique<BlockHeapEx>("block-ex");
             heap->Init(b.base, b.size);
             return std::unique_ptr<Heap>(std::move(heap));
         }},
        {"paged",
         [](Backing&, PageManager& pages) {
             auto heap = std::make_unique<PagedHeap>("paged");
             heap->Init(&pages, nullptr, 0, nullptr, "paged", 1, 1, 1);
             return std::unique_ptr<Heap>(std::move(heap));
         }},
        {"arena",
         [](Backing& b, PageManager&) {
             auto heap = std::make_unique<LinearArena>("arena");
             // The fourth argument holds flag bits. With 0 the arena does not zero its blocks,
             // unlike in the arena's own test below, which passes 1.
             heap->Init(b.base, b.size, 64 * kKb, 0, true);
             return std::unique_ptr<Heap>(std::move(heap));
         }},
    };
}

class HeapsTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseRegionBlocks(); }
    // Makes a failed engine check throw AssertionFailure, which the EXPECT_THROW cases depend on.
    ScopedAssertThrow throwOnFailedCheck;
};

TEST_F(HeapsTest, EveryKindHonoursAlignmentAndGivesDistinctWritableBlocks) {
    for (const Kind& kind : AllKinds()) {
        SCOPED_TRACE(kind.name);
        Backing backing(4 * kMb);
        PageManager pages("test pages", 4 * kMb);
        // Declared after the page manager so that it is destroyed first, while the pages it sits
        // on still exist.
        std::unique_ptr<Heap> heap = kind.make(backing, pages);
        std::set<void*> seen;
        for (size_t alignment : {size_t{1}, size_t{16}, size_t{64}, size_t{256}, size_t{4096}}) {
            // Size 0 is a valid request and must give a block with an address of its own.
            for (size_t size : {size_t{0}, size_t{1}, size_t{24}, size_t{1000}}) {
                void* block = heap->Alloc(size, alignment);
                ASSERT_NE(block, nullptr);
                // 16 is the least alignment a heap may give, even when asked for 1.
                EXPECT_TRUE(Aligned(block, std::max<size_t>(alignment, 16))) << alignment;
                EXPECT_TRUE(seen.insert(block).second);
                std::memset(block, 0xab, size);
                EXPECT_TRUE(heap->Owns(block));
            }
        }
        EXPECT_EQ(heap->Alloc(16, 48), nullptr) << "alignment that is not a power of two";
        EXPECT_TRUE(heap->Check());
    }
}

TEST_F(HeapsTest, EveryKindReturnsNullWhenExhaustedAndFlagALogsIt) {
    for (const Kind& kind : AllKinds()) {
        SCOPED_TRACE(kind.name);
        Backing backing(256 * kKb);
        PageManager pages("test pages", 256 * kKb);
        std::unique_ptr<Heap> heap = kind.make(backing, pages);
        // With this flag on, a failed allocation writes a log line with the heap's name.
        heap->SetFlagA(true);
        SetLogQuiet(true);
        ScopedLogCapture capture;
        // At most 25 blocks of 10 KB fit in 256 KB. The limit of 1000 only ends the loop for a
        // heap that never runs out.
        int blocks = 0;
        while (heap->Alloc(10 * kKb, 16) && blocks < 1000) ++blocks;
        EXPECT_GT(blocks, 0);
        EXPECT_LT(blocks, 1000);
        // Larger than the whole range, so it must fail however the space was used before.
        EXPECT_EQ(heap->Alloc(512 * kKb, 16), nullptr);
        EXPECT_TRUE(capture.Contains(std::string("heap ") + kind.name)) << "flag A names the heap";
        SetLogQuiet(false);
    }
}

TEST_F(HeapsTest, FreeingForeignOrStaleBlocksIsAFailedCheck) {
    Backing backing(kMb);
    Backing other(kMb);
    GeneralHeapB general("general");
    // The two heaps split one range in halves, so a block of one is a nearby but foreign address
    // to the other.
    general.Init(backing.base, kMb / 2);
    BlockHeap block("block");
    block.Init(static_cast<char*>(backing.base) + kMb / 2, kMb / 2);
    void* fromGeneral = general.Alloc(64, 16);
    void* fromBlock = block.Alloc(64, 16);

    EXPECT_THROW(general.Free(fromBlock, 64, 16), AssertionFailure) << "block of another heap";
    EXPECT_THROW(block.Free(other.base, 64, 16), AssertionFailure) << "address outside the range";
    general.Free(fromGeneral, 64, 16);
    // Nothing is allocated between the two frees, so the block is still free and the second one
    // has to be noticed.
    EXPECT_THROW(general.Free(fromGeneral, 64, 16), AssertionFailure) << "double free";
    block.Free(fromBlock, 64, 16);
    EXPECT_THROW(block.Free(fromBlock, 64, 16), AssertionFailure) << "double free";
    // The refused frees must have left both heaps consistent.
    EXPECT_TRUE(general.Check());
    EXPECT_TRUE(block.Check());
}

TEST_F(HeapsTest, UninitialisedOrShutDownHeapsHandOutNothing) {
    Backing backing(kMb);
    BlockHeapEx never("never");
    EXPECT_EQ(never.Alloc(16, 16), nullptr);
    never.Free(backing.base, 16, 16);  // nothing to take back, nothing to report

    BlockHeap heap("heap");
    heap.Init(backing.base, backing.size);
    void* live = heap.Alloc(100, 16);
    heap.Free(heap.Alloc(16, 16), 16, 16);  // a spare block of that size waits in this thread's cache
    // The cached block from the line above must not be handed out any more, although it would fit
    // the next request exactly.
    heap.Shutdown(0);
    EXPECT_EQ(heap.Alloc(16, 16), nullptr);
    heap.Free(live, 100, 16);  // a late free is still taken
    EXPECT_EQ(heap.BytesInUse(), 0u);
    heap.Destroy();
    EXPECT_FALSE(heap.IsInitialised());
    heap.Init(backing.base, backing.size);
    EXPECT_NE(heap.Alloc(16, 16), nullptr) << "a heap initialised again is open again";
}

TEST_F(HeapsTest, LinearHeapRewindsNewestBlockAndTurnsOverByFrames) {
    Backing backing(kMb);
    LinearHeap heap("frames");
    char* base = static_cast<char*>(backing.base);
    // The two halves are the buffers, and every third EndFrame switches to the other one and
    // rewinds it.
    heap.InitDoubleBuffered(base, base + kMb / 2, kMb / 2, 3);

    void* first = heap.Alloc(100, 16);
    void* newest = heap.Alloc(200, 16);
    heap.Free(newest, 200, 16);
    EXPECT_EQ(heap.Alloc(200, 16), newest) << "freeing the newest block rewinds to it";
    // Not the newest block, so its space cannot be taken back yet: 100 + 200 bytes stay in use.
    heap.Free(first, 100, 16);
    EXPECT_GE(heap.BytesInUse(), 300u) << "an older block waits for the turnover";

    heap.EndFrame();
    heap.EndFrame();
    EXPECT_EQ(heap.CurrentBuffer(), 0);
    heap.EndFrame();
    EXPECT_EQ(heap.CurrentBuffer(), 1);
    void* inSecond = heap.Alloc(16, 16);
    EXPECT_GE(static_cast<char*>(inSecond), base + kMb / 2);
    // Three more frames switch back to buffer 0. Six frames have ended since first was taken, and
    // its address is now free for use again.
    for (int i = 0; i < 3; ++i) heap.EndFrame();
    EXPECT_EQ(heap.Alloc(16, 16), first) << "buffer 0 rewound after its blocks lived a full turnover";

    LinearHeap single("single");
    // One buffer that turns over on each frame, so a block lasts only until the next EndFrame.
    single.InitSingle(base, kMb / 4, 1);
    void* a = single.Alloc(64, 16);
    single.EndFrame();
    EXPECT_EQ(single.Alloc(64, 16), a);
    single.Reset();
    EXPECT_EQ(single.BytesInUse(), 0u);
}

TEST_F(HeapsTest, GeneralHeapMergesFreedNeighboursAndReusesThem) {
    Backing backing(kMb);
    GeneralHeapA heap("general");
    heap.Init(backing.base, backing.size);
    void* a = heap.Alloc(1000, 16);
    void* b = heap.Alloc(2000, 256);
    void* c = heap.Alloc(3000, 16);
    ASSERT_TRUE(a && b && c);
    heap.Free(b, 2000, 256);
    // This block is never freed, which decides the chunk count at the end.
    EXPECT_EQ(heap.Alloc(1500, 16) != nullptr, true);
    heap.Free(a, 1000, 16);
    heap.Free(c, 3000, 16);
    heap.EndLoading();
    // All three blocks were live together before the first free: 1000 + 2000 + 3000 bytes.
    EXPECT_GE(heap.LoadingPeakBytes(), 6000u);
    EXPECT_TRUE(heap.Check());
    // The one live block can have free space before and after it, so with full merging there are
    // at most two chunks. More would mean freed neighbours stayed apart.
    EXPECT_GE(heap.FreeChunkCount(), 1u);
    EXPECT_LE(heap.FreeChunkCount(), 2u);
}

TEST_F(HeapsTest, GeneralHeapGivesBackEverythingAfterRandomFrees) {
    Backing backing(kMb);
    GeneralHeapB heap("general");
    heap.Init(backing.base, backing.size);
    std::vector<std::pair<void*, size_t>> blocks;
    // Sizes run from 16 up to at most 915 bytes and alignments cycle through 16, 32, 64 and 128.
    // The pattern is fixed, so a failure repeats.
    for (size_t i = 0; i < 200; ++i)
        blocks.push_back({heap.Alloc(16 + (i * 37) % 900, size_t{16} << (i % 4)), i});
    // Every second block goes first, while its neighbours are still live. The next loop then frees
    // blocks with free space on both sides. Size 0 and alignment 16 are passed for all of them, so
    // the heap has to go by its own records.
    for (size_t i = 0; i < blocks.size(); i += 2) heap.Free(blocks[i].first, 0, 16);
    for (size_t i = 1; i < blocks.size(); i += 2) heap.Free(blocks[i].first, 0, 16);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_EQ(heap.FreeChunkCount(), 1u) << "every neighbour merged";
    EXPECT_NE(heap.Alloc(kMb - 64, 16), nullptr) << "the whole range is one block again";
}

TEST_F(HeapsTest, BlockHeapReusesFreedBlocksOfTheirBucketAndCountsUsage) {
    Backing backing(kMb);
    BlockHeap heap("buckets");
    heap.Init(backing.base, backing.size);
    // Blocks of a few lines are carved on to the end of their line: a 32-byte block and one more.
    void* small = heap.Alloc(10, 16);
    void* large = heap.Alloc(1000, 16);  // the class of 1 KB and its header, carved alone
    // Counts all that was carved for the bucket, not just the live block: 10 bytes take a 32-byte
    // block, and its spare twin fills the 64-byte line.
    EXPECT_EQ(heap.BucketUsage(0), 64u);
    EXPECT_EQ(heap.BucketUsage(6), 1040u);
    heap.Free(small, 10, 16);
    // The block just freed and the twin carved with it. The next request must get the one freed
    // last.
    EXPECT_EQ(heap.FreeBlockCount(0), 2u);
    EXPECT_EQ(heap.Alloc(8, 16), small) << "same bucket reuses the freed block";
    heap.Free(large, 1000, 16);
    EXPECT_NE(heap.Alloc(100, 16), large) << "another bucket does not";
    EXPECT_EQ(heap.Capacity(), kMb);
    // Before the 100-byte request the mark stood at 64 + 1040 = 1104. Blocks of 144 bytes then end
    // at 1248, 1392 and 1536, and 1536 = 24 * 64 is the first end that falls on a line.
    EXPECT_EQ(heap.HighWater(), 64u + 1040u + 3 * 144u) << "144-byte blocks on to the end of a line";
    EXPECT_TRUE(heap.Check());

    // A released heap hands out nothing until it is bound again, here over a smaller part of the
    // same memory.
    heap.Release();
    EXPECT_EQ(heap.Alloc(8, 16), nullptr);
    EXPECT_TRUE(heap.InitOverBlock(backing.base, 64 * kKb));
    EXPECT_EQ(heap.Capacity(), 64 * kKb);
}

TEST_F(HeapsTest, BlockHeapExListsLiveBlocksWithTheirCallSites) {
    Backing backing(kMb);
    BlockHeapEx heap("tracked");
    heap.Init(backing.base, backing.size);
    // The first Allocate must stay on the very next line, or the recorded line number no longer
    // matches.
    const uint32_t line = __LINE__ + 1;
    void* kept = heap.Allocate(300, 16);
    void* freed = heap.Allocate(40, 16);
    heap.Free(freed, 40, 16);
    std::vector<BlockHeapEx::LiveBlock> live = heap.LiveBlocks();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].line, line);
    EXPECT_EQ(live[0].size, 300u);
    EXPECT_NE(std::string(live[0].file).find("heaps_test"), std::string::npos);
    heap.Free(kept, 300, 16);
    EXPECT_TRUE(heap.LiveBlocks().empty());
}

// Alloc and Free take the kind's own inline paths: the records follow the blocks all the same.
TEST_F(HeapsTest, BlockHeapExKeepsTheRecordsOfBlocksTakenAndGivenThroughAlloc) {
    Backing backing(kMb);
    BlockHeapEx heap("tracked");
    heap.Init(backing.base, backing.size);
    const size_t sizes[] = {1, 40, 300, 3000};
    std::vector<void*> kept;
    for (size_t size : sizes) {
        kept.push_back(heap.Alloc(size, 16));
        // Takes and frees a second block of each size, so that a record left behind by a freed
        // block would show up in the list.
        heap.Free(heap.Alloc(size, 16), size, 16);
    }
    std::multiset<size_t> listed;
    for (const BlockHeapEx::LiveBlock& block : heap.LiveBlocks()) {
        listed.insert(block.size);
        EXPECT_NE(std::string(block.file).find("heap.cpp"), std::string::npos) << "Alloc names no site";
    }
    EXPECT_EQ(listed, (std::multiset<size_t>{1, 40, 300, 3000}));
    const size_t use = heap.BytesInUse();
    heap.Free(kept[1], 40, 16);
    // A 40-byte request alone would fit the 80-byte block, 64 bytes and a 16-byte header. The
    // record pushes it into the next class, 128 + 16 = 144.
    EXPECT_EQ(heap.BytesInUse(), use - 144) << "40 bytes and the record take a 144-byte block";
    EXPECT_THROW(heap.Free(kept[1], 40, 16), AssertionFailure) << "double free";
    // The refused second free must not drop another block's record: three of the four are left.
    EXPECT_EQ(heap.LiveBlocks().size(), 3u);
    for (size_t i : {size_t{0}, size_t{2}, size_t{3}}) heap.Free(kept[i], sizes[i], 16);
    EXPECT_TRUE(heap.LiveBlocks().empty());
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// A thread's cached blocks of a heap go with the heap's range: neither the heap bound again
// nor a new heap at the same place hands one of them out.
TEST_F(HeapsTest, CachedBlocksGoWithTheRangeTheyCameFrom) {
    Backing first(kMb);
    Backing second(kMb);
    auto inside = [](const void* block, const Backing& backing) {
        const auto* at = static_cast<const char*>(block);
        return at >= static_cast<const char*>(backing.base) &&
               at < static_cast<const char*>(backing.base) + backing.size;
    };
    // Leaves eight free 64-byte blocks behind on this thread, which a later request of that size
    // would be quick to reuse.
    auto fillCache = [](BlockHeap& heap) {
        void* blocks[8];
        for (void*& block : blocks) block = heap.Alloc(64, 16);
        for (void* block : blocks) heap.Free(block, 64, 16);
        EXPECT_GT(heap.FreeBlockCount(2), 0u);
    };
    {
        BlockHeap heap("bound again");
        heap.Init(first.base, first.size);
        fillCache(heap);
        heap.Init(second.base, second.size);
        void* block = heap.Alloc(64, 16);
        EXPECT_TRUE(inside(block, second));
        // 64 bytes and a header take 80, and four such blocks end at 320 = 5 * 64, the first end
        // on a line. One is in use and three are free. Blocks left from the old range would raise
        // the count.
        EXPECT_EQ(heap.FreeBlockCount(2), 3u) << "only the run carved with it, to the end of its line";
        heap.Free(block, 64, 16);
        EXPECT_EQ(heap.BytesInUse(), 0u);
    }
    auto gone = std::make_unique<BlockHeap>("gone");
    gone->Init(first.base, first.size);
    fillCache(*gone);
    gone.reset();
    BlockHeap heap("new");  // takes the place the gone heap let go
    heap.Init(second.base, second.size);
    void* block = heap.Alloc(64, 16);
    EXPECT_TRUE(inside(block, second));
    heap.Free(block, 64, 16);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

TEST_F(HeapsTest, PagedHeapGivesEmptyPagesBackKeepsSparesAndResets) {
    PageManager pages("test pages", 4 * kMb);
    PageSource* source = CreatePageSource(9, 1, 0);
    PagedHeap heap("paged");
    // A unit is 64 KB, so pages of two units are 128 KB. One empty page is kept as a spare.
    heap.Init(&pages, nullptr, 0, source, "paged", 2, 1, 9);
    EXPECT_EQ(heap.PageBytes(), 128 * kKb);

    void* a = heap.Alloc(100 * kKb, 16);
    void* b = heap.Alloc(100 * kKb, 16);  // does not fit beside a: a second page
    EXPECT_EQ(heap.PageCount(), 2u);
    void* big = heap.Alloc(300 * kKb, 16);  // a run of its own
    EXPECT_EQ(heap.PageCount(), 3u);
    // Two pages of 2 units each, and 300 KB rounded up to 5 units.
    EXPECT_EQ(pages.UnitsInUse(), 2u + 2u + 5u);
    heap.Free(big, 0, 16);
    EXPECT_EQ(pages.UnitsInUse(), 4u) << "the big run goes straight back";
    heap.Free(a, 0, 16);
    EXPECT_EQ(heap.SparePageCount(), 1u) << "one spare page is kept";
    EXPECT_EQ(pages.UnitsInUse(), 4u);
    // Counts every page or run ever taken, the large one included, and does not go down when they
    // are given back.
    EXPECT_EQ(source->pagesTaken, 3u);

    heap.Free(b, 0, 16);  // the page being filled stays
    heap.Alloc(10, 16);
    heap.Reset();
    EXPECT_EQ(heap.PageCount(), 0u);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    // Reset drops even the 10-byte block that is still live, but holds on to one page for later
    // use. Destroy gives that one back too.
    EXPECT_EQ(pages.UnitsInUse(), 2u) << "only the kept spare remains taken";
    heap.Destroy();
    EXPECT_EQ(pages.UnitsInUse(), 0u);
}

TEST_F(HeapsTest, PagedHeapFallsBackToTheSecondManager) {
    PageManager main("main", 128 * kKb);
    // Two units in each manager. Two 60 KB blocks do not fit one 64 KB page, so each allocation
    // below takes a page of its own: two from the first manager, two from the second, and the
    // fifth finds none.
    PageManager second("second", 128 * kKb);
    PagedHeap heap("paged");
    heap.Init(&main, &second, 0, nullptr, nullptr, 1, 0, 1);
    EXPECT_NE(heap.Alloc(60 * kKb, 16), nullptr);
    EXPECT_NE(heap.Alloc(60 * kKb, 16), nullptr);
    EXPECT_NE(heap.Alloc(60 * kKb, 16), nullptr);
    EXPECT_EQ(second.UnitsInUse(), 1u);
    EXPECT_NE(heap.Alloc(60 * kKb, 16), nullptr);
    EXPECT_EQ(heap.Alloc(60 * kKb, 16), nullptr);
}

TEST_F(HeapsTest, LinearArenaKeepsBlocksInsideChunksAndResets) {
    Backing backing(kMb);
    LinearArena arena("arena");
    arena.Init(backing.base, backing.size, 64 * kKb, 1, true);
    char* base = static_cast<char*>(backing.base);
    void* first = arena.Alloc(60 * kKb, 16);
    // Only 4 KB are left in the first 64 KB chunk, so these 8 KB start the second one.
    void* second = arena.Alloc(8 * kKb, 16);
    EXPECT_EQ(first, base);
    EXPECT_EQ(second, base + 64 * kKb) << "moved to the next chunk instead of straddling";
    // Dirties the start of the second chunk, so that the zero check below has something to detect.
    std::memset(second, 0x5a, 8 * kKb);
    arena.Reset();
    EXPECT_EQ(arena.BytesInUse(), 0u);
    EXPECT_EQ(arena.Alloc(16, 16), base);
    // The 16 bytes just taken leave too little room in chunk 0 for a full 64 KB, so this block
    // lands on the dirtied bytes.
    void* again = arena.Alloc(64 * kKb, 16);
    EXPECT_EQ(static_cast<char*>(again)[0], 0) << "flag bit 0 zero-fills fresh blocks";
}

TEST_F(HeapsTest, FlagBZeroFillsAndConfigureCapsTheBudget) {
    Backing backing(kMb);
    BlockHeap heap("heap");
    heap.Init(backing.base, backing.size);
    auto* block = static_cast<unsigned char*>(heap.Alloc(64, 16));
    std::memset(block, 0xee, 64);
    heap.Free(block, 64, 16);
    heap.SetFlagB(true);
    auto* reused = static_cast<unsigned char*>(heap.Alloc(64, 16));
    // Getting the same address back matters: only there would the old 0xee bytes still be seen
    // without the zero fill.
    ASSERT_EQ(reused, block);
    EXPECT_EQ(reused[0], 0);
    EXPECT_EQ(reused[63], 0);

    // Sets 64 as the least alignment and 1024 bytes as the budget. A later call with -1 lifts the
    // budget again.
    heap.Configure(true, 64, 1024);
    EXPECT_TRUE(heap.ConfiguredFixedStep());
    EXPECT_TRUE(Aligned(heap.Alloc(1, 1), 64));
    EXPECT_EQ(heap.Alloc(2000, 16), nullptr) << "over the budget";
    heap.Configure(false, 0, -1);
    EXPECT_NE(heap.Alloc(2000, 16), nullptr);
}

TEST_F(HeapsTest, QueryAnswersForOwnAddressesOnly) {
    Backing backing(kMb);
    LinearHeap heap("heap");
    heap.Init(backing.base, kMb / 2);
    auto inside = reinterpret_cast<uintptr_t>(backing.base) + 100;
    // The first address past the heap's half: the end of the range does not belong to it.
    auto outside = reinterpret_cast<uintptr_t>(backing.base) + kMb / 2;
    EXPECT_EQ(heap.Query(inside), &heap);
    EXPECT_EQ(heap.Query(outside), nullptr);
    EXPECT_NE(heap.GetMarkFlag(), nullptr);
}

TEST_F(HeapsTest, GeneralHeapCUsesTheFreeStoreAndSurvivesDestroy) {
    GeneralHeapC heap("free store");
    void* block = heap.Alloc(100, 512);
    EXPECT_TRUE(Aligned(block, 512));
    int local = 0;
    // An address the heap never handed out has to be refused, although this heap has no range of
    // its own to test it against.
    EXPECT_THROW(heap.Free(&local, 4, 16), AssertionFailure);
    heap.Destroy();  // frees what is live (ASan would see a leak otherwise)
    EXPECT_EQ(heap.BytesInUse(), 0u);
    void* again = heap.Alloc(100, 16);
    EXPECT_NE(again, nullptr);
    heap.Free(again, 100, 16);
}

TEST_F(HeapsTest, EngineMemoryBlockTakesAlignedUnitsAndGivesThemBack) {
    PageManager pages("test pages", 8 * kMb);
    EngineMemoryBlock block;
    // One byte over 3 MB is rounded up to the next whole step of 1 MB, giving 4 MB, or 64 units of
    // 64 KB.
    ASSERT_TRUE(block.Create(&pages, 1, 3 * kMb + 1, kMb, kMb, 0x481de1ff7477f38full));
    EXPECT_EQ(block.Size(), 4 * kMb);
    EXPECT_TRUE(Aligned(block.Base(), kMb));
    EXPECT_TRUE(block.Commit());
    EXPECT_EQ(pages.UnitsInUse(), 64u);
    BlockHeap loading("loading");
    loading.Init(block.Base(), block.Size());
    EXPECT_NE(loading.Alloc(kMb, 16), nullptr);
    block.Release();
    EXPECT_EQ(pages.UnitsInUse(), 0u);
    EXPECT_FALSE(block.Create(&pages, 1, 9 * kMb, kMb, kMb, 1)) << "more than the manager holds";
}

TEST_F(HeapsTest, PageManagerRefusesPagesGivenBackTwice) {
    PageManager pages("test pages", kMb);
    void* run = pages.TakeUnits(2);
    pages.GiveUnits(run, 2);
    EXPECT_THROW(pages.GiveUnits(run, 2), AssertionFailure);
    // An address outside the manager's memory is refused just like pages that are already free.
    int local = 0;
    EXPECT_THROW(pages.GiveUnits(&local, 1), AssertionFailure);
}

TEST_F(HeapsTest, FixedRangesReserveLazilyAndKeepTheirSize) {
    FixedRange* range = GetFixedRange(kRangeHeap13);
    // The range is shared beyond this test, so it is first made unreserved and its size kept aside
    // to be restored at the end.
    range->Release();
    const uint32_t saved = range->SizeMb();
    range->SetSizeMb(3);
    char* base = static_cast<char*>(range->Base());
    ASSERT_NE(base, nullptr);
    base[3 * kMb - 1] = 1;  // the last byte is ours
    EXPECT_EQ(range->Base(), base);
    // Once Base has reserved the memory the size is fixed. For the same reason Release comes
    // before the saved size is put back.
    EXPECT_THROW(range->SetSizeMb(4), AssertionFailure);
    range->Release();
    range->SetSizeMb(saved);
}

TEST_F(HeapsTest, RegionFactsAndBlocksAreKeptPerRegion) {
    SetMemoryRegionKind(250, 11);
    SetMemoryRegionInfo(250, 0x1234);
    uint32_t kind = 0;
    uint64_t info = 0;
    EXPECT_EQ(*GetMemoryRegionKind(&kind, 250), 11u);
    EXPECT_EQ(*GetMemoryRegionInfo(&info, 250), 0x1234u);
    EXPECT_NE(AllocateRegionBlock(kMb, 250), nullptr);
    // Holds only if no block of this region is left from before, which TearDown sees to by
    // releasing region blocks after each test.
    EXPECT_EQ(GetRegionBlockBytes(250), kMb);
    EXPECT_EQ(AllocateRegionBlock(0, 250), nullptr);
    // Region numbers end one below the count, so the count itself is the first one refused.
    EXPECT_THROW(AllocateRegionBlock(16, kMemoryRegionCount), AssertionFailure);
    SetMemoryRegionKind(250, 0);
    SetMemoryRegionInfo(250, 0);
}

}  // namespace
