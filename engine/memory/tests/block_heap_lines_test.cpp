#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/memory_region.h"

namespace {

constexpr size_t kMb = size_t{1} << 20;
constexpr size_t kBlockBytes = 32;  // the class of a 16-byte request
constexpr size_t kLine = 64;
// Many times a thread cache's limit, so that most blocks go back and forth in chains.
constexpr int kBatch = 12000;

class BlockHeapLinesTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseRegionBlocks(); }
    ScopedAssertThrow throwOnFailedCheck;
};

std::vector<void*> TakeBlocks(BlockHeap& heap, int count) {
    std::vector<void*> blocks;
    for (int i = 0; i < count; ++i) blocks.push_back(heap.Alloc(16, 16));
    return blocks;
}

void FreeBlocks(BlockHeap& heap, std::vector<void*> blocks) {
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(5));
    for (void* block : blocks) heap.Free(block, 16, 16);
}

std::set<uintptr_t> LinesOf(const std::vector<void*>& blocks) {
    std::set<uintptr_t> lines;
    for (void* block : blocks) lines.insert((reinterpret_cast<uintptr_t>(block) - 16) / kLine);
    return lines;
}

size_t SharedLines(const std::vector<void*>& blocks, const std::set<uintptr_t>& lines) {
    size_t shared = 0;
    for (uintptr_t line : LinesOf(blocks)) shared += lines.count(line);
    return shared;
}

