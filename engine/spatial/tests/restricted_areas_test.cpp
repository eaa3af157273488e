/*
 * Fills a RestrictedAreaSet with spheres and checks containment at their edges, the capacity limit
 * and clearing.
 */
#include <gtest/gtest.h>

#include "engine/spatial/restricted_areas.h"

TEST(RestrictedAreaSet, APositionOnTheEdgeIsInsideAndTheSetIsBounded) {
    RestrictedAreaSet set;
    Transform at{};
    at.position = Vec4{2.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(set.Contains(at)) << "an empty set";
    ASSERT_TRUE(set.Add(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 2.0f));
    ASSERT_TRUE(set.Add(Vec4{10.0f, 0.0f, 0.0f, 1.0f}, 1.0f));
    // The areas cover x from -2 to 2 and from 9 to 11, so 2 and 11 lie exactly on an edge.
    const struct {
        float x;
        bool inside;
    } cases[] = {{2.0f, true}, {2.01f, false}, {9.5f, true}, {11.0f, true}, {11.1f, false}};
    for (const auto& k : cases) {
        at.position.x = k.x;
        RestrictedAreaSet::Lock(&set);
        EXPECT_EQ(set.Contains(at), k.inside) << k.x;
        RestrictedAreaSet::Unlock(&set);
    }
    // Starts at 2 because two areas are already in the set.
    for (int32_t i = 2; i < RestrictedAreaSet::kCapacity; ++i) EXPECT_TRUE(set.Add(Vec4{}, 0.0f));
    EXPECT_FALSE(set.Add(Vec4{}, 0.0f)) << "full";
    set.Clear();
    at.position.x = 0.0f;
    EXPECT_FALSE(set.Contains(at));
}
