#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/assert.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/block_alloc_scope.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/block_heap_ex.h"
#include "engine/memory/general_heap.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/owned_ranges.h"

namespace {

constexpr size_t kMb = size_t{1} << 20;
constexpr int32_t kFirstId = 50;
constexpr int32_t kSecondId = 51;
constexpr int32_t kSwitchedId = 52;  // moved between two heaps while the threads allocate

class HeapScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (BlockHeap* heap : {&first_, &second_, static_cast<BlockHeap*>(&sites_)})
            heap->Init(AllocateRegionBlock(16 * kMb, 203), 16 * kMb);
        general_.Init(AllocateRegionBlock(16 * kMb, 203), 16 * kMb);
        HeapRegistry::Register(&kFirstId, &first_);
        HeapRegistry::Register(&kSecondId, &second_);
        HeapRegistry::Register(&kSwitchedId, &first_);
    }
    void TearDown() override {
        for (const int32_t* id : {&kFirstId, &kSecondId, &kSwitchedId}) HeapRegistry::Register(id, nullptr);
        ReleaseRegionBlocks();
    }

    ScopedAssertThrow throwOnFailedCheck;
    BlockHeap first_{"scope first"};
    BlockHeap second_{"scope second"};
    BlockHeapEx sites_{"scope sites"};
    // A heap of either block heap kind, as the inline paths tell them apart.
    BlockHeap* const blockKinds_[2] = {&first_, &sites_};
    GeneralHeapB general_{"scope general"};

    // Takes `count` blocks of `size` through MemAlloc with `heap` current.
    static std::vector<void*> TakeBatchUnder(BlockHeap* heap, size_t size, int32_t count) {
        std::vector<void*> blocks;
        HeapScope::Push(heap);
        for (int32_t i = 0; i < count; ++i) blocks.push_back(MemAlloc(size));
        HeapScope::Pop();
        return blocks;
    }

    // Frees the blocks through MemFree on a thread of its own with the second heap current: each
    // must still reach the heap that owns it.
    template <typename Blocks>
    void FreeUnderSecondHeapOnAnotherThread(const Blocks& blocks, size_t size) {
        std::thread([&] {
            HeapScope::Push(&second_);
            for (void* block : blocks) MemFree(block, size);
            HeapScope::Pop();
        }).join();
    }
};

