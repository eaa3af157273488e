#include <gtest/gtest.h>

#include "families/family_a_record.h"

namespace {

TEST(FamilyARecord, HoldsAtMostFourPoints) {
    FamilyARecord record{};
    for (uint32_t i = 0; i < FamilyARecord::kMaxPoints; ++i)
        ASSERT_TRUE(FamilyARecord::AddPoint(&record, i, i * 10, {float(i), 0, 0, 1}));
    EXPECT_FALSE(FamilyARecord::AddPoint(&record, 9, 9, {9, 9, 9, 1}));
    EXPECT_EQ(record.pointCount, 4u);
    EXPECT_EQ(record.points[3].value, 30u);
    EXPECT_EQ(record.points[3].position.x, 3.0f);
}

}  // namespace
