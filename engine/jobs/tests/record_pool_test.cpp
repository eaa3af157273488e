#include "engine/jobs/record_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace {

struct PoolRecord {
    uint64_t words[3];
};

// A thread that ends with a full cache gives every record back, and each is handed out
// once again: none lost, none twice.
TEST(RecordPoolTest, RecordsAnEndedThreadKeptAreHandedOutOnceEach) {
    constexpr int32_t kRecords = 64;
    // Never destroyed, as the job system's pools: this thread's cache gives back to it at exit.
    static RecordPool<PoolRecord, 16>& pool = *new RecordPool<PoolRecord, 16>;
    ASSERT_TRUE(pool.Init(kRecords));
    std::thread user([&] {
        std::vector<PoolRecord*> taken;
        for (int32_t i = 0; i < kRecords; ++i) taken.push_back(pool.Take());
        EXPECT_EQ(pool.Take(), nullptr);
        for (PoolRecord* record : taken) pool.Give(record);
    });
    user.join();

    std::set<PoolRecord*> seen;
    for (int32_t i = 0; i < kRecords; ++i) {
        PoolRecord* record = pool.Take();
        ASSERT_NE(record, nullptr) << "after " << i;
        EXPECT_TRUE(seen.insert(record).second) << "handed out twice";
    }
    EXPECT_EQ(pool.Take(), nullptr);
    for (PoolRecord* record : seen) pool.Give(record);
}

// Tickets a thread took and gave back stay in its cache until it ends, and the thread that gave
// them back takes them all again, and no more; once it ends, every one can be taken again.
TEST(RecordPoolTest, TicketsAnEndedThreadKeptCanAllBeTakenAgain) {
    constexpr int32_t kTickets = 10;
    static TicketPool<struct TestTickets, 4>& pool = *new TicketPool<struct TestTickets, 4>;
    pool.Init(kTickets);
    std::thread user([&] {
        for (int32_t round = 0; round < 2; ++round) {
            for (int32_t i = 0; i < kTickets; ++i)
                EXPECT_TRUE(pool.Take()) << "round " << round << " ticket " << i;
            EXPECT_FALSE(pool.Take()) << "round " << round;
            for (int32_t i = 0; i < kTickets; ++i) pool.Give();
        }
    });
    user.join();

    for (int32_t i = 0; i < kTickets; ++i) ASSERT_TRUE(pool.Take()) << "after " << i;
    EXPECT_FALSE(pool.Take());
    for (int32_t i = 0; i < kTickets; ++i) pool.Give();
}

// A thread's cache belongs to one pool at a time: a second pool of the same type that takes it
// over first gives the first pool its batches back, so neither hands out the other's records
// or tickets.
TEST(RecordPoolTest, APoolTakingOverTheThreadsCacheGivesTheOtherItsBatches) {
    constexpr int32_t kRecords = 8;
    static RecordPool<PoolRecord, 4>& first = *new RecordPool<PoolRecord, 4>;
    static RecordPool<PoolRecord, 4>& second = *new RecordPool<PoolRecord, 4>;
    ASSERT_TRUE(first.Init(kRecords));
    ASSERT_TRUE(second.Init(kRecords));
    std::thread user([&] {
        PoolRecord* fromFirst = first.Take();
        PoolRecord* fromSecond = second.Take();
        ASSERT_NE(fromSecond, nullptr);
        EXPECT_LT(second.IndexOf(fromSecond), static_cast<uint32_t>(kRecords))
            << "a record of the other pool";
        std::vector<PoolRecord*> rest;
        for (int32_t i = 0; i < kRecords - 1; ++i) rest.push_back(first.Take());
        for (PoolRecord* record : rest) {
            ASSERT_NE(record, nullptr) << "the first pool lost the batch its cache held";
            EXPECT_LT(first.IndexOf(record), static_cast<uint32_t>(kRecords));
        }
        EXPECT_EQ(first.Take(), nullptr);
        for (PoolRecord* record : rest) first.Give(record);
        first.Give(fromFirst);
        second.Give(fromSecond);
    });
    user.join();

    static TicketPool<struct SharedTickets, 4>& left = *new TicketPool<struct SharedTickets, 4>;
    static TicketPool<struct SharedTickets, 4>& right = *new TicketPool<struct SharedTickets, 4>;
    left.Init(4);
    right.Init(1);
    std::thread tickets([&] {
        EXPECT_TRUE(left.Take());
        EXPECT_TRUE(right.Take());
        EXPECT_FALSE(right.Take()) << "the other pool's tickets counted as this one's";
        for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(left.Take()) << "ticket " << i;
        EXPECT_FALSE(left.Take());
        for (int32_t i = 0; i < 4; ++i) left.Give();
        right.Give();
    });
    tickets.join();
}

// What a thread gave back stays in its cache, out of other threads' reach, until the thread
// ends; a pool of batches of one keeps nothing back.
TEST(RecordPoolTest, AThreadsCacheKeepsItsBatchUntilTheThreadEnds) {
    constexpr int32_t kRecords = 8;
    static RecordPool<PoolRecord, 4>& cached = *new RecordPool<PoolRecord, 4>;
    static RecordPool<PoolRecord, 1>& scarce = *new RecordPool<PoolRecord, 1>;
    ASSERT_TRUE(cached.Init(kRecords));
    ASSERT_TRUE(scarce.Init(kRecords));
    auto takeAll = [](auto& pool) {
        std::vector<PoolRecord*> taken;
        while (PoolRecord* record = pool.Take()) taken.push_back(record);
        for (PoolRecord* record : taken) pool.Give(record);
        return static_cast<int32_t>(taken.size());
    };
    std::thread user([&] {
        cached.Give(cached.Take());
        scarce.Give(scarce.Take());
        std::thread other([&] {
            EXPECT_EQ(takeAll(cached), kRecords - 4) << "the user's batch is in its cache";
            EXPECT_EQ(takeAll(scarce), kRecords);
        });
        other.join();
    });
    user.join();
    EXPECT_EQ(takeAll(cached), kRecords);
}

}  // namespace