// Several threads push and pop scopes around every allocation, by id and by heap object, while
// another thread moves one id between a block heap and a general heap: each block comes from the
// heap its scope names at that moment (either heap for the moved id), every free reaches the
// block's owner whatever scope is current, and no heap is left holding a byte.
TEST_F(HeapScopeTest, ScopesPushedAndPoppedAroundEachAllocationOnSeveralThreadsNameTheHeap) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    std::atomic<bool> allocating{true};
    std::atomic<int> wrongHeap{0};
    std::thread switcher([&] {
        for (bool toGeneral = true; allocating.load(); toGeneral = !toGeneral) {
            HeapRegistry::Register(&kSwitchedId, toGeneral ? static_cast<Allocator*>(&general_) : &first_);
            std::this_thread::yield();
        }
    });
    auto work = [&](int t) {
        BlockHeap& mine = t % 2 ? second_ : first_;
        BlockHeap& other = t % 2 ? first_ : second_;
        const int32_t& mineId = t % 2 ? kSecondId : kFirstId;
        for (int round = 0; round < kRounds; ++round) {
            const size_t size = 16 + static_cast<size_t>((t * 7 + round) % 5) * 48;
            HeapScope::Push(&mineId);
            void* fromMine = MemAlloc(size);
            HeapScope::Push(&other);
            void* fromOther = MemAlloc(size);
            HeapScope::Pop();
            void* fromMineAgain = MemAlloc(size);
            HeapScope::Push(&kSwitchedId);
            void* fromSwitched = MemAlloc(size);
            if (!mine.Owns(fromMine) || !other.Owns(fromOther) || !mine.Owns(fromMineAgain) ||
                !(first_.Owns(fromSwitched) || general_.Owns(fromSwitched))) {
                ++wrongHeap;
            }
            MemFree(fromOther, size);  // the moved id's heap is current, not the owner
            HeapScope::Pop();
            MemFree(fromSwitched, size);
            HeapScope::Pop();
            void* fromDefault = MemAlloc(size);
            if (first_.Owns(fromDefault) || second_.Owns(fromDefault) || general_.Owns(fromDefault))
                ++wrongHeap;
            MemFree(fromDefault, size);
            MemFree(fromMine, size);
            MemFree(fromMineAgain, size);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (std::thread& thread : threads) thread.join();
    allocating = false;
    switcher.join();

    EXPECT_EQ(wrongHeap.load(), 0);
    EXPECT_EQ(HeapScope::CurrentId(), -1);
    EXPECT_EQ(first_.BytesInUse(), 0u);
    EXPECT_EQ(second_.BytesInUse(), 0u);
    EXPECT_EQ(general_.BytesInUse(), 0u);
}

struct GuestJobSeen {
    Heap* jobHeap = nullptr;
    int32_t idAtStart = 0;
    bool startedOnTheDefaultHeap = false;
    bool tookFromItsOwnScope = false;
};

void GuestJob(uint64_t argument) {
    auto& seen = *reinterpret_cast<GuestJobSeen*>(argument);
    seen.idAtStart = HeapScope::CurrentId();
    void* block = MemAlloc(64);
    seen.startedOnTheDefaultHeap = GetDefaultAllocator()->Claims(block) == BlockOwnership::kMine;
    MemFree(block, 64);
    HeapScope::Push(seen.jobHeap);
    block = MemAlloc(64);
    seen.tookFromItsOwnScope = seen.jobHeap->Owns(block);
    MemFree(block, 64);
    HeapScope::Pop();
}

// A thread outside the pool runs the job it waits for on itself; the job's scopes are its own,
// and the thread's are as it left them when the job ends.
TEST_F(HeapScopeTest, AJobRunOnAThreadOutsideThePoolKeepsItsScopesApartFromTheThreads) {
    HeapScope::Push(&kFirstId);
    GuestJobSeen seen;
    seen.jobHeap = &second_;
    RunJobAndWait(&GuestJob, reinterpret_cast<uint64_t>(&seen), 0);

    EXPECT_EQ(seen.idAtStart, -1);
    EXPECT_TRUE(seen.startedOnTheDefaultHeap);
    EXPECT_TRUE(seen.tookFromItsOwnScope);
    EXPECT_EQ(HeapScope::CurrentId(), kFirstId);
    void* block = MemAlloc(64);
    EXPECT_TRUE(first_.Owns(block));
    MemFree(block, 64);
    HeapScope::Pop();
    EXPECT_EQ(second_.BytesInUse(), 0u);
}

// A batch many times a thread cache's limit, of the 4 KB and 8 KB requests that need the two
// largest cached classes and of small ones, taken through MemAlloc with one block heap current
// and freed through MemFree on another thread with another heap current: every block goes back
// to the heap that owns it, and a second batch finds every one of them again, carving none.
TEST_F(HeapScopeTest, ABatchCrossingTheThreadCacheFreedUnderAnotherHeapGoesBackToItsOwner) {
    constexpr int32_t kBlocks = 600;
    for (BlockHeap* heap : blockKinds_) {
        for (size_t size : {size_t{4096}, size_t{8192}, size_t{64}}) {
            SCOPED_TRACE(testing::Message() << heap->Name() << " " << size);
            const auto takeBatch = [&] {
                const std::vector<void*> blocks = TakeBatchUnder(heap, size, kBlocks);
                return std::set<void*>(blocks.begin(), blocks.end());
            };
            const std::set<void*> first = takeBatch();
            ASSERT_EQ(first.size(), size_t{kBlocks});
            for (void* block : first) ASSERT_TRUE(heap->Owns(block));
            const uint64_t highWater = heap->HighWater();
            FreeUnderSecondHeapOnAnotherThread(first, size);
            EXPECT_EQ(heap->BytesInUse(), 0u);
            EXPECT_EQ(second_.BytesInUse(), 0u);
            EXPECT_TRUE(heap->Check());

            const std::set<void*> again = takeBatch();
            EXPECT_EQ(again, first);
            EXPECT_EQ(heap->HighWater(), highWater) << "every block was found again, none carved";
            HeapScope::Push(heap);
            for (void* block : again) MemFree(block, size);
            HeapScope::Pop();
            EXPECT_EQ(heap->BytesInUse(), 0u);
        }
    }
}

// The same on one thread, in a shuffled order, with blocks of the class held live throughout: the
// drains go back to the heap that owns the blocks, its use falls back to that of the held blocks,
// and a second batch finds free blocks enough, each once and none of the held ones, carving none.
TEST_F(HeapScopeTest, ABatchCrossingTheThreadCacheFreedOnItsOwnThreadUnderAnotherHeapGoesBackToItsOwner) {
    constexpr int32_t kBlocks = 1000;
    constexpr int32_t kHeld = 5;
    for (BlockHeap* heap : blockKinds_) {
        for (size_t size : {size_t{16}, size_t{64}, size_t{256}, size_t{1024}}) {
            SCOPED_TRACE(testing::Message() << heap->Name() << " " << size);
            std::vector<void*> held;
            for (int32_t i = 0; i < kHeld; ++i) held.push_back(heap->Alloc(size, 16));
            const size_t heldUse = heap->BytesInUse();
            const auto freeUnderSecondHeap = [&](std::vector<void*> blocks) {
                std::shuffle(blocks.begin(), blocks.end(), std::mt19937(11));
                HeapScope::Push(&second_);
                for (void* block : blocks) MemFree(block, size);
                HeapScope::Pop();
            };
            const std::vector<void*> first = TakeBatchUnder(heap, size, kBlocks);
            const uint64_t highWater = heap->HighWater();
            freeUnderSecondHeap(first);
            EXPECT_EQ(heap->BytesInUse(), heldUse);
            EXPECT_EQ(second_.BytesInUse(), 0u);
            EXPECT_TRUE(heap->Check());

            const std::vector<void*> again = TakeBatchUnder(heap, size, kBlocks);
            const std::set<void*> distinct(again.begin(), again.end());
            EXPECT_EQ(distinct.size(), again.size()) << "no block was handed out twice";
            for (void* block : held) EXPECT_EQ(distinct.count(block), 0u) << "a held block stays held";
            EXPECT_EQ(heap->HighWater(), highWater) << "free blocks were found, none carved";
            freeUnderSecondHeap(again);
            for (void* block : held) heap->Free(block, size, 16);
            EXPECT_EQ(heap->BytesInUse(), 0u);
            EXPECT_TRUE(heap->Check());
        }
    }
}

// A request at each edge of the cached classes, and a byte past it: taken through MemAlloc with a
// block heap current, it gets a block of the least class whose 16 << c bytes after the header
// (and the record, for a kind that keeps one) hold it, so that a request of a power of two and
// its header fill a block. Every byte of it is its own, and freed on another thread with another
// heap current, it goes back to the heap that owns it.
TEST_F(HeapScopeTest, ARequestAtEachClassEdgeGetsTheLeastBlockThatHoldsItAndGoesBackToItsOwner) {
    const auto leastClassBytes = [](size_t need) {
        size_t body = 16;
        while (body < need) body *= 2;
        return body + block_cache::kHeaderBytes;
    };
    for (BlockHeap* heap : blockKinds_) {
        const size_t room = heap == &sites_ ? block_cache::kSiteRoom : 0;
        std::vector<size_t> sizes = {1};
        for (size_t body = 16; body <= block_cache::kLargestCachedSize; body *= 2) {
            if (body <= room) continue;
            sizes.push_back(body - room);
            if (body < block_cache::kLargestCachedSize) sizes.push_back(body - room + 1);
        }
        for (size_t size : sizes) {
            SCOPED_TRACE(testing::Message() << heap->Name() << " " << size);
            constexpr int kBlocks = 3;
            void* blocks[kBlocks];
            HeapScope::Push(heap);
            for (int i = 0; i < kBlocks; ++i) {
                const size_t before = heap->BytesInUse();
                blocks[i] = MemAlloc(size);
                ASSERT_TRUE(heap->Owns(blocks[i]));
                EXPECT_EQ(heap->BytesInUse() - before, leastClassBytes(size + room));
                EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u);
                std::memset(blocks[i], 0x41 + i, size);
            }
            HeapScope::Pop();
            for (int i = 0; i < kBlocks; ++i) {
                const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
                EXPECT_EQ(std::count(bytes, bytes + size, 0x41 + i), static_cast<ptrdiff_t>(size));
            }
            FreeUnderSecondHeapOnAnotherThread(blocks, size);
            EXPECT_EQ(heap->BytesInUse(), 0u);
            EXPECT_EQ(second_.BytesInUse(), 0u);
            EXPECT_TRUE(heap->Check());
        }
    }
}

