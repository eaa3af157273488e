#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/frame/phase_5_jobs.h"
#include "engine/memory/memory.h"

namespace {

class KeySetTest : public ::testing::Test {
protected:
    void Make(uint32_t capacity) { ASSERT_TRUE(KeySet::Init(&set_, capacity, nullptr)); }
    void TearDown() override { KeySet::Release(&set_); }

    uint32_t SlotOf(const KeySetEntry* entry) const { return static_cast<uint32_t>(entry - set_.entries); }

    KeySet set_ = {};
};

TEST_F(KeySetTest, InitMarksEverySlotEmptyAndCoversTheBitsetInWholeWords) {
    Make(70);
    EXPECT_EQ(set_.count, 0u);
    for (uint32_t i = 0; i < 70; ++i) {
        EXPECT_EQ(set_.entries[i].hash, kKeySetEmpty);
        EXPECT_FALSE(KeySet::IsOccupied(&set_, i));
    }
    EXPECT_EQ(set_.occupied[1], 0u);  // 70 slots take two words
}

// A table of insertions into 8 slots: the slot each key ends in, and the slot Insert returns.
TEST_F(KeySetTest, RobinHoodInsertionPlacesAndDisplacesKeys) {
    Make(8);
    struct Case {
        uint64_t key;
        uint32_t returned;
    };
    // 3 and 11 share home 3, so 11 lands in 4; 4 and 12 then probe past it without a swap,
    // as the records they meet are no closer to home; 15 wraps from 7 to 0.
    const Case cases[] = {{3, 3}, {11, 4}, {4, 5}, {12, 6}, {7, 7}, {15, 0}};
    for (const Case& c : cases) {
        const KeySetEntry* entry = KeySet::Insert(&set_, c.key, 1);
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(SlotOf(entry), c.returned) << c.key;
        EXPECT_EQ(entry->key, c.key);
    }
    EXPECT_EQ(set_.count, 6u);
    for (const Case& c : cases) EXPECT_NE(KeySet::Find(&set_, c.key), nullptr) << c.key;
    EXPECT_EQ(KeySet::Find(&set_, 19), nullptr);  // home 3: stops at slot 5, whose record is nearer home
}

TEST_F(KeySetTest, RicherRecordIsDisplacedAndTheNewKeyTakesItsSlot) {
    Make(8);
    KeySet::Insert(&set_, 2, 1);   // home 2, distance 0
    KeySet::Insert(&set_, 3, 1);   // home 3, distance 0
    KeySet::Insert(&set_, 10, 1);  // home 2: probes to 3 with distance 1 > 0, takes slot 3
    const KeySetEntry* found = KeySet::Find(&set_, 10);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SlotOf(found), 3u);
    const KeySetEntry* moved = KeySet::Find(&set_, 3);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(SlotOf(moved), 4u);
    EXPECT_EQ(KeySet::ProbeDistance(&set_, moved->hash, 4), 1u);
}

TEST_F(KeySetTest, ExistingKeyChangesNothingAndReturnsItsSlot) {
    Make(8);
    const KeySetEntry* first = KeySet::Insert(&set_, 5, 1);
    KeySet::Insert(&set_, 13, 1);
    const KeySetEntry* again = KeySet::Insert(&set_, 5, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->flag, 1);
    EXPECT_EQ(set_.count, 2u);
}

TEST_F(KeySetTest, InsertionPastTheEndSlotWrapsToSlotZero) {
    Make(8);
    KeySet::Insert(&set_, 7, 1);
    const KeySetEntry* wrapped = KeySet::Insert(&set_, 15, 1);
    EXPECT_EQ(SlotOf(wrapped), 0u);
    EXPECT_EQ(KeySet::ProbeDistance(&set_, 15, 0), 1u);
    EXPECT_NE(KeySet::Find(&set_, 15), nullptr);
}

TEST_F(KeySetTest, FullSetRefusesANewKeyButStillFindsTheOldOnes) {
    Make(4);
    for (uint64_t key : {0u, 4u, 8u, 12u}) ASSERT_NE(KeySet::Insert(&set_, key, 1), nullptr);
    EXPECT_EQ(KeySet::Insert(&set_, 16, 1), nullptr);
    EXPECT_NE(KeySet::Insert(&set_, 8, 1), nullptr);
    EXPECT_EQ(set_.count, 4u);
    EXPECT_EQ(KeySet::Find(&set_, 16), nullptr);
}

// The empty marker is only a hash value; emptiness comes from the bitset.
TEST_F(KeySetTest, KeyEqualToTheEmptyMarkerIsStoredAndFound) {
    Make(8);
    ASSERT_NE(KeySet::Insert(&set_, kKeySetEmpty, 1), nullptr);
    EXPECT_NE(KeySet::Find(&set_, kKeySetEmpty), nullptr);
    EXPECT_EQ(set_.count, 1u);
}

TEST(KeySetInitTest, FailedAllocationKeepsNothing) {
    class NoMemory final : public Allocator {
    public:
        void* Alloc(size_t, size_t) override { return nullptr; }
        void Free(void*, size_t, size_t) override {}
    } heap;
    KeySet set = {};
    EXPECT_FALSE(KeySet::Init(&set, 16, &heap));
    EXPECT_EQ(set.entries, nullptr);
    EXPECT_EQ(KeySet::Insert(&set, 1, 1), nullptr);
    EXPECT_EQ(KeySet::Find(&set, 1), nullptr);
}

}  // namespace
