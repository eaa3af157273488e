#include "options/tiered_records.h"

#include "options/tier_record1.h"

#include <gtest/gtest.h>

namespace {

TEST(TieredRecordsTest, KeepsTiersInRangeAndFormatsThem) {
    TieredRecords::Reset();
    EXPECT_STREQ(TieredRecords::StatusText(), "");
    const struct {
        int32_t mode;
        int32_t tier;
        bool accepted;
    } cases[] = {{0, 4, true}, {4, 2, true}, {5, 1, false}, {-1, 1, false}, {2, 5, false}, {2, -1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(TieredRecords::SetCurrentTier(c.mode, c.tier), c.accepted) << c.mode;
    EXPECT_EQ(TieredRecords::CurrentTier(0), 4);
    EXPECT_EQ(TieredRecords::CurrentTier(2), 0) << "a rejected tier leaves the mode alone";
    EXPECT_EQ(TieredRecords::CurrentTier(7), 0);
    TieredRecords::FrameStep();
    EXPECT_STREQ(TieredRecords::StatusText(), "tiers 4 0 0 0 2");
    TieredRecords::Reset();
}

// The kind-1 record follows tier mode 1; a tier without its own reads the default.
TEST(TieredRecordsTest, TheKind1RecordIsTheOneOfTierMode1) {
    TieredRecords::Reset();
    const TierRecord1 record{1, 1};
    SetTierRecord1(2, &record);
    EXPECT_EQ(GetTierRecord1()->lightBlasts, 0) << "tier 0 has no record of its own";
    TieredRecords::SetCurrentTier(0, 2);
    EXPECT_EQ(GetTierRecord1()->lightBlasts, 0) << "another mode's tier";
    TieredRecords::SetCurrentTier(1, 2);
    EXPECT_EQ(GetTierRecord1(), &record);
    SetTierRecord1(2, nullptr);
    EXPECT_EQ(GetTierRecord1()->lightBlasts, 0);
    TieredRecords::Reset();
}

}  // namespace
