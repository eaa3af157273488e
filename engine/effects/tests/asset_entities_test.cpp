/*
 * Checks joining, the capacity limit, the walk over members and the reset of an entity list. One
 * test does it all, and its steps build on each other: the list filled by the first loop serves
 * the later ones.
 */
#include "engine/effects/asset_entities.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(AssetEntityListTest, MembersJoinOnceUpToTheCapacityAndTheWalkSkipsTheGone) {
    AssetEntityList list{};
    std::vector<std::unique_ptr<WorldEntity>> entities;
    for (int32_t i = 0; i < AssetEntityList::kCapacity; ++i) {
        entities.push_back(std::make_unique<WorldEntity>());
        ASSERT_TRUE(AssetEntityList::Join(&list, entities.back().get()));
    }
    EXPECT_TRUE(AssetEntityList::Join(&list, entities[3].get())) << "already a member";
    EXPECT_EQ(list.count, AssetEntityList::kCapacity);
    WorldEntity late;
    EXPECT_FALSE(AssetEntityList::Join(&list, &late)) << "full";
    EXPECT_FALSE(AssetEntityList::Join(&list, nullptr));

    // Destroys the first member without taking it out of the list, so the walks below meet an
    // entry whose entity is gone.
    entities[0].reset();
    WorldGroupIterator walk{};
    int32_t visits = 0;
    ForEachInWorldList(
        &walk, &list, [](WorldEntity*, void* count) { return ++*static_cast<int32_t*>(count) < 10; }, &visits,
        0);
    EXPECT_EQ(visits, 10) << "the walk stops when a visit says so";
    EXPECT_EQ(walk.visited, 10);
    // This callback's condition holds at each visit, so the walk runs to the end. It adds to the
    // same counter, which starts at 10.
    ForEachInWorldList(
        nullptr, &list, [](WorldEntity*, void* count) { return ++*static_cast<int32_t*>(count) > 0; },
        &visits, 0);
    EXPECT_EQ(visits, 10 + AssetEntityList::kCapacity - 1) << "the gone member is skipped";

    AssetEntityList::Reset(&list);
    EXPECT_EQ(list.count, 0);
    // The same entity was refused while the list was full, so this shows that the reset made room.
    EXPECT_TRUE(AssetEntityList::Join(&list, &late));
}

}  // namespace
