/*
 * Checks the collection of bodies behind the broad phase: which cells make pairs, how places and
 * their generations are handed out and taken back, what an installed filter keeps, and how a
 * physics body joins and leaves. Most tests build a collection of their own. The last uses the
 * shared one and so compares with the count it found, and the filter is installed for the whole
 * process and must be taken out again.
 */
#include "engine/spatial/body_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/spatial/collision_filter.h"
#include "engine/spatial/physics_body.h"

namespace {

Vec4 At(float x, float z) {
    return {x, 0.0f, z, 1.0f};
}

TEST(BodyCollection, TheBroadPhaseListsBodiesInTheSameOrNeighbouringCells) {
    BodyCollection collection;
    uint32_t generation = 0;
    const int32_t a = collection.Add(At(1.0f, 1.0f), 0.5f, 0, &generation);
    // With cells 8 wide, x = 12 falls in cell 1, x = 30 in cell 3 and z = -3 in cell -1. The far
    // body is thus two cells from its nearest neighbour and pairs with none.
    const int32_t b = collection.Add(At(12.0f, 1.0f), 0.5f, 0, &generation);    // the next cell over
    const int32_t far = collection.Add(At(30.0f, 1.0f), 0.5f, 0, &generation);  // three cells away
    const int32_t c = collection.Add(At(1.0f, -3.0f), 0.5f, 0, &generation);
    EXPECT_EQ(collection.Step(), 3) << "no filter installed: every candidate collides";
    const std::vector<uint64_t> pairs = collection.KeptPairs();
    // The pairs come in order of the first index, then the second, with the lower index first.
    const std::vector<uint64_t> expected = {CollisionPairs::Make(a, b), CollisionPairs::Make(a, c),
                                            CollisionPairs::Make(b, c)};
    EXPECT_EQ(pairs, expected);
    (void)far;
}

// Cells are 8 units wide; bodies are candidates only in the same or the next cell on every axis.
TEST(BodyCollection, NeighbourCellsReachOneCellEachWayOnEveryAxis) {
    struct Case {
        Vec4 other;
        int32_t pairs;
    };
    // The fixed body is in cell 0 on each axis. Cells round down, so -7 is in cell -1 and -9 in
    // cell -2; rounding towards zero would put -9 in cell -1 and wrongly make a pair.
    const Case cases[] = {
        {{-7.0f, 1.0f, 1.0f, 1.0f}, 1},  // the cell below on x
        {{-9.0f, 1.0f, 1.0f, 1.0f}, 0},  // two cells below on x
        {{17.0f, 1.0f, 1.0f, 1.0f}, 0},  // two cells above on x
        {{1.0f, -7.0f, 1.0f, 1.0f}, 1},  // the cell below on y
        {{1.0f, 17.0f, 1.0f, 1.0f}, 0},  // two cells above on y
        {{1.0f, 1.0f, 15.0f, 1.0f}, 1},  // the cell above on z
        {{1.0f, 1.0f, -9.0f, 1.0f}, 0},  // two cells below on z
    };
    for (const Case& c : cases) {
        BodyCollection collection;
        uint32_t generation = 0;
        collection.Add({1.0f, 1.0f, 1.0f, 1.0f}, 0.5f, 0, &generation);
        collection.Add(c.other, 0.5f, 0, &generation);
        EXPECT_EQ(collection.Step(), c.pairs) << c.other.x << ", " << c.other.y << ", " << c.other.z;
    }
}

// Index 0 is a real place, so a check that took 0 for "none" would fail here.
TEST(BodyCollection, TheFirstPlaceCanBeMovedAndPlacesOutOfRangeAreRefused) {
    BodyCollection collection;
    uint32_t generation = 0;
    ASSERT_EQ(collection.Add(At(0.0f, 0.0f), 0.5f, 3, &generation), 0);
    EXPECT_TRUE(collection.Update(0, generation, At(1.0f, 1.0f), 4));
    EXPECT_EQ(collection.CollisionInfoOf(0), 4u);
    // The generation is a good one, so only the index can be the reason for the refusal.
    EXPECT_FALSE(collection.Update(-1, generation, At(1.0f, 1.0f), 5));
    EXPECT_FALSE(collection.Update(1, generation, At(1.0f, 1.0f), 5));
    // Remove reports nothing, so the unchanged body count shows that neither call did anything.
    collection.Remove(-1, generation);
    collection.Remove(1, generation);
    EXPECT_EQ(collection.BodyCount(), 1u);
    ASSERT_EQ(collection.Add(At(2.0f, 2.0f), 0.5f, 3, &generation), 1);
    EXPECT_EQ(collection.Step(), 1);
    // A place's first body has generation 1, which is why the literal fits here and for place 1
    // below.
    collection.Remove(0, 1);
    EXPECT_EQ(collection.Step(), 0) << "a removed body is no candidate, first or second";
    collection.Remove(1, 1);
    EXPECT_EQ(collection.BodyCount(), 0u);
    // The peak stays at 2 after both bodies have left.
    EXPECT_EQ(collection.Totals().peakBodies, 2u) << "the most bodies ever held at once";
    EXPECT_EQ(collection.CollisionInfoOf(0), 0u) << "a removed body's info is cleared";
}

TEST(BodyCollection, AFullCollectionRefusesTheNextBodyUntilOneLeaves) {
    BodyCollection collection;
    uint32_t generation = 0;
    for (uint32_t i = 0; i < BodyCollection::kCapacity; ++i)
        ASSERT_GE(collection.Add(At(0.0f, 0.0f), 0.5f, 0, &generation), 0);
    EXPECT_EQ(collection.Add(At(0.0f, 0.0f), 0.5f, 0, &generation), -1);
    EXPECT_EQ(collection.BodyCount(), BodyCollection::kCapacity);
    // All places are on their first use, so the generation from another Add fits place 7 as well.
    collection.Remove(7, generation);
    // Place 7 is the only free one, so the new body must get it.
    EXPECT_EQ(collection.Add(At(0.0f, 0.0f), 0.5f, 0, &generation), 7);
}

TEST(BodyCollection, BodiesShareACellFarFromTheOriginToo) {
    BodyCollection collection;
    uint32_t generation = 0;
    // Both bodies fall in cell -6 on x (-41 / 8 = -5.1, -43 / 8 = -5.4) and cell 5 on z, so they
    // are candidates.
    collection.Add(At(-41.0f, 44.0f), 0.5f, 0, &generation);
    collection.Add(At(-43.0f, 46.0f), 0.5f, 0, &generation);
    EXPECT_EQ(collection.Step(), 1);
}

// Keeps the pairs whose first body has info 1.
class FirstInfoFilter : public CollisionFilter {
public:
    bool IsCollisionEnabled(const void*, const void*, uint32_t a, uint32_t) const override { return a == 1; }
    bool IsCollisionEnabledWithBody(const void*, const CollisionQuery*, uint32_t) const override {
        return true;
    }
    // Packs the kept pairs at the front of the same array and returns their number. The write
    // position never passes the read position, so no pair is lost before it is looked at.
    int32_t FilterPairs(const BodyCollection* collection, uint64_t* pairs, int32_t count) const override {
        int32_t kept = 0;
        for (int32_t i = 0; i < count; ++i)
            if (collection->CollisionInfoOf(CollisionPairs::IndexA(pairs[i])) == 1) pairs[kept++] = pairs[i];
        return kept;
    }
    bool IsRayCastEnabled(const CollisionQuery*, uint32_t) const override { return true; }
    bool IsShapeCastEnabled(const CollisionQuery*, uint32_t) const override { return true; }
    void OnCollectionAttached(const BodyCollection*) override {}
    void OnCollectionDetached(const BodyCollection*) override {}
    KitClassRef* GetClassRef(KitClassRef* out) const override { return out; }
};

TEST(BodyCollection, EachStepKeepsWhatTheInstalledFilterKeepsAndCountsIt) {
    BodyCollection collection;
    uint32_t generation = 0;
    // Infos 1, 2 and 2 offer the pairs (0,1), (0,2) and (1,2); the last starts with info 2 and is
    // dropped.
    collection.Add(At(0.0f, 0.0f), 0.5f, 1, &generation);
    collection.Add(At(0.0f, 0.0f), 0.5f, 2, &generation);
    collection.Add(At(0.0f, 0.0f), 0.5f, 2, &generation);
    FirstInfoFilter filter;
    InstallCollisionFilter(&filter);
    EXPECT_EQ(collection.Step(), 2) << "the pairs whose first body has info 1";
    EXPECT_EQ(collection.KeptPairs().size(), 2u) << "the refused pair is gone from the list";
    // The filter lives on this test's stack and is installed for all collections, so it must be
    // taken out before the test ends.
    InstallCollisionFilter(nullptr);
    EXPECT_EQ(collection.Totals().pairsOffered, 3u);
    EXPECT_EQ(collection.Totals().pairsKept, 2u);
    EXPECT_EQ(collection.Totals().steps, 1u);
    collection.Clear();
    EXPECT_TRUE(collection.KeptPairs().empty()) << "a cleared collection keeps no pairs";
    // Clear resets the totals along with the bodies and pairs.
    EXPECT_EQ(collection.Totals().steps, 0u);
}

TEST(BodyCollection, AfterAClearEveryPlaceIsHandedOutOnce) {
    BodyCollection collection;
    uint32_t generation = 0;
    const int32_t a = collection.Add(At(0.0f, 0.0f), 0.5f, 0, &generation);
    const uint32_t aGeneration = generation;
    collection.Add(At(0.0f, 0.0f), 0.5f, 0, &generation);
    // Leaves one place free and one in use, so Clear meets both kinds; listing the free one twice
    // would hand the same index to two bodies.
    collection.Remove(a, aGeneration);
    collection.Clear();
    std::vector<int32_t> indexes;
    for (int32_t i = 0; i < 3; ++i) indexes.push_back(collection.Add(At(0.0f, 0.0f), 0.5f, 0, &generation));
    // Only the set of indexes matters, so the order in which places are given out is left open.
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2}));
    collection.Remove(1000, 1);  // an index the collection never gave: nothing
    EXPECT_EQ(collection.BodyCount(), 3u);
}

