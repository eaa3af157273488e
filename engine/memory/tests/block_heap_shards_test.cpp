#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/block_heap_ex.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/tests/half_mail.h"

namespace {

constexpr size_t kMb = size_t{1} << 20;
// Several times a thread cache's first limit, so that the blocks of a class a thread only frees
// go back and forth in chains.
constexpr int kBatch = 4000;

class BlockHeapShardsTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseRegionBlocks(); }
    ScopedAssertThrow throwOnFailedCheck;
};

std::set<void*> TakeBlocks(BlockHeap& heap, int count) {
    std::set<void*> blocks;
    for (int i = 0; i < count; ++i) blocks.insert(heap.Alloc(16, 16));
    return blocks;
}

void FreeBlocks(BlockHeap& heap, const std::set<void*>& blocks) {
    std::vector<void*> order(blocks.begin(), blocks.end());
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    for (void* block : order) heap.Free(block, 16, 16);
}

// Batches far over the cache limit, half of each freed by the next thread, while another thread
// reads the heap's reports: no block is out twice or overwritten, the use is exact between the
// rounds, and the shards stay sound throughout.
TEST_F(BlockHeapShardsTest, ThreadsFreeingEachOthersBatchesGetNoBlockTwiceAndCountUseExactly) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 4;
    constexpr size_t kSizes[] = {16, 100};  // blocks of 32 and 144 bytes
    BlockHeap heap("shards");
    heap.Init(AllocateRegionBlock(64 * kMb, 203), 64 * kMb);
    const size_t expectedUse = kThreads / 2 * kBatch * (32 + 144);

    struct Block {
        unsigned char* at;
        size_t size;
        unsigned char stamp;
    };
    std::mutex liveMutex;
    std::unordered_set<void*> live;
    HalfMail<Block> mail(kThreads);
    std::barrier sync(kThreads + 1);
    std::atomic<int> failures{0};
    auto release = [&](const Block& block) {
        for (size_t i = 0; i < block.size; ++i) failures += block.at[i] != block.stamp;
        {
            std::lock_guard<std::mutex> hold(liveMutex);
            live.erase(block.at);
        }
        heap.Free(block.at, block.size, 16);
    };
    auto work = [&](int t) {
        const size_t size = kSizes[t % 2];
        for (int round = 0; round < kRounds; ++round) {
            std::vector<Block> mine;
            for (int i = 0; i < kBatch; ++i) {
                Block block{static_cast<unsigned char*>(heap.Alloc(size, 16)), size,
                            static_cast<unsigned char>(t * 37 + i)};
                if (!block.at) {
                    ++failures;
                    continue;
                }
                {
                    std::lock_guard<std::mutex> hold(liveMutex);
                    failures += !live.insert(block.at).second;
                }
                std::memset(block.at, block.stamp, block.size);
                mine.push_back(block);
            }
            std::shuffle(mine.begin(), mine.end(), std::mt19937(static_cast<uint32_t>(t + round)));
            sync.arrive_and_wait();  // the main thread reads the use of every live block
            sync.arrive_and_wait();
            mail.Exchange(t, mine, sync, release);
            sync.arrive_and_wait();  // the main thread reads the use once all is free
            sync.arrive_and_wait();
        }
    };

    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            failures += !heap.Check();
            failures += heap.FreeBlockCount(0) > size_t{kThreads} * kBatch;
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (int round = 0; round < kRounds; ++round) {
        sync.arrive_and_wait();
        EXPECT_EQ(heap.BytesInUse(), expectedUse) << "round " << round;
        EXPECT_GE(heap.PeakBytesInUse(), expectedUse);
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        EXPECT_EQ(heap.BytesInUse(), 0u) << "round " << round;
        sync.arrive_and_wait();
    }
    for (std::thread& thread : threads) thread.join();
    done = true;
    reader.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// A thread that takes and gives back batches larger than its cache held at first comes to keep a
