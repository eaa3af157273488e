/*
 * Checks that HazardRecord::Init writes its defaults over memory that held something else.
 */
#include "engine/render/hazard_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

TEST(HazardRecordTest, InitGivesTheDefaults) {
    HazardRecord record;
    // Every byte starts as 0xff, which makes the floats NaN and the low flag bits set, so a
    // checked field that Init skipped would fail its comparison.
    std::memset(static_cast<void*>(&record), 0xff, sizeof record);
    HazardRecord::Init(&record);
    EXPECT_EQ(record.position.x, 0.0f);
    EXPECT_EQ(record.counters[1], 0);
    EXPECT_EQ(record.weights[0], 1.0f);
    EXPECT_EQ(record.weights[1], 0.0f);
    EXPECT_EQ(record.enabled, 1);
    const float expected[] = {5.0f, 1.0f, 8.0f, 3.0f, 0.3f, 1.0f, -1.0f};
    for (int i = 0; i < HazardRecord::kParameterCount; ++i) EXPECT_EQ(record.parameters[i], expected[i]) << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(record.parameters[4]), 0x3e99999au);
    EXPECT_EQ(record.flags & 0x3, 0);
}

}  // namespace
