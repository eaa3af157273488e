/*
 * Tests the area list, the body list and the view query. An area item is added, fetched as a ref
 * and later resolved, and resolving fails once the item is removed or its owner destroyed.
 */
#include "engine/spatial/volume_sources.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/spatial/view_query.h"

namespace {

TEST(AreaListTest, AFetchedItemResolvesWhileListedAndItsOwnerLives) {
    ResetVolumeSources();
    AreaList* list = GetAreaList();
    auto owner = std::make_unique<WorldEntity>();
    AreaListItem item{};
    item.owner = owner->GetHandle();
    const int32_t first = AreaList::Add(list, item);
    // The same item added twice takes two slots, so one can be removed while the other stays
    // listed.
    AreaList::Add(list, item);
    AreaItemRef refs[4];
    ASSERT_EQ(AreaList::Fetch(list, refs, 4), 2);
    EXPECT_EQ(AreaList::Fetch(list, refs, 1), 1);

    AreaList::Remove(list, first);
    EXPECT_EQ(AreaList::Resolve(list, refs[0]), nullptr) << "removed after the fetch";
    // With the slot reused, its index alone can't tell the new item from the old, so the ref has
    // to carry something more.
    EXPECT_EQ(AreaList::Add(list, item), first) << "the slot is taken again";
    EXPECT_EQ(AreaList::Resolve(list, refs[0]), nullptr) << "by an item the old ref does not name";
    EXPECT_NE(AreaList::Resolve(list, refs[1]), nullptr);
    // The second item is still listed; only its owner's end makes the ref fail.
    owner.reset();
    EXPECT_EQ(AreaList::Resolve(list, refs[1]), nullptr);
    ResetVolumeSources();
}

TEST(AreaListTest, BoundsAreWrittenOnlyForAnItemThatHasThem) {
    AreaListItem item{};
    item.world.position = {1, 2, 3, 1};
    item.bounds[1] = {0, 4, 0, 0};
    Transform world;
    // The nines show whether the bounds were written at all.
    Vec4 bounds[2] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
    AreaList::GetWorldTransformAndBounds(&item, &world, bounds);
    EXPECT_EQ(world.position.y, 2.0f);
    EXPECT_EQ(bounds[1].y, 9.0f);
    item.hasBounds = 1;
    AreaList::GetWorldTransformAndBounds(&item, &world, bounds);
    EXPECT_EQ(bounds[1].y, 4.0f);
}

TEST(BodyListTest, ABodyGivesItsFirstRecordPresentElseItsSecond) {
    ListedBody body{};
    Vec4 sphere;
    // Records left at zero count as absent, so there is no sphere to give.
    EXPECT_FALSE(BodyList::GetSphere(&body, &sphere));
    body.records[1] = {2, 0, 0, 1};
    ASSERT_TRUE(BodyList::GetSphere(&body, &sphere));
    EXPECT_EQ(sphere.x, 2.0f);
    body.records[0] = {1, 0, 0, 1};
    ASSERT_TRUE(BodyList::GetSphere(&body, &sphere));
    EXPECT_EQ(sphere.x, 1.0f);
}

TEST(ViewQueryTest, TheLineOfSightMeetsTheSubjectWithinRange) {
    WorldEntity viewer;
    WorldEntity subject;
    ViewQuery query;
    query.viewer = &viewer;
    EntityHandle hit;
    query.Ask({0, 0, 10, 1}, &subject, &hit);
    EXPECT_EQ(hit, subject.GetHandle());
    // The default range is 60, so a point 100 away is refused and the previous hit must be
    // cleared.
    query.Ask({0, 0, 100, 1}, &subject, &hit);
    EXPECT_FALSE(hit.IsSet()) << "beyond the view's range";
    query.viewer = nullptr;
    query.Ask({0, 0, 10, 1}, &subject, &hit);
    EXPECT_FALSE(hit.IsSet());
    // Refused questions are counted too.
    EXPECT_EQ(query.asked, 3u);
}

}  // namespace
