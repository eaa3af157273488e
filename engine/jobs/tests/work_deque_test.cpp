/*
 * Checks the bounded deque first on one thread, where each count and value is exact, then with one
 * owner and three thieves racing. Each item carries its value and that value's complement, so a
 * copy that mixes words of two items shows. The race is judged by a tally per item, read after the
 * thieves are joined.
 */
#include "engine/jobs/work_deque.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/jobs/tests/checked_item.h"

namespace {

// A batch that does not fit pushes what fits; the owner then takes the newest first and a
// thief the oldest, each whole.
TEST(WorkDequeTest, ABatchPushesWhatFitsInOrder) {
    auto deque = std::make_unique<WorkDeque<CheckedItem>>();
    ASSERT_TRUE(deque->Init());
    constexpr int64_t kBefore = WorkDeque<CheckedItem>::kCapacity - 3;
    const std::vector<CheckedItem> before = Items(0, kBefore);
    ASSERT_EQ(deque->PushAll(before.data(), kBefore), kBefore);
    const std::vector<CheckedItem> batch = Items(kBefore, 5);
    // 1021 items are queued and 1024 fit, so 3 of the 5 go in, values 1021 to 1023.
    EXPECT_EQ(deque->PushAll(batch.data(), 5), 3);
    EXPECT_FALSE(deque->Push(MakeItem(99)));

    CheckedItem item;
    ASSERT_TRUE(deque->Pop(&item));
    EXPECT_EQ(item.value, static_cast<uint64_t>(kBefore + 2));
    ASSERT_TRUE(deque->Steal(&item, 0));
    EXPECT_EQ(item.value, 0u);
    // The pop and the steal freed one place each, so 2 go in, 1021 and 1022, and the next pop
    // gives 1022.
    EXPECT_EQ(deque->PushAll(batch.data(), 5), 2);
    ASSERT_TRUE(deque->Pop(&item));
    EXPECT_EQ(item.value, static_cast<uint64_t>(kBefore + 1));
    EXPECT_EQ(item.check, ~item.value);
}

// The owner pushes batches and takes some back while thieves steal: every item is taken
// once, and whole.
TEST(WorkDequeTest, BatchesTakenByOwnerAndThievesAtOnceAreEachTakenOnceAndWhole) {
    constexpr uint64_t kItems = 20000;
    constexpr uint64_t kBatch = 7;
    auto deque = std::make_unique<WorkDeque<CheckedItem>>();
    ASSERT_TRUE(deque->Init());
    std::vector<std::atomic<int32_t>> seen(kItems);
    std::atomic<uint64_t> taken{0};
    std::atomic<bool> torn{false};
    const auto take = [&](const CheckedItem& item) {
        // The range test also keeps a bad value from indexing past `seen`.
        if (item.check != ~item.value || item.value >= kItems) {
            torn = true;
            return;
        }
        seen[item.value].fetch_add(1, std::memory_order_relaxed);
        taken.fetch_add(1, std::memory_order_relaxed);
    };
    std::vector<std::thread> thieves;
    for (int32_t t = 0; t < 3; ++t) {
        thieves.emplace_back([&] {
            CheckedItem item;
            // `torn` ends the loop too, as a rejected item is not counted and `taken` would stay
            // short of kItems.
            while (taken.load(std::memory_order_relaxed) < kItems && !torn.load()) {
                if (deque->Steal(&item, 0)) take(item);
            }
        });
    }
    CheckedItem item;
    for (uint64_t next = 0; next < kItems;) {
        // Built anew from `next`, so items that did not fit are offered again.
        const std::vector<CheckedItem> batch = Items(next, std::min(kBatch, kItems - next));
        next += static_cast<uint64_t>(deque->PushAll(batch.data(), static_cast<int64_t>(batch.size())));
        if (next % 3 == 0 && deque->Pop(&item)) take(item);
    }
    while (deque->Pop(&item)) take(item);
    for (std::thread& thief : thieves) thief.join();
    ASSERT_FALSE(torn.load());
    for (uint64_t i = 0; i < kItems; ++i) EXPECT_EQ(seen[i].load(), 1) << "item " << i;
}

}  // namespace
