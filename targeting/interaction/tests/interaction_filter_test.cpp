/*
 * Places five points that differ in class and user, then checks the filter point by point and over
 * a whole bit set.
 */
#include <gtest/gtest.h>

#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "targeting/interaction/interaction_filter.h"
#include "targeting/interaction/interaction_set_cache.h"

namespace {

TEST(InteractionFilter, APointPassesWhenPlacedOfAClassTheKindTakesAndNotAnothersUse) {
    // The points are global state, so the test clears them before it starts and again at the end.
    InteractionPoints::Reset();
    WorldEntity character;
    WorldEntity other;
    Transform place;
    Transform::InitIdentity(&place);
    InteractionPoints::PlaceOnObject(1, place, 3, 0);
    InteractionPoints::PlaceOnObject(2, place, 35, 0);  // class 35 & 31 = 3
    InteractionPoints::PlaceOnObject(64, place, 4, 0);
    InteractionPoints::PlaceOnObject(65, place, 3, 0);
    InteractionPoints::Claim(65, &other);
    InteractionPoints::PlaceOnObject(66, place, 3, 0);
    InteractionPoints::Claim(66, &character);
    InteractionKindDef kind;
    kind.kind = 7;
    // Only class 3 is taken. The kind number 7 plays no part in the test of a point.
    kind.classMask = 1u << 3;
    InteractionFilter filter;
    InteractionFilter::Init(&filter, character.GetHandle(), &kind);
    EXPECT_TRUE(InteractionFilter::Test(&filter, 1, 0));
    EXPECT_TRUE(InteractionFilter::Test(&filter, 2, 0)) << "the class wraps at 32";
    EXPECT_FALSE(InteractionFilter::Test(&filter, 64, 0)) << "class 4";
    EXPECT_FALSE(InteractionFilter::Test(&filter, 65, 0)) << "another's";
    EXPECT_TRUE(InteractionFilter::Test(&filter, 66, 0)) << "the character's own";
    EXPECT_FALSE(InteractionFilter::Test(&filter, 5, 0)) << "not placed";

    uint64_t set[InteractionSetCache::kWords] = {};
    set[0] = (1u << 1) | (1u << 2) | (1u << 5);
    // Bits 0 to 2 of word 1 are points 64, 65 and 66. The first has the wrong class and the second
    // another user, so only bit 2 remains, which is 0x4.
    set[1] = 0x7;
    InteractionFilter::Apply(&filter, set, 0);
    EXPECT_EQ(set[0], (1u << 1) | (1u << 2));
    EXPECT_EQ(set[1], 0x4u);
    InteractionPoints::Reset();
}

}  // namespace
