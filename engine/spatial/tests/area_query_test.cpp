/*
 * Checks which areas a query lists, how it counts those that do not fit its list, and which areas
 * are refused. The areas and the run counters are shared by the whole process, so the fixture
 * resets them before and after each test.
 */
#include <gtest/gtest.h>

#include "engine/spatial/area_query.h"

namespace {

constexpr uint64_t kKey = 0xa39d12eadb97dc22;
constexpr uint64_t kOtherKey = 0x1234;

class AreaQueryTest : public ::testing::Test {
protected:
    void SetUp() override { AreaQuery::Reset(); }
    void TearDown() override { AreaQuery::Reset(); }
};

TEST_F(AreaQueryTest, AQueryListsTheAreasOfItsKeyThatHoldThePointBorderIncluded) {
    ASSERT_TRUE(AreaQuery::Add(kKey, Vec4{0, 0, 0, 1}, 2.0f));       // 0: holds the point
    ASSERT_TRUE(AreaQuery::Add(kOtherKey, Vec4{0, 0, 0, 1}, 5.0f));  // 1: another key
    ASSERT_TRUE(AreaQuery::Add(kKey, Vec4{10, 0, 0, 1}, 1.0f));      // 2: too far
    ASSERT_TRUE(AreaQuery::Add(kKey, Vec4{1, 2, 0, 1}, 2.0f));       // 3: the point on its border
    AreaQueryResult result;
    // The point lies 1 from area 0, inside its radius of 2, and exactly 2 from area 3, whose
    // radius is also 2.
    EXPECT_EQ(AreaQuery::Run(kKey, Vec4{1, 0, 0, 1}, &result), 2);
    ASSERT_EQ(result.count, 2);
    // The list holds indexes in the order of adding, counted over all keys, so the match after two
    // misses is 3.
    EXPECT_EQ(result.areas[0], 0);
    EXPECT_EQ(result.areas[1], 3);
    EXPECT_TRUE(result.HoldsAny());
    AreaQueryArea area;
    ASSERT_TRUE(AreaQuery::AreaAt(3, &area));
    EXPECT_FLOAT_EQ(area.centre.y, 2.0f);
    EXPECT_FALSE(AreaQuery::AreaAt(4, &area));

    EXPECT_EQ(AreaQuery::Run(kKey, Vec4{50, 0, 0, 1}, &result), 0);
    EXPECT_FALSE(result.HoldsAny()) << "a query that finds nothing leaves nothing of the last one";
    EXPECT_EQ(AreaQuery::RunCount(), 2u);
    // Both queries count as runs, but only the first found an area.
    EXPECT_EQ(AreaQuery::FoundCount(), 1u);
}

TEST_F(AreaQueryTest, AreasPastTheListsRoomAreCountedAndAFullOrFlatAreaIsRefused) {
    // The radii differ, yet each area holds the origin.
    for (int32_t i = 0; i < AreaQueryResult::kListCapacity + 2; ++i)
        ASSERT_TRUE(AreaQuery::Add(kKey, Vec4{0, 0, 0, 1}, 1.0f + static_cast<float>(i)));
    AreaQueryResult result;
    // Run returns the full number of matches, while the result's count stops at the list's room.
    EXPECT_EQ(AreaQuery::Run(kKey, Vec4{0, 0, 0, 1}, &result), AreaQueryResult::kListCapacity + 2);
    EXPECT_EQ(result.count, AreaQueryResult::kListCapacity);
    EXPECT_EQ(result.areas[AreaQueryResult::kListCapacity - 1], AreaQueryResult::kListCapacity - 1);

    EXPECT_FALSE(AreaQuery::Add(kKey, Vec4{}, 0.0f));
    EXPECT_FALSE(AreaQuery::Add(kKey, Vec4{}, -1.0f));
    // Fills the table up; the refused Add ends the loop.
    while (AreaQuery::Add(kKey, Vec4{100, 0, 0, 1}, 1.0f)) {
    }
    // The areas round the origin do not reach this point, so only the ones the loop added are
    // found.
    EXPECT_EQ(AreaQuery::Run(kKey, Vec4{100, 0, 0, 1}, &result),
              AreaQuery::kCapacity - (AreaQueryResult::kListCapacity + 2));
}

}  // namespace
