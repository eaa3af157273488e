/*
 * Exercises the search for a place from which an item between an owner and a target can be used.
 * The fixture builds a small scene from the navigation mesh, the item use sites and the spatial
 * scene, and Find runs the search on it. One test checks the full result, a table changes the
 * scene one row at a time, and the last test covers how the tracker's item type is set. The mesh,
 * sites and scene outlive a test object, so TearDown has to empty them.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/interaction/item_use_sites.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_type_hash.h"
#include "engine/world/registered_class.h"
#include "knowledge/event_tracker.h"

namespace {

// An item of the second item type standing on the navigation surface; it may be set moving.
class UseItem : public WorldEntity {
public:
    // The type record gives the item its class identity; without it the entity would not be known
    // as the second item type, which the first test asserts before it searches.
    UseItem() { typeRecord = TypeRegistry::RecordOf(Descriptor()); }
    static ClassDescriptor* Descriptor() {
        return FiledDescriptor<UseItem>(
            ClassFiling{EventTracker::kSecondItemType, kWorldEntityTypeHash, nullptr, 0});
    }
    // Reports whatever the row stored in motion; the zero default stands for an item at rest.
    Vec4* GetMotion(Vec4* out) const override {
        *out = motion;
        return out;
    }
    Vec4 motion{};
};

// The owner at the origin, the target 10 ahead along x and two items between them that list
// the target as their user, each with one place on its owner's side.
class ItemUsePointTest : public ::testing::Test {
public:
    void SetUp() override {
        // The table test calls SetUp again before the first TearDown has run, so the mesh is reset
        // before its area is added.
        NavMesh::Reset();
        ASSERT_NE(NavMesh::AddArea(Vec4{-50.0f, -1.0f, -50.0f, 0.0f}, Vec4{50.0f, 1.0f, 50.0f, 0.0f}),
                  nullptr);
        owner_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        target_.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
        // At z = 1 this item is sqrt(16 + 1), about 4.12, from the target; the other at z = -3 is
        // sqrt(16 + 9) = 5 away. The owner is also closer to this one.
        Place(&near_, Vec4{6.0f, 0.0f, 1.0f, 1.0f});
        Place(&far_, Vec4{6.0f, 0.0f, -3.0f, 1.0f});
    }
    void TearDown() override {
        ItemUseSites::Reset();
        SpatialScene::Clear();
        NavMesh::Reset();
    }
    void Place(UseItem* item, const Vec4& at) {
        item->transform.position = at;
        ItemUseSites::AddUser(item, target_.GetHandle());
        ItemUseLocation place;
        // One unit back along x puts the place on the owner's side: an item at x = 6 gets a place
        // at x = 5, the value the first test expects.
        place.location = LocationRef::FromPoint(Vec4{at.x - 1.0f, at.y, at.z, 1.0f});
        Transform::InitIdentity(&place.anchor);
        // Well above the least size of 0.25, so anchor size excludes an item only in the row that
        // lowers it.
        place.anchorSize = 1.0f;
        ItemUseSites::SetLocations(item, &place, 1);
    }
    // A search that finds nothing is read from the result's item handle, which then resolves to
    // null; the return value of the search is not looked at.
    EventTracker::ItemUsePoint Find() {
        EventTracker::ItemUsePoint found;
        EventTracker::FindItemUsePoint(&tracker_, &owner_, &target_, &found);
        return found;
    }

    EventTracker tracker_;
    Character owner_;
    Character target_;
    UseItem near_;
    UseItem far_;
    // Takes no part until a row places it, since SetUp sets out only the other two.
    UseItem third_;
};

TEST_F(ItemUsePointTest, TheNearerItemSeenFromBothEndsGivesItsPlace) {
    ASSERT_EQ(GetEntityTypeHash(&near_), EventTracker::kSecondItemType);
    const EventTracker::ItemUsePoint found = Find();
    EXPECT_EQ(found.item.Resolve(), &near_);
    EXPECT_FLOAT_EQ(found.point.x, 5.0f);
    EXPECT_FLOAT_EQ(found.point.z, 1.0f);
    EXPECT_FLOAT_EQ(found.footPoint.x, 6.0f) << "the item's foot point, without a skeleton its position";
    EXPECT_EQ(found.raised, 0);
    EXPECT_TRUE(LocationRef::IsValid(found.location));
}

// Each row takes one thing away; the search then falls back on the other item or finds none.
TEST_F(ItemUsePointTest, WhatKeepsAnItemOutOfTheSearch) {
    const struct {
        const char* what;
        void (*change)(ItemUsePointTest* test);
        // A function rather than a pointer, because the expected item is a member of the fixture
        // and is known only when the row runs.
        const WorldEntity* (*expected)(ItemUsePointTest* test);
    } cases[] = {
        {"the owner holds an item type", [](ItemUsePointTest* t) { t->tracker_.itemType = 1; },
         [](ItemUsePointTest*) -> const WorldEntity* { return nullptr; }},
        {"the nearer item moves",
         [](ItemUsePointTest* t) {
             t->near_.motion = Vec4{0.1f, 0.0f, 0.0f, 0.0f};
         },
         [](ItemUsePointTest*) -> const WorldEntity* { return nullptr; }},  // one left: seen from both once
        {"its place is occupied", [](ItemUsePointTest* t) { ItemUseSites::SetOccupancy(&t->near_, 0, 1); },
         [](ItemUsePointTest*) -> const WorldEntity* { return nullptr; }},
        {"its anchor is too small",
         [](ItemUsePointTest* t) {
             ItemUseLocation place;
             // The same point Place gave this item, so the anchor's size is all that differs.
             place.location = LocationRef::FromPoint(Vec4{5.0f, 0.0f, 1.0f, 1.0f});
             Transform::InitIdentity(&place.anchor);
             place.anchorSize = 0.1f;
             ItemUseSites::SetLocations(&t->near_, &place, 1);
         },
         [](ItemUsePointTest*) -> const WorldEntity* { return nullptr; }},
        {"a third item seen from both stands in",
         [](ItemUsePointTest* t) {
             t->near_.motion = Vec4{0.1f, 0.0f, 0.0f, 0.0f};
             // With the nearer item moving, two resting items remain: the far one 5 from the
             // target and this one sqrt(16 + 16), about 5.66. The far one wins, whereas the
             // earlier row with a single item left finds none.
             t->Place(&t->third_, Vec4{6.0f, 0.0f, 4.0f, 1.0f});
         },
         [](ItemUsePointTest* t) -> const WorldEntity* { return &t->far_; }},
        {"the nearer item moves up",
         [](ItemUsePointTest* t) {
             // Motion straight up counts just as motion along the ground does.
             t->near_.motion = Vec4{0.0f, 0.1f, 0.0f, 0.0f};
         },
         [](ItemUsePointTest*) -> const WorldEntity* { return nullptr; }},
        {"the other item stands nearer the target",
         [](ItemUsePointTest* t) {
             // At z = 0.5 the distance to the target is sqrt(16 + 0.25), about 4.03, just under
             // the 4.12 of the item that otherwise wins.
             t->Place(&t->far_, Vec4{6.0f, 0.0f, 0.5f, 1.0f});
         },
         [](ItemUsePointTest* t) -> const WorldEntity* { return &t->far_; }},
        {"an anchor of just the least size",
         [](ItemUsePointTest* t) {
             ItemUseLocation place;
             place.location = LocationRef::FromPoint(Vec4{5.0f, 0.0f, 1.0f, 1.0f});
             Transform::InitIdentity(&place.anchor);
             // The limit is inclusive: 0.25 is accepted here while 0.1 above is refused.
             place.anchorSize = 0.25f;
             ItemUseSites::SetLocations(&t->near_, &place, 1);
         },
         [](ItemUsePointTest* t) -> const WorldEntity* { return &t->near_; }},
        {"the owner cannot see the nearer item",
         [](ItemUsePointTest* t) {
             t->Place(&t->third_, Vec4{6.0f, 0.0f, 4.0f, 1.0f});
             // The sphere sits halfway between the owner at the origin and the item at (6, 0, 1),
             // hence x = 3 and z = 0.5. The third item is placed so that two are still left to
             // choose from.
             SpatialScene::AddSphere(Vec4{3.0f, 1.3f, 0.5f, 1.0f}, 0.3f, SceneShapeInfo{nullptr, 0, 1});
         },
         [](ItemUsePointTest* t) -> const WorldEntity* { return &t->far_; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        k.change(this);
        EXPECT_EQ(Find().item.Resolve(), k.expected(this));
        TearDown();
        // SetUp and TearDown leave these members alone, so a row's change would otherwise carry
        // over into the next.
        tracker_.itemType = 0;
        near_.motion = Vec4{};
    }
}

// The item type is read from the entity the handle names: the second item type gives 2, any
// other entity and a handle naming nothing give 0.
TEST_F(ItemUsePointTest, TheItemTypeComesFromTheNamedEntitysClass) {
    EventTracker::SetItemType(&tracker_, near_.GetHandle());
    EXPECT_EQ(tracker_.itemType, 2);
    EventTracker::SetItemType(&tracker_, target_.GetHandle());
    EXPECT_EQ(tracker_.itemType, 0);
    // Puts the type back to 2 first, so the 0 that follows shows that an empty handle clears the
    // value and does not merely leave it.
    EventTracker::SetItemType(&tracker_, near_.GetHandle());
    EventTracker::SetItemType(&tracker_, EntityHandle{});
    EXPECT_EQ(tracker_.itemType, 0);
}

}  // namespace