// With no scope pushed, MemAlloc takes the default heap's small blocks inline: a batch larger than
// a thread's cache counts in the default heap, as one such block does each, and given back on
// another thread, half through MemFree and half through the default heap itself, and with a
// block heap's scope pushed there, all of it comes back to the default heap.
TEST_F(HeapScopeTest, NoScopeTakesTheDefaultHeapsSmallBlocksAndEveryFreeGivesThemBack) {
    constexpr int32_t kBlocks = 3000;
    Allocator* heap = GetDefaultAllocator();
    for (size_t size : {size_t{64}, size_t{4096}}) {
        SCOPED_TRACE(size);
        const size_t before = heap->BytesInUse();
        void* probe = MemAlloc(size);
        const size_t one = heap->BytesInUse() - before;
        MemFree(probe, size);
        ASSERT_EQ(heap->BytesInUse(), before);
        ASSERT_GE(one, size);

        std::vector<void*> blocks;
        for (int32_t i = 0; i < kBlocks; ++i) blocks.push_back(MemAlloc(size));
        EXPECT_EQ(heap->BytesInUse() - before, kBlocks * one);
        EXPECT_GE(heap->PeakBytesInUse() - before, kBlocks * one);
        for (void* block : blocks) ASSERT_EQ(heap->Claims(block), BlockOwnership::kMine);
        EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
        std::thread([&] {
            HeapScope::Push(&second_);
            for (int32_t i = 0; i < kBlocks; ++i) {
                if (i % 2 == 0) {
                    MemFree(blocks[i], size);
                } else {
                    heap->Free(blocks[i], size, 16);
                }
            }
            HeapScope::Pop();
        }).join();
        EXPECT_EQ(heap->BytesInUse(), before);
        EXPECT_EQ(second_.BytesInUse(), 0u);
    }
}

