/*
 * Checks a bounded ReadyQueue first from one thread, then with producers and consumers at work
 * together. The single-threaded tests push consecutive values and pop some of them, which moves
 * the start of the line so that later pushes cross the end of the cells. An item holds a value and
 * its complement, so one put together from two different writes shows as a mismatch. The threaded
 * tests share one helper and differ only in how its second consumer takes items.
 */
#include "engine/jobs/ready_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/jobs/tests/checked_item.h"

namespace {

// A batch across the end of the cells pushes what fits, and the items come out oldest first.
TEST(ReadyQueueTest, ABatchAcrossTheWrapPushesWhatFitsInOrder) {
    ReadyQueue<CheckedItem> queue;
    ASSERT_TRUE(queue.Init(8));
    const std::vector<CheckedItem> first = Items(0, 5);
    ASSERT_EQ(queue.PushAll(first.data(), 5), 5u);
    CheckedItem item;
    for (uint64_t i = 0; i < 3; ++i) ASSERT_TRUE(queue.Pop(&item));
    const std::vector<CheckedItem> batch = Items(5, 10);
    // Items 3 and 4 still stand in the eight cells, so 5 to 10 go in, from cell 5 on and round to
    // cell 0, and 11 to 14 stay out.
    EXPECT_EQ(queue.PushAll(batch.data(), 10), 6u);
    EXPECT_FALSE(queue.Push(MakeItem(99)));
    for (uint64_t expected = 3; expected < 11; ++expected) {
        ASSERT_TRUE(queue.Pop(&item));
        EXPECT_EQ(item.value, expected);
        EXPECT_EQ(item.check, ~expected);
    }
    EXPECT_FALSE(queue.Pop(&item));
    EXPECT_TRUE(queue.LooksEmpty());
}

// A pop says whether another item stood behind the one it took, across the end of the cells too.
TEST(ReadyQueueTest, APopSaysWhetherTheNextCellHoldsAnItem) {
    ReadyQueue<CheckedItem> queue;
    ASSERT_TRUE(queue.Init(4));
    CheckedItem item;
    // Three items a lap over four cells start at cells 0, 3 and 2, so the second and third laps
    // wrap.
    for (uint64_t lap = 0; lap < 3; ++lap) {
        const std::vector<CheckedItem> items = Items(lap * 10, 3);
        ASSERT_EQ(queue.PushAll(items.data(), 3), 3u);
        const bool expected[] = {true, true, false};
        for (bool more : expected) {
            // Starts as the opposite of the right answer, so a Pop that leaves the flag unwritten
            // fails.
            bool said = !more;
            ASSERT_TRUE(queue.Pop(&item, &said));
            EXPECT_EQ(said, more) << "lap " << lap << ", item " << item.value;
        }
    }
    bool said = true;
    EXPECT_FALSE(queue.Pop(&item, &said));
}

// A run is taken only when the producers' mark says a backlog stands in line, stops at the
// newest item, and comes out oldest first, across the end of the cells too.
TEST(ReadyQueueTest, ARunIsTakenOnlyBehindABacklogAndOldestFirst) {
    struct Case {
        const char* name;
        uint64_t before;  // pushed and taken first
        uint64_t queued;
        uint32_t most;
        uint32_t backlog;
        uint32_t expected;
    };
    // With 100 items gone before, 70 queued ones fill cells 100 to 127 and then 0 to 41. They
    // exceed the backlog of 64 and give a full run of 8, while 20 fall short of it and give a
    // single item.
    const Case cases[] = {{"empty", 100, 0, 8, 1, 0},
                          {"a line shorter than the backlog", 100, 20, 8, 64, 1},
                          {"a line longer than the backlog, across the end of the cells", 100, 70, 8, 64, 8},
                          {"a run that reaches the newest item", 90, 6, 8, 1, 6},
                          {"a run of one", 100, 70, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadyQueue<CheckedItem> queue;
        ASSERT_TRUE(queue.Init(128));
        const std::vector<CheckedItem> before = Items(1000, c.before);
        ASSERT_EQ(queue.PushAll(before.data(), static_cast<uint32_t>(c.before)), c.before);
        CheckedItem item;
        for (uint64_t i = 0; i < c.before; ++i) ASSERT_TRUE(queue.Pop(&item));
        const std::vector<CheckedItem> items = Items(0, c.queued);
        ASSERT_EQ(queue.PushAll(items.data(), static_cast<uint32_t>(c.queued)), c.queued);
        CheckedItem run[8];
        bool more = false;
        ASSERT_EQ(queue.PopRun(run, c.most, c.backlog, &more), c.expected);
        for (uint32_t i = 0; i < c.expected; ++i) {
            EXPECT_EQ(run[i].value, i);
            EXPECT_EQ(run[i].check, ~uint64_t{i});
        }
        EXPECT_EQ(more, c.queued > c.expected);
        if (c.queued > c.expected) {
            // The next item must be the first one the run left, 8 after a run of eight, so the run
            // removed just what it returned.
            ASSERT_TRUE(queue.Pop(&item));
            EXPECT_EQ(item.value, c.expected);
        }
    }
}

// Producers pushing batches and single items while two consumers take them, the second in
// runs when `runs` says so: every item comes out once, whole, and each producer's items in the
// order it pushed them.
void ProduceAndConsumeAtOnce(bool runs) {
    constexpr uint64_t kProducers = 2;
    constexpr uint64_t kPerProducer = 20000;
    constexpr uint64_t kItems = kProducers * kPerProducer;
    ReadyQueue<CheckedItem> queue;
    // 40000 items through 64 cells reuse the cells hundreds of times.
    ASSERT_TRUE(queue.Init(64));
    std::vector<std::atomic<int32_t>> seen(kItems);
    std::atomic<uint64_t> taken{0};
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (uint64_t p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            const uint64_t base = p * kPerProducer;
            for (uint64_t next = 0; next < kPerProducer;) {
                // Mixes sizes: from 0 it asks for 1, then 9, then at 10 for 1 again, as long as
                // all fit. The cap keeps the last batch out of the next producer's values.
                const uint64_t wanted = next % 5 == 0 ? 1 : std::min<uint64_t>(9, kPerProducer - next);
                const std::vector<CheckedItem> batch = Items(base + next, wanted);
                // A full queue may take part of a batch or none; the next round builds its batch
                // from the first item left out, which keeps the producer's order.
                next += queue.PushAll(batch.data(), static_cast<uint32_t>(wanted));
            }
        });
    }
    for (int32_t c = 0; c < 2; ++c) {
        const uint32_t most = runs && c == 1 ? 4 : 1;
        threads.emplace_back([&, most] {
            uint64_t last[kProducers] = {};
            // Needed because `last` starts at 0: without it, producer 0's first item, value 0,
            // would count as out of order.
            bool any[kProducers] = {};
            CheckedItem items[4];
            while (taken.load(std::memory_order_relaxed) < kItems && !wrong.load()) {
                const uint32_t count = most > 1 ? queue.PopRun(items, most, 8) : queue.Pop(items) ? 1 : 0;
                for (uint32_t i = 0; i < count; ++i) {
                    const CheckedItem& item = items[i];
                    const uint64_t producer = item.value / kPerProducer;
                    // The range test must come before `any` and `last` are indexed. A consumer
                    // sees only some of a producer's items, so gaps are fine, but values must
                    // rise.
                    if (item.check != ~item.value || item.value >= kItems ||
                        (any[producer] && item.value <= last[producer])) {
                        wrong = true;
                        break;
                    }
                    any[producer] = true;
                    last[producer] = item.value;
                    seen[item.value].fetch_add(1, std::memory_order_relaxed);
                    taken.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_FALSE(wrong.load());
    // The total alone could hide one item lost and another taken twice; the count per item tells
    // them apart. The joins above make the relaxed counts visible here.
    for (uint64_t i = 0; i < kItems; ++i) EXPECT_EQ(seen[i].load(), 1) << "item " << i;
}

TEST(ReadyQueueTest, BatchesOfSeveralProducersComeOutOnceWholeAndInOrder) {
    ProduceAndConsumeAtOnce(false);
}

TEST(ReadyQueueTest, RunsTakenBesideSingleItemsComeOutOnceWholeAndInOrder) {
    ProduceAndConsumeAtOnce(true);
}

}  // namespace
