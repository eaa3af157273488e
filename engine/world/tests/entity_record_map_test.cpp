/*
 * Takes a three-place map from entities to records through filling, replacing, removing, updating
 * and resetting.
 */
#include "engine/world/entity_record_map.h"

#include <gtest/gtest.h>

#include "engine/world/entity.h"

namespace {

struct Counted {
    int32_t value = 0;
};

// Removing an entry moves the last one into its place: the others must still be found.
TEST(EntityRecordMapTest, ReplacesRemovesAndRefusesWhenFull) {
    EntityRecordMap<Counted, 3> map;
    WorldEntity a, b, c, d;
    Counted ra, rb, rc, other;
    ASSERT_TRUE(map.Set(&a, &ra));
    ASSERT_TRUE(map.Set(&b, &rb));
    ASSERT_TRUE(map.Set(&c, &rc));
    EXPECT_FALSE(map.Set(&d, &other)) << "the table is full";
    EXPECT_EQ(map.Find(&d), nullptr);

    // Replacing works on a full map because it needs no new place.
    EXPECT_TRUE(map.Set(&b, &other)) << "an entity filed again takes its new record";
    EXPECT_EQ(map.Find(&b), &other);

    // A null record removes the entry. Of a, b and c, c moves into the place of a, so c is the one
    // a faulty move would lose.
    EXPECT_TRUE(map.Set(&a, nullptr));
    EXPECT_EQ(map.Find(&a), nullptr);
    EXPECT_EQ(map.Find(&b), &other);
    EXPECT_EQ(map.Find(&c), &rc);
    EXPECT_TRUE(map.Set(&d, &ra)) << "a removal makes room";
    EXPECT_TRUE(map.Set(&a, nullptr)) << "removing an entity without a record is no fault";

    map.Update(&c, [](Counted* record) { record->value = 7; });
    // The record ra is now filed under d, so an update for a must not reach it.
    map.Update(&a, [](Counted* record) { record->value = 9; });
    EXPECT_EQ(rc.value, 7);
    EXPECT_EQ(ra.value, 0) << "only a filed entity's record changes";

    map.Reset();
    EXPECT_EQ(map.Find(&c), nullptr);
}

}  // namespace
