/*
 * Tests how JSON text becomes sight grids that are found by key through the data record registry.
 * Load parses the text, AddFromData builds and files a grid or gives a reason for refusing it, and
 * FindVariantRecord looks the grid up again. TearDown resets the grid records, so no grid is
 * carried over into the next test.
 */
#include "navigation/sight/sight_grid_records.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/name_hash.h"
#include "engine/data/named_records.h"
#include "engine/data/tests/json_data.h"
#include "navigation/sight/sight_profile.h"
#include "tasks/data_record_registry.h"

namespace {

constexpr uint64_t kOtherKey = 0x51647751647751;

class SightGridRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {}
    void TearDown() override { SightGridRecords::Reset(); }
    // Every call loads into the same json_, so a returned tree is used up by AddFromData before
    // the next Load.
    const PropertyTree* Load(const std::string& text) {
        json_.Load(text, "sight.json");
        return json_.Root();
    }

    JsonData json_;
};

// A grid from the data is found by its key through the registry, every cell one profile with
// the data's samples and defaults for what the data leaves out; once every grid is gone the
// registry is no longer filed.
TEST_F(SightGridRecordsTest, AGridIsFoundByItsKeyAndResetUnfilesTheRegistry) {
    const char* why = nullptr;
    ASSERT_TRUE(SightGridRecords::AddFromData(
        kDefaultSightKey, Load(R"({"view": [[0, 1, 1, 1], [12.5, 4, 3, 2]], "scale": 2})"), &why));
    ASSERT_TRUE(SightGridRecords::AddFromData(
        kOtherKey,
        Load(R"({"view": [[0, 1, 1, 1], [8, 2, 2, 2]], "secondaryView": [[0, 0, 0, 0], [3, 1, 1, 1]],
                           "candidateRange": 5, "primaryEnabled": false})"),
        &why));
    EXPECT_EQ(GetDataRecordRegistry(), GameDataRecords::Registry());

    const VariantRecord* grid = FindVariantRecord(kDefaultSightKey);
    ASSERT_NE(grid, nullptr);
    const SightProfile* profile = VariantRecord::Get(grid, 3, 7);
    ASSERT_NE(profile, nullptr);
    // The same pointer in two distant cells shows that the cells share one profile instead of
    // holding copies.
    EXPECT_EQ(VariantRecord::Get(grid, 0, 0), profile);
    ASSERT_EQ(profile->primaryView.points->count, 2);
    EXPECT_FLOAT_EQ(profile->primaryView.points->points[1].distance, 12.5f);
    EXPECT_FLOAT_EQ(profile->primaryView.points->points[1].down, 2.0f);
    EXPECT_EQ(profile->secondaryView.points->points[1].halfWidth, 4.0f) << "the view serves both";
    // The data gives no candidateRange here, and the range equals the distance of the last view
    // sample, 12.5.
    EXPECT_FLOAT_EQ(profile->candidateRange, 12.5f);
    EXPECT_FLOAT_EQ(profile->scale, 2.0f);
    EXPECT_FLOAT_EQ(profile->heightScale, 1.0f);
    EXPECT_EQ(profile->primaryEnabled, 1);

    const SightProfile* other = VariantRecord::Get(FindVariantRecord(kOtherKey), 0, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_FLOAT_EQ(other->secondaryView.points->points[1].distance, 3.0f);
    // A range given in the data wins over the view: 5, although the view reaches 8.
    EXPECT_FLOAT_EQ(other->candidateRange, 5.0f);
    EXPECT_EQ(other->primaryEnabled, 0);

    SightGridRecords::Reset();
    EXPECT_EQ(SightGridRecords::Count(), 0);
    EXPECT_EQ(GetDataRecordRegistry(), nullptr);
}

TEST_F(SightGridRecordsTest, BadViewsAreRefusedAndLeaveNothingFiled) {
    // Each text breaks one rule: no view, a single sample, a distance that does not grow, a
    // negative extent, a sample of three numbers, a word in place of a number, a secondary view
    // that is no list, and a negative range.
    const char* kBad[] = {
        R"({})",
        R"({"view": [[0, 1, 1, 1]]})",
        R"({"view": [[0, 1, 1, 1], [0, 2, 2, 2]]})",
        R"({"view": [[0, 1, 1, 1], [5, -2, 2, 2]]})",
        R"({"view": [[0, 1, 1], [5, 2, 2, 2]]})",
        R"({"view": [[0, 1, 1, 1], [5, "wide", 2, 2]]})",
        R"({"view": [[0, 1, 1, 1], [5, 2, 2, 2]], "secondaryView": 3})",
        R"({"view": [[0, 1, 1, 1], [5, 2, 2, 2]], "candidateRange": -1})",
    };
    for (const char* text : kBad) {
        // Starting from null in each pass keeps the reason of an earlier refusal from satisfying
        // the check below.
        const char* why = nullptr;
        EXPECT_FALSE(SightGridRecords::AddFromData(kDefaultSightKey, Load(text), &why)) << text;
        EXPECT_NE(why, nullptr) << text;
    }
    EXPECT_EQ(SightGridRecords::Count(), 0);
    EXPECT_EQ(FindVariantRecord(kDefaultSightKey), nullptr);
}

}  // namespace
