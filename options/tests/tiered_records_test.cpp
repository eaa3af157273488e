/*
 * Checks how each mode's tier picks the record its getter returns, and how one level setting can
 * be split by category. The record tests put a record under one tier, point a mode at that tier
 * and compare addresses, so a copy or a default would be noticed. All of this state is global:
 * each test resets it at both ends, and records set from a test's stack are replaced with nullptr
 * before the test returns.
 */
#include "options/tiered_records.h"

#include "options/level_settings.h"
#include "options/tier_record0.h"
#include "options/tier_record1.h"
#include "options/tier_record2.h"
#include "options/tier_record4.h"

#include <gtest/gtest.h>

namespace {

TEST(TieredRecordsTest, KeepsTiersInRangeAndFormatsThem) {
    TieredRecords::Reset();
    EXPECT_STREQ(TieredRecords::StatusText(), "");
    // The rows probe both edges: modes 0 and 4 are taken while 5 and -1 are refused, and with a
    // valid mode the tiers 5 and -1 are refused.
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
    // One number per mode in mode order: the 4 comes from {0, 4} and the final 2 from {4, 2};
    // refused rows left no trace.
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

TEST(TieredRecordsTest, TheKind2RecordIsTheOneOfTierMode2) {
    TieredRecords::Reset();
    const TierRecord2 record{5.0f, 6.0f, 1.5f};
    SetTierRecord2(3, &record);
    TieredRecords::SetCurrentTier(1, 3);
    EXPECT_FLOAT_EQ(GetTierRecord2()->counterFactor, 1.0f) << "another mode's tier reads the default";
    TieredRecords::SetCurrentTier(2, 3);
    EXPECT_EQ(GetTierRecord2(), &record);
    SetTierRecord2(3, nullptr);
    TieredRecords::Reset();
}

// Each kind is its own category: the tier of another mode never picks its record.
TEST(TieredRecordsTest, TheKind0AndKind4RecordsFollowTheirOwnModes) {
    TieredRecords::Reset();
    const TierRecord0 zero{};
    const TierRecord4 four{1, 2.0f, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f}};
    SetTierRecord0(1, &zero);
    SetTierRecord4(1, &four);
    TieredRecords::SetCurrentTier(0, 1);
    EXPECT_EQ(GetTierRecord0(), &zero);
    EXPECT_NE(GetTierRecord4(), &four) << "mode 0's tier is not kind 4's";
    TieredRecords::SetCurrentTier(0, 0);
    TieredRecords::SetCurrentTier(4, 1);
    EXPECT_EQ(GetTierRecord4(), &four);
    EXPECT_NE(GetTierRecord0(), &zero);
    SetTierRecord0(1, nullptr);
    SetTierRecord4(1, nullptr);
    TieredRecords::Reset();
}

TEST(LevelSettingsTest, SettingSixHandsEachCategoryItsOwnLevel) {
    LevelSettings::Reset();
    // Category 2's own level 4 stays hidden behind the plain setting, 2 after a reset, until
    // kPerCategory is chosen.
    LevelSettings::SetCategoryLevel(2, 4);
    EXPECT_EQ(GetCategoryLevelSetting(2), 2) << "a plain setting is every category's";
    LevelSettings::SetLevelSetting(LevelSettings::kPerCategory);
    EXPECT_EQ(GetCategoryLevelSetting(2), 4);
    EXPECT_EQ(GetCategoryLevelSetting(0), 2);
    EXPECT_EQ(GetCategoryLevelSetting(5), 6) << "no such category";
    LevelSettings::Reset();
}

}  // namespace
