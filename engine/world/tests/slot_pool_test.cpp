/*
 * Checks a fixed-capacity record pool from set-up to exhaustion, reuse and failed set-up. Pool
 * pairs Construct and Init with Destroy, so a test body gets a ready pool and scope ends it. Alloc
 * sets a bit in the occupancy words and Free clears it; the tests compare those bits with inUse
 * and with the record addresses.
 */
#include "engine/world/slot_pool.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/assert.h"

namespace {

struct Pool {
    // The result is checked with EXPECT because the fatal ASSERT macros return from the function,
    // which a constructor does not allow.
    explicit Pool(uint64_t capacity, uint64_t size = 40, uint64_t alignment = 16) {
        SlotPool::Construct(&pool);
        const HeapTag tag{0, 0};
        EXPECT_TRUE(SlotPool::Init(&pool, capacity, size, &tag, alignment));
    }
    ~Pool() { SlotPool::Destroy(&pool); }
    SlotPool pool;
};

TEST(SlotPoolTest, InitSetsTheMembersCallersRead) {
    Pool p(128);
    EXPECT_NE(p.pool.base, nullptr);
    EXPECT_EQ(p.pool.capacity, 128u);
    EXPECT_EQ(p.pool.inUse, 0u);
    EXPECT_EQ(p.pool.stride, 48u) << "40 bytes rounded up to 16";
    EXPECT_EQ(p.pool.occupancy.bitCount, 128u);
    EXPECT_EQ(p.pool.occupancy.wordCount, 2u);
    EXPECT_EQ(p.pool.occupancy.words[0] | p.pool.occupancy.words[1], 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.pool.base) % 16, 0u);
}

TEST(SlotPoolTest, AllocUntilFullThenNull) {
    // Slots 0 to 69 fill word 0 and use bits 0 to 5 of word 1, so shifting word 1 right by 6 must
    // leave 0.
    Pool p(70);  // a last word that is only partly used
    std::set<uint32_t> indexes;
    for (int i = 0; i < 70; ++i) {
        void* record = SlotPool::Alloc(&p.pool);
        ASSERT_NE(record, nullptr);
        const uint32_t index = SlotPool::IndexOf(&p.pool, record);
        EXPECT_EQ(SlotPool::RecordAt(&p.pool, index), record);
        EXPECT_TRUE(p.pool.occupancy.Test(index));
        indexes.insert(index);
    }
    // The set is sorted and drops duplicates, so 70 entries with 69 as the largest prove that each
    // index from 0 to 69 came up exactly once.
    EXPECT_EQ(indexes.size(), 70u);
    EXPECT_EQ(*indexes.rbegin(), 69u);
    EXPECT_TRUE(p.pool.IsFull());
    EXPECT_EQ(SlotPool::Alloc(&p.pool), nullptr);
    EXPECT_EQ(p.pool.occupancy.words[1] >> 6, 0u) << "no bit at or past the bit count";
}

TEST(SlotPoolTest, FreeClearsTheBitAndTheRecordIsReused) {
    Pool p(128);
    void* a = SlotPool::Alloc(&p.pool);
    void* b = SlotPool::Alloc(&p.pool);
    const uint32_t ia = SlotPool::IndexOf(&p.pool, a);
    SlotPool::Free(&p.pool, a, 1);
    EXPECT_FALSE(p.pool.occupancy.Test(ia));
    EXPECT_TRUE(p.pool.occupancy.Test(SlotPool::IndexOf(&p.pool, b)));
    EXPECT_EQ(p.pool.inUse, 1u);
    EXPECT_EQ(SlotPool::Alloc(&p.pool), a);
}

TEST(SlotPoolTest, FreeOfAFreeOrForeignRecordIsAFailedCheck) {
    ScopedAssertThrow throwing;
    Pool p(8);
    void* a = SlotPool::Alloc(&p.pool);
    SlotPool::Free(&p.pool, a, 1);
    EXPECT_THROW(SlotPool::Free(&p.pool, a, 1), AssertionFailure);
    int foreign = 0;
    EXPECT_THROW(SlotPool::Free(&p.pool, &foreign, 1), AssertionFailure);
    EXPECT_EQ(p.pool.inUse, 0u);
}

class NoMemory : public Allocator {
public:
    void* Alloc(size_t, size_t) override { return nullptr; }
    void Free(void*, size_t, size_t) override {}
};

TEST(SlotPoolTest, InitWithoutMemoryLeavesAnEmptyPool) {
    NoMemory none;
    const int32_t id = 77;
    HeapRegistry::Register(&id, &none);
    SlotPool pool;
    SlotPool::Construct(&pool);
    const HeapTag tag{id, 0};
    EXPECT_FALSE(SlotPool::Init(&pool, 16, 32, &tag, 16));
    EXPECT_EQ(pool.base, nullptr);
    EXPECT_EQ(SlotPool::Alloc(&pool), nullptr);
    // Null replaces the entry before the local allocator leaves scope, so id 77 does not keep
    // pointing at it.
    HeapRegistry::Register(&id, nullptr);
}

}  // namespace