// An index alone does not name a body, as places are used again; the generation tells the old
// holder from the new.
TEST(BodyCollection, ARemovedOrClearedPlaceIsNeverTouchedThroughItsOldGeneration) {
    BodyCollection collection;
    uint32_t first = 0;
    const int32_t index = collection.Add(At(0.0f, 0.0f), 0.5f, 5, &first);
    collection.Remove(index, first);
    uint32_t second = 0;
    EXPECT_EQ(collection.Add(At(0.0f, 0.0f), 0.5f, 9, &second), index) << "the place is taken again";
    // The old generation no longer matches, so neither this update nor the removal after it
    // reaches the new body with info 9.
    EXPECT_FALSE(collection.Update(index, first, At(1.0f, 1.0f), 1));
    collection.Remove(index, first);
    EXPECT_EQ(collection.BodyCount(), 1u);
    EXPECT_EQ(collection.CollisionInfoOf(static_cast<uint32_t>(index)), 9u);
    collection.Clear();
    // Clear also ends the generations it gave out, even for a place not taken since.
    EXPECT_FALSE(collection.Update(index, second, At(1.0f, 1.0f), 1));
    EXPECT_EQ(collection.CollisionInfoOf(static_cast<uint32_t>(index)), 0u);
}

TEST(BodyCollection, APlacedBodyIsAMemberUntilItEndsAndItsCopyIsNot) {
    BodyCollection* collection = GetBodyCollection();
    // Other bodies may already be in the shared collection, so the checks count from here.
    const uint32_t before = collection->BodyCount();
    {
        PhysicsBody body;
        PhysicsBody::SetCollisionInfo(&body, 0x21);
        PhysicsBody::Place(&body, At(0.0f, 0.0f));
        // A body that is already a member keeps its place, so placing it again must not add a
        // second one.
        PhysicsBody::Place(&body, At(2.0f, 0.0f));
        EXPECT_EQ(collection->BodyCount(), before + 1) << "a second placement moves it";
        PhysicsBody::SetCollisionInfo(&body, 0x22);
        // The new info reaches the collection with this placement.
        PhysicsBody::Place(&body, At(3.0f, 0.0f));
        EXPECT_EQ(collection->CollisionInfoOf(static_cast<uint32_t>(body.membership.index)), 0x22u)
            << "a placement of a member updates it in place";
        PhysicsBody::SetCollisionInfo(&body, 0x21);
        PhysicsBody::Place(&body, At(2.0f, 0.0f));
        {
            // A copy takes the collision info but not the membership. If it shared the index, its
            // end would remove the original's place.
            const PhysicsBody copy = body;
            EXPECT_EQ(copy.membership.index, -1);
            EXPECT_EQ(copy.collisionInfo, 0x21u);
        }
        EXPECT_EQ(collection->BodyCount(), before + 1) << "the copy's end leaves the original in";
        EXPECT_EQ(collection->CollisionInfoOf(static_cast<uint32_t>(body.membership.index)), 0x21u);
    }
    // The body's end at the close of the block took it out of the collection.
    EXPECT_EQ(collection->BodyCount(), before);
}

}  // namespace