// Many threads at once open a scope over a block of a heap, as a view profile is built: what the
// scope carves lies in the block and no process-wide table lists it, and a free reaches the
// scope's heap from a scope pushed inside it, and the block's heap from the scope itself.
TEST_F(HeapScopeTest, BlockScopesOpenedAndClosedOnManyThreadsAtOnceKeepEveryFreeWithItsOwner) {
    constexpr int32_t kThreads = 8;
    constexpr int32_t kRounds = 500;
    constexpr size_t kBlock = 4096;
    const HeapTag tag{kFirstId, 0};
    std::atomic<int32_t> misplaced{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int32_t round = 0; round < kRounds; ++round) {
                char* buffer = static_cast<char*>(MemAllocTagged(kBlock, &tag));
                BlockAllocScope scope;
                BlockAllocScope::Begin(&scope, buffer, kBlock);
                char* carved = static_cast<char*>(MemAlloc(64));
                if (carved != buffer || FindRangeOwner(carved) != &first_) misplaced.fetch_add(1);
                HeapScope::Push(&kFirstId);
                void* outer = MemAlloc(32);
                MemFree(carved, 64);  // the scope's newest block: its heap rewinds
                HeapScope::Pop();
                if (BlockAllocScope::Used(&scope) != 0) misplaced.fetch_add(1);
                MemFree(outer, 32);
                BlockAllocScope::End(&scope);
                MemFreeTagged(buffer, kBlock, &tag);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(misplaced.load(), 0);
    EXPECT_EQ(first_.BytesInUse(), 0u);
}

struct ThreadBlocks {
    Heap* jobHeap = nullptr;
    void* blocks[2] = {};
};

void FreeThreadBlocksJob(uint64_t argument) {
    auto& given = *reinterpret_cast<ThreadBlocks*>(argument);
    HeapScope::Push(given.jobHeap);
    for (void* block : given.blocks) MemFree(block, 64);
    HeapScope::Pop();
}

// A job run on a thread outside the pool frees blocks the thread took from its current heap, of
// either block heap kind, while the job's own scope names another heap: each block goes back to
// its owner, and the kind that keeps call sites lists none of them after.
TEST_F(HeapScopeTest, AJobFreesBlocksOfItsThreadsHeapBackToThatHeap) {
    for (BlockHeap* heap : blockKinds_) {
        SCOPED_TRACE(heap->Name());
        HeapScope::Push(heap);
        ThreadBlocks given;
        given.jobHeap = &second_;
        for (void*& block : given.blocks) block = MemAlloc(64);
        ASSERT_TRUE(heap->Owns(given.blocks[0]) && heap->Owns(given.blocks[1]));
        RunJobAndWait(&FreeThreadBlocksJob, reinterpret_cast<uint64_t>(&given), 0);
        HeapScope::Pop();

        EXPECT_EQ(heap->BytesInUse(), 0u);
        EXPECT_EQ(second_.BytesInUse(), 0u);
    }
    EXPECT_TRUE(sites_.LiveBlocks().empty());
}

// Blocks taken and all given back again through MemAlloc and MemFree, on the thread's own cache
// of either block heap kind: the heap's peak still counts every block that was held at once.
TEST_F(HeapScopeTest, APeakReachedOnTheInlinePathsOutlivesTheBlocksThatMadeIt) {
    constexpr int kBlocks = 8;
    constexpr size_t kSize = 64;
    for (BlockHeap* heap : blockKinds_) {
        SCOPED_TRACE(heap->Name());
        HeapScope::Push(heap);
        void* blocks[kBlocks] = {};
        for (void*& block : blocks) block = MemAlloc(kSize);
        const size_t held = heap->BytesInUse();
        for (void* block : blocks) MemFree(block, kSize);
        HeapScope::Pop();

        EXPECT_GE(held, kBlocks * kSize);
        EXPECT_EQ(heap->BytesInUse(), 0u);
        EXPECT_GE(heap->PeakBytesInUse(), held);
    }
}

}  // namespace
