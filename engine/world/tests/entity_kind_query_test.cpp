/*
 * Checks two small answers about entities: which kinds, 0 to 31, are filed for one, and whether
 * the global linked record names a live flagged entity. Both keep their data outside the entity in
 * shared state, so each test resets what it used.
 */
#include "engine/world/entity_kind_query.h"

#include <gtest/gtest.h>

#include "engine/world/linked_record.h"

namespace {

TEST(EntityKindQuery, KindsAreFiledPerEntityWithinTheRange) {
    WorldEntity a;
    WorldEntity b;
    EntityKindQuery::File(&a, 9, true);
    EntityKindQuery::File(&a, 31, true);
    // Filing a kind outside the range is ignored without a failure, both here and for -1 below.
    EntityKindQuery::File(&a, 32, true);
    EntityKindQuery::File(&b, -1, true);
    EntityKindQuery::File(&b, 0, true);
    EXPECT_TRUE(EntityKindQuery::Answer(&a, 9));
    EXPECT_TRUE(EntityKindQuery::Answer(&a, 31));
    EXPECT_FALSE(EntityKindQuery::Answer(&a, 8));
    EXPECT_FALSE(EntityKindQuery::Answer(&a, 32)) << "outside the range nothing is filed";
    EXPECT_FALSE(EntityKindQuery::Answer(&b, 9)) << "each entity its own kinds";
    EXPECT_TRUE(EntityKindQuery::Answer(&b, 0)) << "kind 0 is in the range";
    // Kind 0 is filed for b, so a lookup that wrapped 32 round to 0 would wrongly answer true
    // here.
    EXPECT_FALSE(EntityKindQuery::Answer(&b, 32)) << "a kind past the range is not kind 0 again";
    EXPECT_FALSE(EntityKindQuery::Answer(&b, -1));
    EXPECT_FALSE(EntityKindQuery::Answer(nullptr, 9));
    EntityKindQuery::File(&a, 9, false);
    EXPECT_FALSE(EntityKindQuery::Answer(&a, 9));
    EXPECT_TRUE(EntityKindQuery::Answer(&a, 31)) << "taking one back keeps the others";
    EntityKindQuery::Forget(&a);
    EXPECT_FALSE(EntityKindQuery::Answer(&a, 31));
    EntityKindQuery::Reset();
}

TEST(GlobalLinkedRecord, TheEntityCountsAsFlaggedOnlyWhileItLives) {
    EXPECT_FALSE(GlobalLinkedRecord::IsEntityFlagged()) << "empty at start";
    {
        WorldEntity named;
        // The record holds a handle and not a pointer, so it notices by itself when the entity is
        // destroyed.
        GlobalLinkedRecord::Get()->entity = named.GetHandle();
        EXPECT_FALSE(GlobalLinkedRecord::IsEntityFlagged()) << "named but not flagged";
        GlobalLinkedRecord::Get()->entityFlagged = 1;
        EXPECT_TRUE(GlobalLinkedRecord::IsEntityFlagged());
    }
    // The flag is still 1 at this point; only the handle has gone stale.
    EXPECT_FALSE(GlobalLinkedRecord::IsEntityFlagged()) << "its entity is gone";
    GlobalLinkedRecord::Reset();
    EXPECT_EQ(GlobalLinkedRecord::Get()->entityFlagged, 0);
}

}  // namespace
