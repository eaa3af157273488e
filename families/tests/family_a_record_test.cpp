/*
 * Checks the fixed-capacity point list of a record and the values its initialiser writes. Both
 * tests work on a local record through static functions that take its address. The second also
 * depends on a process-wide engine flag, which has to be set before the initialiser runs because
 * the result is stored in the record.
 */
#include <gtest/gtest.h>

#include "families/family_a_record.h"

#include <cstring>

#include "engine/actors/family_a_requests.h"

namespace {

TEST(FamilyARecord, HoldsAtMostFourPoints) {
    FamilyARecord record{};
    // Each point gets distinct numbers, so the last one (i = 3) must hold value 30 and x 3.0.
    for (uint32_t i = 0; i < FamilyARecord::kMaxPoints; ++i)
        ASSERT_TRUE(FamilyARecord::AddPoint(&record, i, i * 10, {float(i), 0, 0, 1}));
    // A refused point must change nothing: the count stays at 4 and the last slot keeps 30, not 9.
    EXPECT_FALSE(FamilyARecord::AddPoint(&record, 9, 9, {9, 9, 9, 1}));
    EXPECT_EQ(record.pointCount, 4u);
    EXPECT_EQ(record.points[3].value, 30u);
    EXPECT_EQ(record.points[3].position.x, 3.0f);
}

TEST(FamilyARecord, InitGivesEveryDefault) {
    FamilyARecord record;
    // Filling with 0xab first makes a field that Init skips show up as garbage instead of passing
    // as a lucky zero.
    std::memset(static_cast<void*>(&record), 0xab, sizeof(record));
    FamilyARequests::SetEngineFlag(false);
    ASSERT_EQ(FamilyARecord::Init(&record), &record);
    // Flipping the flag only after Init shows that engineFlag holds the answer from the time of
    // the call.
    FamilyARequests::SetEngineFlag(true);
    const Vec4 a = FamilyARequests::kDefaultVectorA;
    const Vec4 b = FamilyARequests::kDefaultVectorB;
    EXPECT_EQ(record.firstVector, Vec4{});
    EXPECT_EQ(record.secondVector, a);
    // Joined with OR, the fields give zero only if each of them is zero.
    EXPECT_EQ(record.words[0] | record.words[1], 0u);
    EXPECT_EQ(record.thirdVector, Vec4{});
    EXPECT_EQ(record.fourthVector, a);
    EXPECT_EQ(record.index, -1);
    EXPECT_EQ(record.amount, 0.0f);
    EXPECT_EQ(record.mask, 0x7f0000u);
    EXPECT_EQ(record.pointer, nullptr);
    EXPECT_EQ(record.count | record.furtherField | record.scalePad | record.shortCount, 0u);
    EXPECT_EQ(record.scale, 1.0f);
    // Unused slots are checked too: with pointCount at 0, their position is still vector b, not
    // zero.
    for (const FamilyARecord::Point& point : record.points) {
        EXPECT_EQ(point.word, 0u);
        EXPECT_EQ(point.value, 0u);
        EXPECT_EQ(point.position, b);
    }
    EXPECT_EQ(record.pointCount, 0u);
    for (uint8_t byte : record.block) EXPECT_EQ(byte, 0);
    EXPECT_EQ(record.factor, 2.0f);
    EXPECT_EQ(record.factorPad | record.indexA, 0u);
    EXPECT_EQ(record.word, 0u);
    EXPECT_EQ(record.indexB, -1);
    EXPECT_EQ(record.flag, 1u);
    EXPECT_EQ(record.secondIndex, -1);
    EXPECT_EQ(record.limits[0], -3.0f);
    EXPECT_EQ(record.limits[1], -1.0f);
    EXPECT_EQ(record.limits[2], -1.0f);
    EXPECT_EQ(record.limitWord, 0u);
    EXPECT_EQ(record.limitCount, 2u);
    EXPECT_EQ(record.engineRecord[0], 1) << "the engine's sub-record is live";
    EXPECT_EQ(record.engineRecord[15], 0);
    EXPECT_EQ(record.engineWord | record.engineValue, 0u);
    for (float limit : record.fourLimits) EXPECT_EQ(limit, -1.0f);
    EXPECT_EQ(record.id, -1);
    EXPECT_EQ(record.values[0], 0u);
    EXPECT_EQ(record.values[1], 1u);
    EXPECT_EQ(record.lateWord | record.lateValue | record.lateShort | record.lateByte, 0u);
    EXPECT_EQ(record.lateFlag, 1);
    EXPECT_EQ(record.engineFlag, 0) << "the engine's query said no";
    EXPECT_EQ(record.bytes[0], 0);
    EXPECT_EQ(record.bytes[1], 1);
    EXPECT_EQ(record.lastWords[0] | record.lastWords[1] | record.lastValue, 0u);
    EXPECT_EQ(record.lastVector, b);
    // A second Init on the same record asks again, so engineFlag goes from 0 to 1.
    EXPECT_EQ(FamilyARecord::Init(&record)->engineFlag, 1);
}

}  // namespace
