/*
 * Follows one stored set from Store through Matches to Release, then fills the cache to its last
 * slot.
 */
#include <gtest/gtest.h>

#include "targeting/interaction/interaction_set_cache.h"

namespace {

TEST(InteractionSetCache, AStoredSetMatchesUntilReleasedAndAFullCacheGivesNoHandle) {
    InteractionSetCache cache;
    uint64_t set[InteractionSetCache::kWords] = {};
    set[2] = 0x5;
    const uint32_t limit = 512;
    const int32_t handle = *InteractionSetCache::Store(&cache, &limit, set);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(cache.slots[handle].limit, 512u);
    EXPECT_TRUE(InteractionSetCache::Matches(&cache, handle, set));
    EXPECT_TRUE(InteractionSetCache::Matches(&cache, handle | 0x10000, set)) << "the low 16 bits count";
    // Changes the caller's array only; the cache compares against its own copy, so the match fails
    // until the word is restored.
    set[134] = 1;
    EXPECT_FALSE(InteractionSetCache::Matches(&cache, handle, set)) << "the last word differs";
    set[134] = 0;
    EXPECT_FALSE(InteractionSetCache::Matches(&cache, -1, set));
    InteractionSetCache::Release(&cache, handle);
    EXPECT_FALSE(InteractionSetCache::Matches(&cache, handle, set)) << "released";
    InteractionSetCache::Release(&cache, -1);

    // Equal sets are not merged, so each Store takes a slot of its own. Starting again at 0 shows
    // that the released slot is reused.
    for (int32_t i = 0; i < InteractionSetCache::kCapacity; ++i)
        EXPECT_EQ(*InteractionSetCache::Store(&cache, &limit, set), i);
    EXPECT_EQ(*InteractionSetCache::Store(&cache, &limit, set), -1) << "full";
}

}  // namespace