// A thread short of blocks while another live thread holds some it gave back carves lines of its
// own, as few lie free for the use the heap has seen, rather than take the other's.
TEST_F(BlockHeapLinesTest, AShortThreadCarvesLinesOfItsOwnRatherThanShareAnotherLiveThreads) {
    BlockHeap heap("lines");
    heap.Init(AllocateRegionBlock(16 * kMb, 203), 16 * kMb);
    std::barrier sync(2);
    std::vector<void*> theirs;
    std::thread other([&] {
        theirs = TakeBlocks(heap, kBatch);
        const std::vector<void*> kept(theirs.begin() + kBatch / 3, theirs.end());
        FreeBlocks(heap, std::vector<void*>(theirs.begin(), theirs.begin() + kBatch / 3));
        sync.arrive_and_wait();
        sync.arrive_and_wait();  // stays alive while the main thread takes
        FreeBlocks(heap, kept);
    });
    sync.arrive_and_wait();
    const std::vector<void*> mine = TakeBlocks(heap, kBatch);
    sync.arrive_and_wait();
    other.join();

    EXPECT_EQ(std::count(mine.begin(), mine.end(), nullptr), 0);
    EXPECT_EQ(SharedLines(mine, LinesOf(theirs)), 0u);
    EXPECT_EQ(heap.HighWater(), 2 * kBatch * kBlockBytes);
    FreeBlocks(heap, mine);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// The blocks of a thread that ended, those its cache kept included, go to the next thread that
// attaches: one that attaches beside it, while they last, carves its own rather than share them.
TEST_F(BlockHeapLinesTest, AnEndedThreadsBlocksGoWholeToOneThreadThatAttachesAfter) {
    BlockHeap heap("lines");
    heap.Init(AllocateRegionBlock(16 * kMb, 203), 16 * kMb);
    std::vector<void*> ended;
    std::thread([&] {
        ended = TakeBlocks(heap, kBatch);
        FreeBlocks(heap, ended);
    }).join();
    const std::set<void*> endedBlocks(ended.begin(), ended.end());

    std::barrier sync(2);
    std::vector<void*> heir;
    std::thread first([&] {
        heir = TakeBlocks(heap, kBatch / 2);
        sync.arrive_and_wait();
        sync.arrive_and_wait();  // stays alive while the next thread takes
        FreeBlocks(heap, heir);
    });
    sync.arrive_and_wait();
    std::vector<void*> beside;
    std::thread([&] {
        beside = TakeBlocks(heap, kBatch / 2);
        FreeBlocks(heap, beside);
    }).join();
    sync.arrive_and_wait();
    first.join();

    const std::set<void*> heirBlocks(heir.begin(), heir.end());
    EXPECT_TRUE(std::includes(endedBlocks.begin(), endedBlocks.end(), heirBlocks.begin(), heirBlocks.end()));
    EXPECT_EQ(SharedLines(beside, LinesOf(ended)), 0u);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// A thread frees, among its own, half of the blocks another took, and ends: those go back to the
// thread that took them, so a thread that attaches next gets lines the taker holds no block on.
TEST_F(BlockHeapLinesTest, BlocksFreedOnAnotherThreadGoBackToTheThreadWhoseLinesTheyLieOn) {
    BlockHeap heap("lines");
    heap.Init(AllocateRegionBlock(16 * kMb, 203), 16 * kMb);
    std::vector<void*> taken = TakeBlocks(heap, kBatch);
    std::shuffle(taken.begin(), taken.end(), std::mt19937(7));
    const std::vector<void*> handed(taken.begin(), taken.begin() + kBatch / 2);
    const std::vector<void*> mine(taken.begin() + kBatch / 2, taken.end());
    std::thread([&] {
        std::vector<void*> blocks = TakeBlocks(heap, kBatch / 2);
        blocks.insert(blocks.end(), handed.begin(), handed.end());
        FreeBlocks(heap, blocks);
    }).join();

    std::vector<void*> next;
    std::thread([&] {
        next = TakeBlocks(heap, kBatch);
        FreeBlocks(heap, next);
    }).join();

    EXPECT_EQ(std::count(next.begin(), next.end(), nullptr), 0);
    EXPECT_EQ(SharedLines(next, LinesOf(mine)), 0u);
    FreeBlocks(heap, mine);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// A thread that ends with one block of another live thread's among its own gives that one back to
// its owner, wherever it lies among them; the thread that attaches next gets the ended thread's
// blocks without it. Blocks of 2 KB and more go back with the ended thread's own.
TEST_F(BlockHeapLinesTest, AnEndedThreadGivesBackTheOneBlockOfAnotherWhereverItLies) {
    constexpr int kOwn = 100;
    for (const size_t size : {size_t{16}, size_t{4096}}) {
        for (int at = 0; at < 8; ++at) {
            SCOPED_TRACE(testing::Message() << size << " bytes, the other's block given back " << at << "th");
            BlockHeap heap("lines");
            heap.Init(AllocateRegionBlock(16 * kMb, 203), 16 * kMb);
            void* handed = heap.Alloc(size, 16);
            std::thread([&] {
                std::vector<void*> own;
                for (int i = 0; i < kOwn; ++i) own.push_back(heap.Alloc(size, 16));
                for (int i = 0; i < kOwn; ++i) {
                    if (i == at) heap.Free(handed, size, 16);
                    heap.Free(own[i], size, 16);
                }
            }).join();

            std::vector<void*> next;
            std::thread([&] {
                for (int i = 0; i <= kOwn; ++i) next.push_back(heap.Alloc(size, 16));
                for (void* block : next) heap.Free(block, size, 16);
            }).join();
            EXPECT_EQ(std::count(next.begin(), next.end(), handed), size < 2048 ? 0 : 1);
            EXPECT_EQ(heap.BytesInUse(), 0u);
            EXPECT_TRUE(heap.Check());
        }
    }
}

// One thread takes and another frees what it took, round after round: the second's blocks come
// back to the first, so the heap carves at most twice what is out at once, not anew each round.
TEST_F(BlockHeapLinesTest, OneThreadTakingWhatAnotherFreesKeepsTheCarvingBounded) {
    constexpr int kRounds = 300;
    constexpr int kInFlight = 2000;
    BlockHeap heap("lines");
    heap.Init(AllocateRegionBlock(64 * kMb, 203), 64 * kMb);
    // A mailbox of one round, emptied once its blocks are freed: the taker takes a round while
    // the freer frees the last one.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<void*> mail;
    bool full = false;
    std::thread freer([&] {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<void*> blocks;
            {
                std::unique_lock<std::mutex> hold(mutex);
                changed.wait(hold, [&] { return full; });
                blocks.swap(mail);
            }
            FreeBlocks(heap, std::move(blocks));
            {
                std::lock_guard<std::mutex> hold(mutex);
                full = false;
            }
            changed.notify_one();
        }
    });
    size_t failed = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<void*> blocks = TakeBlocks(heap, kInFlight / 2);
        failed += static_cast<size_t>(std::count(blocks.begin(), blocks.end(), nullptr));
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return !full; });
        mail.swap(blocks);
        full = true;
        changed.notify_one();
    }
    freer.join();

    EXPECT_EQ(failed, 0u);
    // What is out at once: the round taken and the one being freed, and the two caches.
    const size_t outAtOnce = (kInFlight + 2 * 128) * kBlockBytes;
    EXPECT_LE(heap.HighWater(), 2 * outAtOnce);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

}  // namespace
