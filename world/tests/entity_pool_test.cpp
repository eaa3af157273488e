/*
 * Exercises the entity pool's iterators by setting occupancy by hand and comparing the record
 * indexes a walk yields with expected lists. Enter marks a record used and fills it with an
 * entity's handle; Walk then takes a filtered iterator from Init to the index of End and returns
 * what it passed. The unfiltered bit iteration, positioning at a given bit and the callback helper
 * run against the same fixture, whose own mutex serves as the world lock.
 */
#include "world/entity_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/assert.h"

namespace {

class Member : public WorldEntity {};

// A 128-record entity pool whose records point at entities the fixture owns.
class EntityPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        SlotPool::Construct(&pool);
        const HeapTag tag{0, 0};
        ASSERT_TRUE(SlotPool::Init(&pool, 128, sizeof(EntityPoolRecord), &tag, 16));
    }
    void TearDown() override { SlotPool::Destroy(&pool); }

    // Enters an entity at record `index`, taking the record by its bit as the pool would.
    Member* Enter(uint32_t index, uint8_t poolFlags = 0, uint8_t pending = 0) {
        // Setting the bit directly lets a test pick the index, which an ordinary allocation would
        // not: index 70 is bit 6 of word 1. The pool's use count is raised by hand to stay in step
        // with the bits.
        pool.occupancy.words[index / 64] |= uint64_t{1} << (index % 64);
        ++pool.inUse;
        used.push_back(index);
        entities.push_back(std::make_unique<Member>());
        Member* entity = entities.back().get();
        entity->poolFlags = poolFlags;
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::RecordAt(&pool, index));
        *record = EntityPoolRecord{pending, entity->GetHandle(), {}};
        return entity;
    }
    std::vector<uint32_t> Walk(uint32_t filter) {
        std::vector<uint32_t> seen;
        EntityPoolIterator it;
        EntityPoolIterator::Init(&it, &pool, &lock, filter);
        const EntityPoolIterator end = EntityPool::End(&pool, &lock);
        // Ends compare by index, so a walk that stepped over the end would not stop here; the
        // check on 128 reports it.
        while (it.index != end.index) {
            EXPECT_LT(it.index, 128u) << "never past the end";
            EXPECT_NE(EntityPoolIterator::Deref(&it), nullptr);
            seen.push_back(it.index);
            EntityPoolIterator::Advance(&it);
        }
        return seen;
    }

    SlotPool pool;
    SharedMutex lock;
    std::vector<uint32_t> used;
    // Owned through pointers, so an entity keeps its address when the vector grows. The vector is
    // in order of entry, not of record index: entities[1] is the second one entered.
    std::vector<std::unique_ptr<Member>> entities;
};

using Indexes = std::vector<uint32_t>;

TEST_F(EntityPoolTest, EmptyPoolEndsAtOnce) {
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, &pool, &lock, EntityFilter::All | EntityFilter::IncludePending);
    EntityPoolIterator end;
    EntityPool::EndUnfiltered(&pool, &end);
    EXPECT_EQ(it.index, end.index);
    EXPECT_EQ(end.index, 128u);
    // 128 records fill two 64-bit words, numbered 0 and 1, so the end position stands in word 2.
    EXPECT_EQ(end.wordIndex, 2u);
    EntityPoolIterator::InitUnfiltered(&it, &pool);
    EXPECT_TRUE(it.AtEnd());
}

TEST_F(EntityPoolTest, WordBoundariesNeitherSkipNorRepeat) {
    // 63 is the last bit of word 0 and 64 the first of word 1. They are entered out of order to
    // show that the walk follows the bits, not the order of entry.
    for (uint32_t i : {127u, 0u, 64u, 63u}) Enter(i);
    EXPECT_EQ(Walk(EntityFilter::Default), (Indexes{0, 63, 64, 127}));

    EntityPoolIterator it;
    EntityPoolIterator::InitUnfiltered(&it, &pool);
    Indexes raw;
    for (; !it.AtEnd(); EntityPoolIterator::NextSetBit(&it)) raw.push_back(it.index);
    EXPECT_EQ(raw, (Indexes{0, 63, 64, 127}));
    EXPECT_EQ(it.lock, nullptr);
}

