/*
 * Checks that a world group holds an entity once however often it joins, and loses it on an
 * explicit leave or on deletion. One test covers the owner group in spawn parameters, the member
 * counts and the early stop of a list walk, with a world reset at both ends.
 */
#include "engine/world/world_groups.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/world/world.h"

namespace {

TEST(WorldGroups, ASpawnJoinsItsOwnersGroupUntilItIsGone) {
    ResetWorldState();
    SpawnParams params;
    SpawnParams::ConstructWithOwner(&params, kWorldEntityTypeHash, WorldGroup::ServiceObjects);
    EXPECT_EQ(params.ownerGroup, static_cast<int32_t>(WorldGroup::ServiceObjects));

    WorldEntity a;
    WorldEntity b;
    auto* c = new WorldEntity;
    for (WorldEntity* e : {&a, &b, c}) WorldGroups::Join(WorldGroup::Characters, e);
    WorldGroups::Join(WorldGroup::Characters, &a);  // once only
    EXPECT_EQ(WorldGroups::Count(WorldGroup::Characters), 3);
    // c lives on the heap so that it can die while a and b stay; its deletion alone must bring the
    // count from 3 to 2.
    delete c;
    EXPECT_EQ(WorldGroups::Count(WorldGroup::Characters), 2);
    EXPECT_EQ(WorldGroups::Count(WorldGroup::Effects), 0);

    std::vector<WorldEntity*> seen;
    WorldGroupIterator iterator{};
    ForEachInWorldList(
        &iterator, WorldGroup::Characters,
        [](WorldEntity* entity, void* context) {
            static_cast<std::vector<WorldEntity*>*>(context)->push_back(entity);
            return false;  // stop at the first
        },
        &seen, 0);
    EXPECT_EQ(seen, std::vector<WorldEntity*>{&a});
    WorldGroups::Leave(WorldGroup::Characters, &a);
    EXPECT_EQ(WorldGroups::Count(WorldGroup::Characters), 1);
    ResetWorldState();
}

}  // namespace
