/*
 * Runs engine heaps from several threads at once and checks that no live block is handed out
 * twice, that contents survive until the free, and that reported use is exact. Workers allocate,
 * fill blocks with a stamp and trade some of them, so many frees happen on a different thread from
 * the allocation. Barriers split the work into phases: while the workers stand between two
 * arrivals, the main thread can read a heap's counters with nothing in flight. Workers mostly
 * record trouble in an atomic counter that the main thread checks after joining them.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/block_heap_ex.h"
#include "engine/memory/general_heap.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/page_manager.h"
#include "engine/memory/paged_heap.h"
#include "engine/memory/tests/half_mail.h"

namespace {

constexpr size_t kMb = size_t{1} << 20;
constexpr int kThreads = 6;
constexpr int kBlocksPerThread = 300;
constexpr int kRounds = 3;
constexpr size_t kSizes[] = {16, 64, 256, 24, 100, 1000};

// Shifts the size cycle by one per thread: for thread 1, block 0, 7 % 6 = 1 gives 64 bytes, where
// thread 0 starts with 16. As 300 is a multiple of 6, each thread's 300 blocks hold every size 50
// times, 73000 bytes in all.
size_t SizeOf(int thread, int i) {
    return kSizes[static_cast<size_t>(thread * 7 + i) % std::size(kSizes)];
}

// What a thread needs to give back a block it may not have taken: the address, the size asked for,
// which Free is also passed, and the byte the block was filled with.
struct Block {
    unsigned char* at;
    size_t size;
    unsigned char stamp;
};

// Fills a block with its stamp; a block handed out twice is overwritten by its second user.
void StampBlock(const Block& block) {
    std::memset(block.at, block.stamp, block.size);
}

// Stamps are t * 31 + i cut to a byte, so they repeat: thread 0's block 31 and thread 1's block 0
// both carry 31. A block shared by those two would pass here, which is why the tests also keep a
// set of live addresses.
bool StampIntact(const Block& block) {
    for (size_t i = 0; i < block.size; ++i) {
        if (block.at[i] != block.stamp) return false;
    }
    return true;
}

// One heap under test. When countsRequestedBytes is false the heap counts whole block classes, so
// its expected use has to be measured instead of summed.
struct ThreadedKind {
    const char* name;
    std::function<Allocator*(PageManager&)> make;  // the heap stays alive until the test's end
    bool countsRequestedBytes;                     // use is the sum of the sizes asked for
};

// Holds the heaps and the page manager for tests that run over several kinds. TearDown gives back
// the region blocks the heaps were set up on.
class HeapThreadsTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseRegionBlocks(); }

    // Moves ownership of the heap into heaps_ and returns a plain pointer, which stays valid when
    // heaps_ grows because the vector moves only the unique_ptrs, not the heaps.
    template <typename H, typename... Args>
    H* Keep(Args&&... args) {
        auto heap = std::make_unique<H>(std::forward<Args>(args)...);
        H* raw = heap.get();
        heaps_.push_back(std::move(heap));
        return raw;
    }

    // The makers capture this fixture, so they must not be called after it is gone. Each call of a
    // maker builds a further heap, except "default", which returns the one shared allocator.
    std::vector<ThreadedKind> Kinds() {
        return {
            {"block",
             [this](PageManager&) {
                 auto* heap = Keep<BlockHeap>("block");
                 heap->Init(AllocateRegionBlock(64 * kMb, 203), 64 * kMb);
                 return heap;
             },
             false},
            {"block-ex",
             [this](PageManager&) {
                 auto* heap = Keep<BlockHeapEx>("block-ex");
                 heap->Init(AllocateRegionBlock(64 * kMb, 203), 64 * kMb);
                 return heap;
             },
             false},
            {"general",
             [this](PageManager&) {
                 auto* heap = Keep<GeneralHeapB>("general");
                 heap->Init(AllocateRegionBlock(64 * kMb, 203), 64 * kMb);
                 return heap;
             },
             false},
            {"paged",
             [this](PageManager& pages) {
                 auto* heap = Keep<PagedHeap>("paged");
                 heap->Init(&pages, nullptr, 0, nullptr, "paged", 1, 2, 1);
                 return heap;
             },
             true},
            {"free store", [this](PageManager&) { return Keep<GeneralHeapC>("free store"); }, true},
            // Its small blocks count by their block class, as a block heap's do.
            {"default", [](PageManager&) { return GetDefaultAllocator(); }, false},
        };
    }

    ScopedAssertThrow throwOnFailedCheck;
    PageManager pages_{"test pages", 256 * kMb};  // outlives the heaps on it
    std::vector<std::unique_ptr<Heap>> heaps_;
};

// The use a heap of this kind reports for every thread's blocks, taken on one thread.
size_t UseOfTheSameBlocksOnOneThread(const ThreadedKind& kind, PageManager& pages) {
    // For the default kind this is the very heap the threads use later, possibly with blocks
    // already live, so the result is a difference and every block is freed before returning.
    Allocator* heap = kind.make(pages);
    const size_t before = heap->BytesInUse();
    std::vector<std::pair<void*, size_t>> blocks;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kBlocksPerThread; ++i)
            blocks.push_back({heap->Alloc(SizeOf(t, i), 16), SizeOf(t, i)});
    }
    const size_t use = heap->BytesInUse() - before;
    for (auto [block, size] : blocks) heap->Free(block, size, 16);
    return use;
}

TEST_F(HeapThreadsTest, ThreadsFreeingEachOthersBlocksGetNoBlockTwiceAndCountUseExactly) {
    for (const ThreadedKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        PageManager& pages = pages_;
        size_t expectedUse = 0;
        for (int t = 0; t < kThreads; ++t) {
            for (int i = 0; i < kBlocksPerThread; ++i) expectedUse += SizeOf(t, i);
        }
        // Must run before the baseline below is read: for the default kind both work on the same
        // heap, and the measuring blocks have to be gone by then.
        if (!kind.countsRequestedBytes) expectedUse = UseOfTheSameBlocksOnOneThread(kind, pages);
        Allocator* heap = kind.make(pages);
        const size_t baseline = heap->BytesInUse();

        std::mutex liveMutex;
        // Addresses handed out and not yet given back, shared by all workers under liveMutex.
        std::unordered_set<void*> live;
        HalfMail<Block> mail(kThreads);
        // The extra party is the main thread. Each round takes five arrivals on either side: a
        // worker makes two, one inside Exchange and two more, while the main thread makes all five
        // in its loop. Changing the count on one side only leaves the other waiting forever.
        std::barrier sync(kThreads + 1);
        std::atomic<int> failures{0};

        auto work = [&](int t) {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<Block> mine;
                for (int i = 0; i < kBlocksPerThread; ++i) {
                    const size_t size = SizeOf(t, i);
                    Block block{static_cast<unsigned char*>(heap->Alloc(size, 16)), size,
                                static_cast<unsigned char>(t * 31 + i)};
                    // Goes on with the next block rather than leaving the function, because a
                    // worker that returned early would never reach the barrier and the rest would
                    // hang.
                    if (!block.at) {
                        ++failures;
                        continue;
                    }
                    {
                        std::lock_guard<std::mutex> hold(liveMutex);
                        if (!live.insert(block.at).second) ++failures;  // handed out while live
                    }
                    StampBlock(block);
                    mine.push_back(block);
                }
                sync.arrive_and_wait();  // the main thread reads the use of every live block
                sync.arrive_and_wait();
                auto release = [&](const Block& block) {
                    if (!StampIntact(block)) ++failures;
                    {
                        // The address leaves the set before the heap gets the block back. The
                        // other way round, another thread could be given the block and insert its
                        // address while it was still listed, which would count as a false failure.
                        std::lock_guard<std::mutex> hold(liveMutex);
                        live.erase(block.at);
                    }
                    heap->Free(block.at, block.size, 16);
                };
                // Release has to run exactly once for each block, on whichever thread ends up with
                // it, or the use would not return to the baseline.
                mail.Exchange(t, mine, sync, release);
                sync.arrive_and_wait();  // the main thread reads the use once all is free
                sync.arrive_and_wait();
            }
        };

        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
        for (int round = 0; round < kRounds; ++round) {
            // The first arrival means every block is live and the second lets the workers go on.
            // The third is the one inside Exchange, and the last two frame the reading after all
            // frees.
            sync.arrive_and_wait();
            EXPECT_EQ(heap->BytesInUse() - baseline, expectedUse) << "round " << round;
            EXPECT_GE(heap->PeakBytesInUse() - baseline, expectedUse);
            sync.arrive_and_wait();
            sync.arrive_and_wait();
            sync.arrive_and_wait();
            EXPECT_EQ(heap->BytesInUse(), baseline) << "round " << round;
            sync.arrive_and_wait();
        }
        for (std::thread& thread : threads) thread.join();

        EXPECT_EQ(failures.load(), 0);
        EXPECT_EQ(heap->BytesInUse(), baseline) << "after the threads ended";
        EXPECT_TRUE(heap->Check());
    }
}

TEST_F(HeapThreadsTest, CachedBlocksOfEndedThreadsAreReusedAndCounted) {
    BlockHeap heap("block");
    heap.Init(AllocateRegionBlock(kMb, 203), kMb);
    std::vector<void*> kept;
    std::thread([&] {
        std::vector<void*> freed;
        // 48 blocks of 32 bytes fill 24 whole 64-byte lines, so carving leaves no spare behind and
        // the free count below is exactly the 40 given back. An odd number would add one.
        for (int i = 0; i < 40; ++i) freed.push_back(heap.Alloc(16, 16));
        for (int i = 0; i < 8; ++i) kept.push_back(heap.Alloc(16, 16));
        for (void* block : freed) heap.Free(block, 16, 16);
    }).join();
    EXPECT_EQ(heap.FreeBlockCount(0), 40u) << "the ended thread's cache went back to the heap";
    EXPECT_EQ(heap.BytesInUse(), 8u * 32u) << "its live blocks still count";
    const uint64_t highWater = heap.HighWater();
    // Taken on the main thread, which had no part in the frees, so the blocks can only come from
    // what the ended thread returned.
    std::vector<void*> again;
    for (int i = 0; i < 40; ++i) again.push_back(heap.Alloc(16, 16));
    EXPECT_EQ(heap.HighWater(), highWater) << "the freed blocks were taken again, none carved";
    for (void* block : again) heap.Free(block, 16, 16);
    for (void* block : kept) heap.Free(block, 16, 16);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// Blocks taken on threads that have ended still count: a small block by its block class, as a
// block heap's, one of the free store by the bytes asked for.
TEST_F(HeapThreadsTest, DefaultHeapCountsBlocksOfThreadsThatEnded) {
    Allocator* heap = GetDefaultAllocator();
    // One size on each side of the small-block limit, so both ways of counting are covered.
    for (const size_t size : {size_t{1000}, size_t{40000}}) {
        SCOPED_TRACE(size);
        const size_t before = heap->BytesInUse();
        // Measures what one block of this size adds to the use, header and rounding included, and
        // gives it back so that the threads start from the same figure.
        void* probe = heap->Alloc(size, 16);
        const size_t one = heap->BytesInUse() - before;
        heap->Free(probe, size, 16);
        EXPECT_GE(one, size);
        if (size > block_cache::kLargestCachedSize) {
            EXPECT_EQ(one, size);
        }
        std::vector<void*> blocks(kThreads);
        std::vector<std::thread> threads;
        // The vector has its full length already and each thread writes only its own element, so
        // no lock is needed. t is captured by value because the loop goes on changing it.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] { blocks[t] = heap->Alloc(size, 16); });
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(heap->BytesInUse() - before, kThreads * one);
        EXPECT_GE(heap->PeakBytesInUse(), before + kThreads * one);
        for (void* block : blocks) heap->Free(block, size, 16);
        EXPECT_EQ(heap->BytesInUse(), before);
    }
}

}  // namespace

// The call-site records of a block heap that keeps them follow blocks taken on one thread and
// given back on another: the list holds exactly the blocks still live, with their sizes.
TEST_F(HeapThreadsTest, BlockHeapExListsExactlyTheLiveBlocksOfThreadsFreeingEachOthers) {
    BlockHeapEx heap("block-ex");
    heap.Init(AllocateRegionBlock(64 * kMb, 203), 64 * kMb);
    std::vector<Block> blocks[kThreads];
    std::barrier sync(kThreads);
    auto work = [&](int t) {
        for (int i = 0; i < kBlocksPerThread; ++i) {
            const size_t size = SizeOf(t, i);
            // Calls Allocate and not Alloc, because the recorded site is then in this file, as
            // checked below. The stamp is 0 since no contents are compared here.
            blocks[t].push_back({static_cast<unsigned char*>(heap.Allocate(size, 16)), size, 0});
        }
        // Until every thread is done filling its own vector, a neighbour must not read it:
        // push_back may still move the elements.
        sync.arrive_and_wait();
        // Every other block of the next thread's goes back here; the rest stay live.
        const std::vector<Block>& theirs = blocks[(t + 1) % kThreads];
        for (size_t i = 0; i < theirs.size(); i += 2) heap.Free(theirs[i].at, theirs[i].size, 16);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (std::thread& thread : threads) thread.join();

    std::multiset<size_t> expected;
    for (const std::vector<Block>& mine : blocks) {
        // Odd positions were left alone by the neighbour, 150 per thread and 900 in all. Sizes
        // repeat among them, so a multiset is needed to compare counts as well.
        for (size_t i = 1; i < mine.size(); i += 2) expected.insert(mine[i].size);
    }
    std::multiset<size_t> listed;
    for (const BlockHeapEx::LiveBlock& block : heap.LiveBlocks()) {
        listed.insert(block.size);
        EXPECT_NE(std::string(block.file).find("heap_threads_test"), std::string::npos);
    }
    EXPECT_EQ(listed, expected);
    for (const std::vector<Block>& mine : blocks) {
        for (size_t i = 1; i < mine.size(); i += 2) heap.Free(mine[i].at, mine[i].size, 16);
    }
    EXPECT_TRUE(heap.LiveBlocks().empty());
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// Eight threads, each with one of two block heaps current, take blocks through MemAlloc and
// give half of them back on a thread where the other heap is current: every free reaches the
// heap that owns the block, no block is handed out twice, and each heap's use is exact.
TEST_F(HeapThreadsTest, FreesThroughTheOtherHeapsScopeReachTheOwnerAcrossThreads) {
    constexpr int kScopedThreads = 8;
    // Registration is by the address of an id, so the same array elements serve for Register and
    // Push.
    constexpr int32_t kIds[2] = {40, 41};
    BlockHeap heaps[2] = {BlockHeap("scoped A"), BlockHeap("scoped B")};
    for (int h = 0; h < 2; ++h) {
        heaps[h].Init(AllocateRegionBlock(64 * kMb, 203), 64 * kMb);
        HeapRegistry::Register(&kIds[h], &heaps[h]);
    }
    // The use of each heap's share of the blocks, taken on this thread from a fresh heap.
    size_t expectedUse[2] = {};
    for (int h = 0; h < 2; ++h) {
        BlockHeap alone("alone");
        alone.Init(AllocateRegionBlock(64 * kMb, 203), 64 * kMb);
        std::vector<std::pair<void*, size_t>> blocks;
        // Threads h, h + 2 and so on use heap h, so this takes just their blocks.
        for (int t = h; t < kScopedThreads; t += 2) {
            for (int i = 0; i < kBlocksPerThread; ++i)
                blocks.push_back({alone.Alloc(SizeOf(t, i), 16), SizeOf(t, i)});
        }
        expectedUse[h] = alone.BytesInUse();
        for (auto [block, size] : blocks) alone.Free(block, size, 16);
    }

    std::mutex liveMutex;
    std::unordered_set<void*> live;
    std::vector<Block> posted[kScopedThreads];
    std::barrier sync(kScopedThreads + 1);
    std::atomic<int> failures{0};
    auto release = [&](const Block& block) {
        if (!StampIntact(block)) ++failures;
        {
            std::lock_guard<std::mutex> hold(liveMutex);
            live.erase(block.at);
        }
        // MemFree is given no heap. For a posted block the current heap of this thread is the
        // wrong one, and the block must still reach its owner.
        MemFree(block.at, block.size);
    };
    auto work = [&](int t) {
        HeapScope::Push(&kIds[t % 2]);
        std::vector<Block> mine;
        for (int i = 0; i < kBlocksPerThread; ++i) {
            const size_t size = SizeOf(t, i);
            Block block{static_cast<unsigned char*>(MemAlloc(size)), size,
                        static_cast<unsigned char>(t * 31 + i)};
            if (!block.at || !heaps[t % 2].Owns(block.at)) {
                ++failures;
                continue;
            }
            {
                std::lock_guard<std::mutex> hold(liveMutex);
                if (!live.insert(block.at).second) ++failures;
            }
            StampBlock(block);
            mine.push_back(block);
        }
        sync.arrive_and_wait();  // the main thread reads the use of every live block
        sync.arrive_and_wait();
        // Going from t to t + 1 flips odd and even, also from 7 round to 0, so the receiver has
        // the other heap current. This holds only for an even number of threads. Each list has a
        // single writer, so it needs no lock.
        for (size_t i = 0; i < mine.size(); i += 2) posted[(t + 1) % kScopedThreads].push_back(mine[i]);
        sync.arrive_and_wait();  // every thread has posted its half to a thread of the other heap
        for (size_t i = 1; i < mine.size(); i += 2) release(mine[i]);
        for (const Block& block : posted[t]) release(block);
        HeapScope::Pop();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kScopedThreads; ++t) threads.emplace_back(work, t);
    sync.arrive_and_wait();
    for (int h = 0; h < 2; ++h) EXPECT_EQ(heaps[h].BytesInUse(), expectedUse[h]) << h;
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(failures.load(), 0);
    for (int h = 0; h < 2; ++h) {
        EXPECT_EQ(heaps[h].BytesInUse(), 0u) << h;
        EXPECT_TRUE(heaps[h].Check()) << h;
        // Clears the entry before the local heap is destroyed, so the registry keeps no pointer to
        // it.
        HeapRegistry::Register(&kIds[h], nullptr);
    }
}
