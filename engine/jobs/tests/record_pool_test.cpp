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

}  // namespace
