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

// Tickets a thread took and gave back stay in its cache until it ends; then every one can be
// taken again, and no more.
TEST(RecordPoolTest, TicketsAnEndedThreadKeptCanAllBeTakenAgain) {
    constexpr int32_t kTickets = 10;
    static TicketPool<struct TestTickets, 4>& pool = *new TicketPool<struct TestTickets, 4>;
    pool.Init(kTickets);
    std::thread user([&] {
        for (int32_t i = 0; i < kTickets; ++i) EXPECT_TRUE(pool.Take()) << "ticket " << i;
        EXPECT_FALSE(pool.Take());
        for (int32_t i = 0; i < kTickets; ++i) pool.Give();
    });
    user.join();

    for (int32_t i = 0; i < kTickets; ++i) ASSERT_TRUE(pool.Take()) << "after " << i;
    EXPECT_FALSE(pool.Take());
    for (int32_t i = 0; i < kTickets; ++i) pool.Give();
}

}  // namespace