// whole batch: the next it takes is the last it gave back, block for block in the reverse order.
TEST_F(BlockHeapShardsTest, AThreadGivingBackBatchesLargerThanItsCacheComesToKeepAWholeBatch) {
    constexpr int kLarge = 6000;  // several times a cache's first limit, under its grown one
    BlockHeap heap("batches");
    heap.Init(AllocateRegionBlock(64 * kMb, 203), 64 * kMb);
    std::vector<void*> given;
    for (int round = 0; round < 3; ++round) {
        std::vector<void*> taken;
        for (int i = 0; i < kLarge; ++i) taken.push_back(heap.Alloc(16, 16));
        if (round > 0) {
            EXPECT_TRUE(std::equal(taken.begin(), taken.end(), given.rbegin())) << "round " << round;
        }
        given = taken;
        std::shuffle(given.begin(), given.end(), std::mt19937(static_cast<uint32_t>(round)));
        for (void* block : given) heap.Free(block, 16, 16);
    }
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// A thread whose cache grew with its batches, and that then only frees, keeps no more than a cache
// keeps at first: a full heap hands out all the rest of what it gave back while it still runs.
TEST_F(BlockHeapShardsTest, AFullHeapHandsOutAllButAFirstCacheOfALiveThreadWhoseCacheGrew) {
    constexpr size_t kCapacity = 8 * kMb;  // a cache of its 32-byte blocks grows from 1,024 to 4,096
    constexpr size_t kFirstLimit = 1024;
    BlockHeap heap("grown");
    heap.Init(AllocateRegionBlock(kCapacity, 203), kCapacity);
    std::barrier sync(2);
    size_t given = 0;
    std::thread other([&] {
        for (int round = 0; round < 3; ++round) {
            std::vector<void*> batch;
            for (int i = 0; i < 3000; ++i) batch.push_back(heap.Alloc(16, 16));
            for (void* block : batch) heap.Free(block, 16, 16);
        }
        std::vector<void*> blocks;
        while (void* block = heap.Alloc(16, 16)) blocks.push_back(block);
        given = blocks.size();
        for (void* block : blocks) heap.Free(block, 16, 16);
        sync.arrive_and_wait();
        sync.arrive_and_wait();  // stays alive while the main thread takes
    });
    sync.arrive_and_wait();
    std::vector<void*> again;
    while (void* block = heap.Alloc(16, 16)) again.push_back(block);
    EXPECT_GE(again.size() + kFirstLimit, given);
    sync.arrive_and_wait();
    other.join();
    for (void* block : again) heap.Free(block, 16, 16);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// The peak follows the threads' flushes of their shares of use: a batch many flushes long, taken
// and given back by a thread that still runs, stays the peak, and a batch of the same size another
// thread takes after it comes near it, not to the sum of two batches that were never out at once.
TEST_F(BlockHeapShardsTest, APeakIsTheLargestBatchOutAtOnceNotTheSumOfBatchesOutInTurn) {
    constexpr int kBlocks = 1 << 16;         // of 16 bytes, in blocks of 32
    constexpr size_t kBytes = kBlocks * 32;  // 2 MB, four flushes' worth
    BlockHeap heap("peak");
    heap.Init(AllocateRegionBlock(64 * kMb, 203), 64 * kMb);
    std::barrier sync(2);
    std::thread first([&] {
        FreeBlocks(heap, TakeBlocks(heap, kBlocks));
        sync.arrive_and_wait();
        sync.arrive_and_wait();  // lives on while the main thread takes its batch
    });
    sync.arrive_and_wait();
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_GE(heap.PeakBytesInUse(), kBytes);

    const std::set<void*> second = TakeBlocks(heap, kBlocks);
    EXPECT_EQ(heap.BytesInUse(), kBytes);
    EXPECT_GE(heap.PeakBytesInUse(), kBytes);
    EXPECT_LT(heap.PeakBytesInUse(), kBytes + kBytes / 2);
    FreeBlocks(heap, second);
    sync.arrive_and_wait();
    first.join();
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// However many threads came and went before another attaches, it does not share the shard of a
// thread that still runs: each takes back the blocks it gave, not the other's.
TEST_F(BlockHeapShardsTest, AThreadTakesBackItsOwnBlocksBeforeThoseOfAnotherLiveThread) {
    for (int ended = 0; ended < 16; ++ended) {
        SCOPED_TRACE(testing::Message() << ended << " threads ended before");
        BlockHeap heap("shards");
        heap.Init(AllocateRegionBlock(16 * kMb, 203), 16 * kMb);
        const std::set<void*> mine = TakeBlocks(heap, kBatch);
        for (int i = 0; i < ended; ++i) std::thread([&] { heap.Free(heap.Alloc(16, 16), 16, 16); }).join();

        std::barrier sync(2);
        std::thread other([&] {
            const std::set<void*> theirs = TakeBlocks(heap, kBatch);
            sync.arrive_and_wait();
            sync.arrive_and_wait();  // the main thread gave its blocks back first
            FreeBlocks(heap, theirs);
        });
        sync.arrive_and_wait();
        FreeBlocks(heap, mine);
        sync.arrive_and_wait();
        other.join();

        const std::set<void*> again = TakeBlocks(heap, kBatch);
        EXPECT_EQ(again, mine);
        FreeBlocks(heap, again);
        EXPECT_TRUE(heap.Check());
    }
}

// A full heap whose free blocks lie with a live thread still hands out those it gave back: all
// but the few its cache keeps while it runs, and those once it ends.
TEST_F(BlockHeapShardsTest, AFullHeapHandsOutTheBlocksALiveThreadGaveBack) {
    BlockHeap heap("shards");
    heap.Init(AllocateRegionBlock(kMb, 203), 256 * 1024);
    std::barrier sync(2);
    size_t given = 0;
    std::thread other([&] {
        std::set<void*> blocks;
        while (void* block = heap.Alloc(16, 16)) blocks.insert(block);
        given = blocks.size();
        FreeBlocks(heap, blocks);
        sync.arrive_and_wait();
        sync.arrive_and_wait();  // stays alive while the main thread takes
    });
    sync.arrive_and_wait();
    std::set<void*> again;
    while (void* block = heap.Alloc(16, 16)) again.insert(block);
    EXPECT_GT(again.size(), given / 2);
    sync.arrive_and_wait();
    other.join();
    while (void* block = heap.Alloc(16, 16)) again.insert(block);

    EXPECT_EQ(again.size(), given);
    FreeBlocks(heap, again);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// Two threads that take 32-byte blocks in turns, each carved afresh, get lines of their own: a
// line never holds blocks of both. Once the range is used up they still get every block of it.
TEST_F(BlockHeapShardsTest, ThreadsTakingSmallBlocksInTurnsGetLinesOfTheirOwnAndTheWholeRange) {
    constexpr size_t kLine = 64;
    constexpr size_t kCapacity = 64 * 1024;
    BlockHeap heap("lines");
    void* base = AllocateRegionBlock(kMb, 203);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(base) % kLine, 0u);
    heap.Init(base, kCapacity);

    std::barrier turn(2);
    std::vector<void*> taken[2];
    auto work = [&](int self) {
        // Turns enough for the whole range, and a few that find it used up.
        for (size_t step = 0; step < kCapacity / 32 * 2 + 4; ++step) {
            if (step % 2 == static_cast<size_t>(self)) {
                if (void* block = heap.Alloc(16, 16)) taken[self].push_back(block);
            }
            turn.arrive_and_wait();
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();

    auto lineOf = [](void* block) { return (reinterpret_cast<uintptr_t>(block) - 16) / kLine; };
    const std::set<uintptr_t> firstLines = [&] {
        std::set<uintptr_t> lines;
        for (void* block : taken[0]) lines.insert(lineOf(block));
        return lines;
    }();
    // Both threads' blocks before the range ran short: the last lines go to whoever asks.
    size_t shared = 0;
    for (size_t i = 0; i + 64 < taken[1].size(); ++i) shared += firstLines.count(lineOf(taken[1][i]));
    EXPECT_EQ(shared, 0u);
    EXPECT_EQ(taken[0].size() + taken[1].size(), kCapacity / 32) << "no rest of a stretch was lost";
    EXPECT_TRUE(heap.Check());
    for (const std::vector<void*>& blocks : taken) {
        for (void* block : blocks) heap.Free(block, 16, 16);
    }
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// Two threads that take blocks of classes between whole lines in turns, each carved afresh, get
// lines of their own, of either kind, from the range's first line on, each thread's blocks packed
// on its lines, and every byte of each block is its own, the rests of stretches taken last
// included. The kind that keeps call sites still lists exactly the blocks that are out, past the
// rests of lines its carving left. Taken on until the range is used up, the blocks stay inside it.
TEST_F(BlockHeapShardsTest, ThreadsTakingBlocksBetweenWholeLinesInTurnsGetLinesOfTheirOwn) {
    constexpr size_t kLine = 64;
    // Large enough that every class here is cached, so that each thread carves for itself.
    // A line more, so that the range's end falls where a rest and a block no longer fit.
    constexpr size_t kCapacity = 256 * 1024 + 64;
    constexpr int kTurns = 40;
    struct Case {
        bool sites;
        size_t sizes[2];  // taken in turn by each thread
        size_t front;     // from a block's start to where it is placed
        size_t offLine;   // of the range from a line boundary: no lines to keep apart then
    };
    const Case cases[] = {{false, {32, 32}, 16, 0}, {false, {64, 64}, 16, 0}, {false, {256, 256}, 16, 0},
                          {false, {32, 16}, 16, 0}, {true, {16, 16}, 64, 0},  {true, {64, 64}, 64, 0},
                          {false, {64, 64}, 16, 16}};
    struct Taken {
        unsigned char* at;
        size_t size;
        unsigned char stamp;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.sites ? "sites " : "plain ") << c.sizes[0] << "/" << c.sizes[1]);
        std::unique_ptr<BlockHeap> heap =
            c.sites ? std::make_unique<BlockHeapEx>("lines ex") : std::make_unique<BlockHeap>("lines");
        auto* base = static_cast<unsigned char*>(AllocateRegionBlock(kMb, 203));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(base) % kLine, 0u);
        base += c.offLine;
        heap->Init(base, kCapacity);
        const auto classBytes = [&](size_t size) {
            return block_cache::ClassBytes(block_cache::SmallClass(size + c.front - 16));
        };

        std::barrier turn(2);
        std::vector<Taken> taken[2];
        auto work = [&](int self, int turns) {
            for (int step = 0; step < 2 * turns; ++step) {
                if (step % 2 == self) {
                    const size_t size = c.sizes[(step / 2) % 2];
                    const auto stamp = static_cast<unsigned char>(self * 100 + step);
                    if (auto* at = static_cast<unsigned char*>(heap->Alloc(size, 16))) {
                        std::memset(at, stamp, size);
                        taken[self].push_back({at, size, stamp});
                    }
                }
                turn.arrive_and_wait();
            }
        };
        const auto takeInTurns = [&](int turns) {
            std::thread first(work, 0, turns);
            std::thread second(work, 1, turns);
            first.join();
            second.join();
        };
        takeInTurns(kTurns);

        std::set<uintptr_t> lines[2];
        size_t bytes = 0;
        size_t ownBytes[2] = {};
        unsigned char* lowest = base + kCapacity;
        for (int self : {0, 1}) {
            ASSERT_EQ(taken[self].size(), size_t{kTurns});
            for (const Taken& block : taken[self]) {
                const uintptr_t start = reinterpret_cast<uintptr_t>(block.at) - c.front;
                for (uintptr_t line = start / kLine; line <= (start + classBytes(block.size) - 1) / kLine;
                     ++line)
                    lines[self].insert(line);
                ownBytes[self] += classBytes(block.size);
                lowest = std::min(lowest, block.at);
            }
            bytes += ownBytes[self];
        }
        size_t shared = 0;
        for (uintptr_t line : lines[0]) shared += lines[1].count(line);
        if (c.offLine == 0) {
            EXPECT_EQ(shared, 0u);
            // Each thread's blocks of a few lines pack in runs that end on a line: no rest between.
            if (classBytes(c.sizes[0]) < 4 * kLine && classBytes(c.sizes[1]) < 4 * kLine) {
                for (int self : {0, 1}) EXPECT_EQ(lines[self].size(), (ownBytes[self] + kLine - 1) / kLine);
            }
        } else {
            EXPECT_EQ(heap->HighWater(), bytes) << "carved end to end";
        }
        EXPECT_EQ(lowest, base + c.front) << "the first block lies at the range's start";
        EXPECT_EQ(heap->BytesInUse(), bytes);
        if (c.sites) {
            EXPECT_EQ(static_cast<BlockHeapEx&>(*heap).LiveBlocks().size(), size_t{2 * kTurns});
        }
        EXPECT_TRUE(heap->Check());

        takeInTurns(static_cast<int>(kCapacity / 64) + 8);
        for (const std::vector<Taken>& blocks : taken) {
            for (const Taken& block : blocks) {
                EXPECT_GE(block.at - c.front, base);
                EXPECT_LE(block.at - c.front + classBytes(block.size), base + kCapacity);
                EXPECT_EQ(std::count(block.at, block.at + block.size, block.stamp),
                          static_cast<ptrdiff_t>(block.size));
            }
        }
        EXPECT_TRUE(heap->Check());
        for (const std::vector<Taken>& blocks : taken) {
            for (const Taken& block : blocks) heap->Free(block.at, block.size, 16);
        }
        if (c.sites) {
            EXPECT_TRUE(static_cast<BlockHeapEx&>(*heap).LiveBlocks().empty());
        }
        EXPECT_EQ(heap->BytesInUse(), 0u);
        EXPECT_TRUE(heap->Check());
    }
}

// Threads that take blocks in turns, each carved afresh, get pages of their own: the processor
// fetches lines ahead of those a thread touches, within a page, so a page with blocks of two
// threads passes lines between their processors even where no line holds blocks of both. After a
// thread that carved alone, the next one to carve follows on in its last page, from the next line,
// so that threads that carve one after another pack end to end; that page is the only one they
// share, and no line holds blocks of two threads.
TEST_F(BlockHeapShardsTest, ThreadsTakingBlocksInTurnsGetPagesOfTheirOwn) {
    constexpr size_t kPage = 4096;
    constexpr int kThreads = 4;
    constexpr int kTurns = 200;  // several pages for each thread
    struct Case {
        bool sites;
        size_t size;
        size_t front;  // from a block's start to where it is placed
        int alone;     // blocks the first thread takes before the turns
    };
    const Case cases[] = {{false, 16, 16, 0},   {false, 256, 16, 0},  {true, 16, 64, 0},
                          {false, 16, 16, 300}, {false, 256, 16, 53}, {true, 16, 64, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.sites ? "sites " : "plain ") << c.size << " after " << c.alone);
        std::unique_ptr<BlockHeap> heap =
            c.sites ? std::make_unique<BlockHeapEx>("pages ex") : std::make_unique<BlockHeap>("pages");
        void* base = AllocateRegionBlock(16 * kMb, 203);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(base) % kPage, 0u);
        heap->Init(base, 16 * kMb);
        const size_t classBytes = block_cache::ClassBytes(block_cache::SmallClass(c.size + c.front - 16));

        // The blocks of each thread that takes in turns, and last those taken alone before.
        std::vector<void*> taken[kThreads + 1];
        for (int i = 0; i < c.alone; ++i) taken[kThreads].push_back(heap->Alloc(c.size, 16));
        std::barrier turn(kThreads);
        auto work = [&](int self) {
            for (int step = 0; step < kThreads * kTurns; ++step) {
                // Each at its own pace, so that one fills its page while the others carve in theirs.
                for (int i = 0; step % kThreads == self && i <= self; ++i)
                    taken[self].push_back(heap->Alloc(c.size, 16));
                turn.arrive_and_wait();
            }
        };
        std::vector<std::thread> threads;
        for (int self = 0; self < kThreads; ++self) threads.emplace_back(work, self);
        for (std::thread& thread : threads) thread.join();

        // Of the pages, or of the lines, how many hold blocks of two threads or more.
        const auto sharedOf = [&](uintptr_t bytes) {
            std::map<uintptr_t, std::set<int>> owners;
            for (int self = 0; self <= kThreads; ++self) {
                for (void* block : taken[self]) {
                    const uintptr_t start = reinterpret_cast<uintptr_t>(block) - c.front;
                    for (uintptr_t at = start / bytes; at <= (start + classBytes - 1) / bytes; ++at)
                        owners[at].insert(self);
                }
            }
            return std::count_if(owners.begin(), owners.end(),
                                 [](const auto& owned) { return owned.second.size() > 1; });
        };
        for (const std::vector<void*>& blocks : taken) {
            for (void* block : blocks) ASSERT_NE(block, nullptr);
        }
        EXPECT_EQ(sharedOf(kPage), c.alone > 0 ? 1 : 0);
        EXPECT_EQ(sharedOf(64), 0);
        EXPECT_TRUE(heap->Check());
        for (const std::vector<void*>& blocks : taken) {
            for (void* block : blocks) heap->Free(block, c.size, 16);
        }
        EXPECT_EQ(heap->BytesInUse(), 0u);
        EXPECT_TRUE(heap->Check());
    }
}

// The rest of the stretch of a thread that takes no more is not lost: once the range is used up,
// it goes to the thread that asks.
TEST_F(BlockHeapShardsTest, TheStretchOfAThreadThatTakesNoMoreGoesToAnotherAtTheEnd) {
    constexpr size_t kCapacity = 16 * 1024;
    BlockHeap heap("lines");
    heap.Init(AllocateRegionBlock(kMb, 203), kCapacity);
    void* first = nullptr;
    std::thread([&] { first = heap.Alloc(16, 16); }).join();
    std::vector<void*> rest;
    while (void* block = heap.Alloc(16, 16)) rest.push_back(block);

    EXPECT_EQ(rest.size() + 1, kCapacity / 32);
    EXPECT_TRUE(heap.Check());
    heap.Free(first, 16, 16);
    for (void* block : rest) heap.Free(block, 16, 16);
    EXPECT_EQ(heap.BytesInUse(), 0u);
}

}  // namespace
