/*
 * Checks the table that keeps one four-cornered area for each presence pool record and answers
 * whether a point lies in it. Update files or replaces a record's area, and Contains and Find read
 * it. The table is tied to the pool: giving a record back drops its area, and resetting the pool
 * empties the table, so each test starts with that reset.
 */
#include "engine/actors/presence_areas.h"

#include <gtest/gtest.h>

#include "engine/actors/presence_pool.h"

namespace {

// A rectangle from x 2 to 4 and z 2 to 6, its corners in the order a holder hands them.
constexpr Vec4 kCorners[PresenceAreas::kCorners] = {
    {4.0f, 0.0f, 6.0f, 1.0f}, {2.0f, 0.0f, 6.0f, 1.0f}, {2.0f, 0.0f, 2.0f, 1.0f}, {4.0f, 0.0f, 2.0f, 1.0f}};

TEST(PresenceAreas, TheHeldAreaAnswersWhetherAPointLiesInIt) {
    PresencePool::Reset();
    PresencePoolRecord* record = PresencePool::Take();
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(PresenceAreas::Contains(record, Vec4{3.0f, 0.0f, 4.0f, 1.0f})) << "no area handed yet";
    ASSERT_TRUE(PresenceAreas::Update(record, kCorners));

    struct Case {
        const char* name;
        Vec4 point;
        bool inside;
    };
    // Height plays no part, so y 50 is still inside, and the border counts as inside: x 2 is in,
    // while x 1.5 and z 6.5 are out.
    const Case cases[] = {
        {"the middle", {3.0f, 0.0f, 4.0f, 1.0f}, true},
        {"high above the middle", {3.0f, 50.0f, 4.0f, 1.0f}, true},
        {"on an edge", {2.0f, 0.0f, 5.0f, 1.0f}, true},
        {"a corner", {4.0f, 0.0f, 2.0f, 1.0f}, true},
        {"beside it", {1.5f, 0.0f, 4.0f, 1.0f}, false},
        {"beyond its far end", {3.0f, 0.0f, 6.5f, 1.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PresenceAreas::Contains(record, c.point), c.inside);
    }
    Vec4 kept[PresenceAreas::kCorners];
    ASSERT_TRUE(PresenceAreas::Find(record, kept));
    EXPECT_FLOAT_EQ(kept[2].z, 2.0f);

    // The same area handed the other way round answers the same.
    const Vec4 reversed[PresenceAreas::kCorners] = {kCorners[3], kCorners[2], kCorners[1], kCorners[0]};
    // Reversing the corners turns their winding round, so the answer must not hang on the sign
    // that one direction gives.
    ASSERT_TRUE(PresenceAreas::Update(record, reversed));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PresenceAreas::Contains(record, c.point), c.inside);
    }
    PresencePool::Give(record);
}

TEST(PresenceAreas, AFullTableRefusesAnotherRecordButStillTakesANewAreaOfOneItHolds) {
    PresencePool::Reset();
    // These records are zeroed alike and never taken from the pool, so only their addresses tell
    // them apart. The extra one goes past the table's capacity.
    PresencePoolRecord records[PresencePool::kCapacity + 1] = {};
    for (int32_t i = 0; i < PresencePool::kCapacity; ++i)
        ASSERT_TRUE(PresenceAreas::Update(&records[i], kCorners));
    EXPECT_FALSE(PresenceAreas::Update(&records[PresencePool::kCapacity], kCorners));
    EXPECT_TRUE(PresenceAreas::Update(&records[0], kCorners));
    // The pool's reset has to clear the areas as well, or entries for these local records would
    // outlast the test.
    PresencePool::Reset();
    EXPECT_EQ(PresenceAreas::Count(), 0);
}

TEST(PresenceAreas, ANewAreaReplacesTheOldAndTheRecordsReturnTakesItAway) {
    PresencePool::Reset();
    PresencePoolRecord* record = PresencePool::Take();
    ASSERT_TRUE(PresenceAreas::Update(record, kCorners));
    Vec4 moved[PresenceAreas::kCorners];
    for (int32_t i = 0; i < PresenceAreas::kCorners; ++i)
        moved[i] = kCorners[i] + Vec4{10.0f, 0.0f, 0.0f, 0.0f};
    // The area now spans x 12 to 14, so x 3 falls outside and x 13 inside, and the count stays at
    // one.
    ASSERT_TRUE(PresenceAreas::Update(record, moved));
    EXPECT_EQ(PresenceAreas::Count(), 1);
    EXPECT_FALSE(PresenceAreas::Contains(record, Vec4{3.0f, 0.0f, 4.0f, 1.0f}));
    EXPECT_TRUE(PresenceAreas::Contains(record, Vec4{13.0f, 0.0f, 4.0f, 1.0f}));

    PresencePool::Give(record);
    Vec4 kept[PresenceAreas::kCorners];
    // After Give the pointer serves only as a key to look up; the test does not read the record
    // through it.
    EXPECT_FALSE(PresenceAreas::Find(record, kept));
    EXPECT_EQ(PresenceAreas::Count(), 0);
    EXPECT_FALSE(PresenceAreas::Update(nullptr, kCorners));
}

}  // namespace
