/*
 * Exercises the wound registry through its public calls: the start-up state, a wound's path from
 * Apply to Refresh, the reuse of entries and the item limit. Each test has a registry of its own,
 * so the program's global one is not touched. Setup still gives them all the same lock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/effects/wound_effects.h"
#include "engine/world/entity.h"

namespace {

class WoundRegistryTest : public ::testing::Test {
protected:
    // Must come before the other calls: the new registry's lock pointer is null until Setup fills
    // it, and calls without a lock do nothing.
    void SetUp() override { WoundEffects::Setup(registry_.get()); }
    std::unique_ptr<WoundRegistry> registry_ = std::make_unique<WoundRegistry>();
    WorldEntity body_;
};

TEST_F(WoundRegistryTest, StartsWithEveryEntryFreeAndEverySlotEmpty) {
    for (const WoundEntry& entry : registry_->entries) {
        // The mask 0x03 covers the in-use and stale bits together.
        EXPECT_EQ(entry.flags & 0x03, 0);
        for (uint16_t slot : entry.slots) EXPECT_EQ(slot, WoundEntry::kEmptySlot);
    }
    EXPECT_EQ(registry_->counter, 0);
    EXPECT_EQ(registry_->pointer, nullptr);
    WoundEntry entry;
    EXPECT_FALSE(WoundEffects::Find(registry_.get(), &body_, &entry));
}

TEST_F(WoundRegistryTest, AWoundSitsInItsSlotAtTheAnchorAndIsPushedOnceByARefresh) {
    // Slot 32 is one past the last, and the next two calls pass a zero key and a null body. All
    // three are refused before an entry is claimed.
    EXPECT_FALSE(WoundEffects::Apply(registry_.get(), &body_, 0x77, 32));
    EXPECT_FALSE(WoundEffects::Apply(registry_.get(), &body_, 0, 3));
    EXPECT_FALSE(WoundEffects::Apply(registry_.get(), nullptr, 0x77, 3));
    // The anchor is set first because Apply copies it into the slot at that moment. Setting 9
    // afterwards would leave slot 3 at 0.
    ASSERT_TRUE(WoundEffects::SetSlot(registry_.get(), &body_, 9));
    ASSERT_TRUE(WoundEffects::Apply(registry_.get(), &body_, 0x77, 3));
    WoundEntry entry;
    ASSERT_TRUE(WoundEffects::Find(registry_.get(), &body_, &entry));
    EXPECT_EQ(entry.effectKeys[3], 0x77u);
    EXPECT_EQ(entry.slots[3], 9);
    EXPECT_EQ(entry.slots[2], WoundEntry::kEmptySlot);
    EXPECT_NE(entry.flags & WoundEntry::kStale, 0);

    WoundEffects::Refresh(registry_.get(), &body_, 0);  // not a push
    EXPECT_EQ(registry_->counter, 0);
    // Apply left the stale bit set, so the first of these two calls clears it and counts 1. The
    // second finds it clear and counts nothing.
    WoundEffects::Refresh(registry_.get(), &body_, 1);
    WoundEffects::Refresh(registry_.get(), &body_, 1);  // nothing changed since
    EXPECT_EQ(registry_->counter, 1);
    ASSERT_TRUE(WoundEffects::Find(registry_.get(), &body_, &entry));
    EXPECT_EQ(entry.flags & WoundEntry::kStale, 0);
}

TEST_F(WoundRegistryTest, FortyEightBodiesFillItAndAGoneBodysEntryIsTakenAgain) {
    std::vector<std::unique_ptr<WorldEntity>> bodies;
    for (int32_t i = 0; i < WoundRegistry::kEntryCount; ++i) {
        bodies.push_back(std::make_unique<WorldEntity>());
        ASSERT_TRUE(WoundEffects::Apply(registry_.get(), bodies.back().get(), 0x10, 0));
    }
    // All 48 entries belong to living bodies at this point, so none can be claimed.
    EXPECT_FALSE(WoundEffects::Apply(registry_.get(), &body_, 0x10, 0));
    // Once the body is destroyed its handle stops resolving, which frees the entry although its
    // in-use bit is still set.
    bodies.front().reset();
    EXPECT_TRUE(WoundEffects::Apply(registry_.get(), &body_, 0x10, 0));
    WoundEntry entry;
    ASSERT_TRUE(WoundEffects::Find(registry_.get(), &body_, &entry));
    EXPECT_EQ(entry.effectKeys[1], 0u) << "the entry starts clean";
}

TEST_F(WoundRegistryTest, UpToFourItemsShowABodysWounds) {
    WorldEntity items[5];
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(WoundEffects::RegisterItem(registry_.get(), &body_, &items[i]));
    // Succeeds although all four places are taken, because RegisterItem looks for the item itself
    // before it looks for room.
    EXPECT_TRUE(WoundEffects::RegisterItem(registry_.get(), &body_, &items[0])) << "already registered";
    EXPECT_FALSE(WoundEffects::RegisterItem(registry_.get(), &body_, &items[4]));
    EXPECT_FALSE(WoundEffects::RegisterItem(registry_.get(), &body_, nullptr));
}

}  // namespace
