/*
 * Feeds blocking reasons, one per tick, into process-wide counters and checks the totals and the
 * line of text made from them. The counters are static, so the fixture resets them before and
 * after each test.
 */
#include "tasks/item_action_run_counts.h"

#include <gtest/gtest.h>

namespace {

class ItemActionRunCountsTest : public ::testing::Test {
protected:
    void SetUp() override { ItemActionRunCounts::Reset(); }
    void TearDown() override { ItemActionRunCounts::Reset(); }
};

// Reason 0 means that nothing blocked and goes to its own total. Six notes split into three clear
// ticks, two for the first reason and one for the second.
TEST_F(ItemActionRunCountsTest, EachReasonIsCountedInTheOrderItFirstHeld) {
    EXPECT_EQ(DescribeItemActions(), "") << "no tick, no line";
    for (uint64_t reason :
         {0xf56994867a3a6ee3ull, 0ull, 0x98c94a0b80ac037dull, 0xf56994867a3a6ee3ull, 0ull, 0ull})
        ItemActionRunCounts::NoteReason(reason);
    EXPECT_EQ(ItemActionRunCounts::ClearTicks(), 3u);
    const std::vector<ItemActionRunCounts::ReasonCount> reasons = ItemActionRunCounts::ReadReasons();
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons[0].reason, 0xf56994867a3a6ee3u);
    EXPECT_EQ(reasons[0].count, 2u);
    EXPECT_EQ(reasons[1].count, 1u);
    EXPECT_EQ(DescribeItemActions(),
              "6 ticks, 3 with nothing blocking; blocked by f56994867a3a6ee3 2, 98c94a0b80ac037d 1");

    ItemActionRunCounts::Reset();
    ItemActionRunCounts::NoteReason(0);
    EXPECT_EQ(DescribeItemActions(), "1 ticks, 1 with nothing blocking");
}

TEST_F(ItemActionRunCountsTest, ReasonsPastTheListAreCountedTogetherAndNoneIsLost) {
    constexpr uint64_t kDistinct = 60;
    for (uint64_t reason = 1; reason <= kDistinct; ++reason) ItemActionRunCounts::NoteReason(reason);
    // The repeat brings the total to 61 notes. Reason 60 has no entry of its own, so it joins the
    // shared remainder.
    ItemActionRunCounts::NoteReason(kDistinct);  // already past the list
    uint64_t counted = 0;
    for (const ItemActionRunCounts::ReasonCount& r : ItemActionRunCounts::ReadReasons()) counted += r.count;
    EXPECT_EQ(counted, kDistinct + 1);
    const std::vector<ItemActionRunCounts::ReasonCount> reasons = ItemActionRunCounts::ReadReasons();
    EXPECT_EQ(reasons.front().reason, 1u);
    // The list keeps the first 48; the rest are counted as reason 0.
    ASSERT_EQ(reasons.size(), 49u);
    EXPECT_EQ(reasons[47].reason, 48u);
    EXPECT_EQ(reasons.back().reason, 0u);
    // Twelve reasons did not fit (49 to 60) and one of them came twice: 60 - 48 + 1 = 13.
    EXPECT_EQ(reasons.back().count, kDistinct - 48 + 1);
}

}  // namespace
