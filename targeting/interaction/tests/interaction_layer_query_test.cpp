/*
 * Runs one query object through the state layer, the player layer and a layer without entries,
 * checking the returned count and the entries written.
 */
#include <gtest/gtest.h>

#include "engine/world/world.h"
#include "targeting/interaction/interaction_layer_query.h"

namespace {

TEST(InteractionLayerQuery, LayerSevenCopiesTheStatePointsAndLayerEightTheDistinguishedCharacter) {
    InteractionLayerQuery query{};
    InteractionLayerState state{{{1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 0, 0, 1}}, 0};
    // The points are filled in, yet clear flags alone make the layer empty.
    EXPECT_EQ(InteractionLayerQuery::Fill(&query, 7, &state, query.entries, 16), 0) << "flags clear";
    state.flags = 0x3;
    EXPECT_EQ(InteractionLayerQuery::Fill(&query, 7, &state, query.entries, 16), 4);
    EXPECT_EQ(query.entries[3].position.x, 4.0f);
    EXPECT_EQ(query.entries[3].flags, 0x3u);
    // Four points are available, but the loop stops at the given capacity of 2.
    EXPECT_EQ(InteractionLayerQuery::Fill(&query, 7, &state, query.entries, 2), 2) << "the capacity holds";
    EXPECT_EQ(InteractionLayerQuery::Fill(&query, 7, nullptr, query.entries, 16), 0);

    EXPECT_EQ(InteractionLayerQuery::Fill(&query, 8, nullptr, query.entries, 16), 0) << "no player";
    WorldEntity player;
    player.transform.position = Vec4{9, 0, 1, 1};
    // The player is global and points at a local object, so it is set back to null before the test
    // ends.
    SetPlayerCharacter(&player);
    EXPECT_EQ(InteractionLayerQuery::Fill(&query, 8, nullptr, query.entries, 16), 1);
    EXPECT_EQ(query.entries[0].position.x, 9.0f);
    EXPECT_EQ(query.count, 1);
    EXPECT_EQ(InteractionLayerQuery::Fill(&query, 3, &state, query.entries, 16), 0) << "another layer";
    SetPlayerCharacter(nullptr);
}

}  // namespace