TEST_F(EntityPoolTest, EveryFilterOfTheTable) {
    Enter(1, 0);                                     // outside the distance order
    Enter(2, kDistanceManagedFlag);                  // awake
    Enter(3, kDistanceManagedFlag | kDormantFlag);   // dormant
    Enter(70, kDormantFlag);                         // Dormant alone does not count
    Enter(80, kDistanceManagedFlag, /*pending=*/1);  // entered this frame
    struct Case {
        uint32_t filter;
        Indexes expected;
    };
    // Bit 1 admits records outside the distance order, 2 the managed and awake, 4 the managed and
    // dormant. Bit 8 admits nothing by itself and lets pending records through where another bit
    // already takes them: 11 is 1 + 2 + 8, so record 80 joins as a managed, awake one.
    const Case cases[] = {
        {0, {}},  {1, {1, 70}},         {2, {2}},
        {4, {3}}, {3, {1, 2, 70}},      {7, {1, 2, 3, 70}},
        {8, {}},  {11, {1, 2, 70, 80}}, {15, {1, 2, 3, 70, 80}},
    };
    for (const Case& c : cases) EXPECT_EQ(Walk(c.filter), c.expected) << "filter " << c.filter;
}

TEST_F(EntityPoolTest, StaleRecordsAreSkippedByEveryFilter) {
    Enter(5);
    Enter(6);
    Enter(7);
    auto* deadRecord = static_cast<EntityPoolRecord*>(SlotPool::RecordAt(&pool, 6));
    auto* idZero = static_cast<EntityPoolRecord*>(SlotPool::RecordAt(&pool, 7));
    // The second entity entered is the one at record 6. Its occupancy bit stays set, so the walk
    // still reaches the record and has to drop it by its handle.
    entities[1].reset();    // destroyed: its slot holds nothing now
    idZero->handle.id = 0;  // id 0 never resolves, even on a live slot
    EXPECT_EQ(deadRecord->handle.Resolve(), nullptr);
    EXPECT_EQ(Walk(15), (Indexes{5}));
}

TEST_F(EntityPoolTest, InitAtPositionsOnTheFirstSetBitAtOrAfter) {
    for (uint32_t i : {3u, 64u, 100u}) Enter(i);
    struct Case {
        uint32_t bit;
        uint32_t expected;
    };
    // Bit 4 has no set bit after it in word 0, so the search moves on to 64. Starts at or past the
    // pool's size, even 500, give the end index 128.
    const Case cases[] = {{0, 3}, {3, 3}, {4, 64}, {64, 64}, {65, 100}, {101, 128}, {128, 128}, {500, 128}};
    for (const Case& c : cases) {
        EntityPoolIterator it;
        EntityPoolIterator::InitAt(&pool.occupancy, &it, c.bit);
        EXPECT_EQ(it.index, c.expected) << "bit " << c.bit;
    }
    EntityPoolIterator it;
    EntityPoolIterator::InitAt(&pool.occupancy, &it, 4);
    EXPECT_EQ(EntityPoolIterator::NextSetBit(&it), 100u);
    EXPECT_EQ(EntityPoolIterator::NextSetBit(&it), 128u);
}

TEST_F(EntityPoolTest, DerefOfAFreeRecordOrTheEndIsAFailedCheck) {
    ScopedAssertThrow throwing;
    Enter(9);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, &pool, &lock, EntityFilter::Default);
    // The iterator already stands on record 9, so its index is good but the record behind it is no
    // longer in use.
    SlotPool::Free(&pool, SlotPool::RecordAt(&pool, 9), 1);  // freed under the walk
    EXPECT_THROW(EntityPoolIterator::Deref(&it), AssertionFailure);
    EXPECT_THROW(EntityPoolIterator::SkipFiltered(&it), AssertionFailure);
    const EntityPoolIterator end = EntityPool::End(&pool, &lock);
    EXPECT_THROW(EntityPoolIterator::Deref(&end), AssertionFailure);
}

TEST_F(EntityPoolTest, RandomOccupancyIsVisitedOnceInOrder) {
    // The fixed seed gives the same occupancy on every run.
    std::mt19937 random(7);
    for (uint32_t i = 0; i < 128; ++i) {
        if (random() % 3 == 0) Enter(i);
    }
    Indexes sorted = used;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Walk(EntityFilter::Default), sorted);
}

TEST_F(EntityPoolTest, WalkHelperHoldsTheLockAndStopsEarly) {
    Enter(1);
    Enter(2);
    Enter(3);
    int depth = -1;
    const uint32_t visited = WalkEntityPool(&pool, &lock, EntityFilter::Default, [&](WorldEntity* entity) {
        depth = lock.SharedDepthOfThisThread();
        EXPECT_EQ(entity->touched.load(), 1);
        // Returning false stops the walk at the second entity, which is still counted: two are
        // visited and record 3 is never reached.
        return entity != entities[1].get();
    });
    EXPECT_EQ(visited, 2u);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(lock.SharedDepthOfThisThread(), 0) << "released on the early path";
}

}  // namespace
