/*
 * Exercises the placement table, which keeps points by owner, together with the point sets bound
 * to those owners. The tests place points before and after a bind and then take them away by
 * releasing the set or resetting the table. The table is shared between tests, so each one has to
 * leave it empty for the next.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/interaction/carrier_interaction_points.h"
#include "engine/world/entity.h"

namespace {

// The kind is not checked here, so the tests can also make a point of kind 8 and see it turned
// down.
CarrierInteractionPoint PointOfKind(int32_t kind) {
    CarrierInteractionPoint point;
    point.kind = kind;
    point.position = Vec4{1.0f, 0.0f, 2.0f, 1.0f};
    return point;
}

// Points data places for an owner reach its set whether the set was bound before or after, once
// each, and go when the set is released.
TEST(CarrierPointPlacements, PlacedPointsReachTheOwnersBoundSetOnceAndGoWithIt) {
    WorldEntity owner;
    WorldEntity other;
    CarrierInteractionPoint* early = CarrierPointPlacements::Place(&owner, PointOfKind(5));
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(CarrierPointPlacements::Place(&owner, PointOfKind(8)), nullptr) << "no kind 8";
    EXPECT_EQ(CarrierPointPlacements::Place(nullptr, PointOfKind(5)), nullptr) << "no owner";
    EXPECT_FLOAT_EQ(early->position.z, 2.0f) << "a copy of the point given";

    CarrierInteractionPointSet set;
    CarrierInteractionPointSet::Bind(&set, &owner);
    ASSERT_EQ(set.counts[5], 1);
    EXPECT_EQ(set.points[5][0], early);
    // A second Bind walks the same placed points again; the count of 1 shows that those already in
    // the set are skipped.
    CarrierInteractionPointSet::Bind(&set, &owner);
    EXPECT_EQ(set.counts[5], 1) << "bound again: not twice";

    CarrierInteractionPoint* late = CarrierPointPlacements::Place(&owner, PointOfKind(2));
    EXPECT_EQ(set.counts[2], 1) << "placed while bound: handed at once";
    EXPECT_EQ(set.points[2][0], late);
    // Same kind as the late point, so only the owner can keep it out of the set.
    CarrierPointPlacements::Place(&other, PointOfKind(2));
    EXPECT_EQ(set.counts[2], 1) << "another owner's point stays its own";
    EXPECT_EQ(CarrierPointPlacements::CountFor(&owner), 2);

    CarrierInteractionPointSet::Release(&set);
    EXPECT_EQ(set.counts[5], 0);
    EXPECT_EQ(set.owner, nullptr);
    EXPECT_EQ(CarrierPointPlacements::CountFor(&owner), 0) << "the owner's placed points went";
    EXPECT_EQ(CarrierPointPlacements::CountFor(&other), 1);
    // The other owner never had a set whose release would drop its point, so the table is reset by
    // hand.
    CarrierPointPlacements::Reset();
    EXPECT_EQ(CarrierPointPlacements::CountFor(&other), 0);
}

TEST(CarrierPointPlacements, ASetContainsOnlyThePointsAddedToItsKind) {
    WorldEntity owner;
    CarrierInteractionPointSet set;
    CarrierInteractionPointSet::Bind(&set, &owner);
    CarrierInteractionPoint* placed = CarrierPointPlacements::Place(&owner, PointOfKind(0));
    CarrierInteractionPointSet::Bind(&set, &owner);
    EXPECT_EQ(set.counts[0], 1) << "a kind-0 point is found too, so not added twice";
    EXPECT_TRUE(CarrierInteractionPointSet::Contains(&set, placed));
    CarrierInteractionPoint outside = PointOfKind(8);
    EXPECT_FALSE(CarrierInteractionPointSet::Contains(&set, &outside)) << "no kind 8 to look in";
    EXPECT_FALSE(CarrierInteractionPointSet::Contains(&set, nullptr));
    // Equal to the placed point in kind and position but at another address: membership goes by
    // pointer, not by value.
    CarrierInteractionPoint sameKind = PointOfKind(0);
    EXPECT_FALSE(CarrierInteractionPointSet::Contains(&set, &sameKind));
    CarrierInteractionPointSet::Release(&set);
}

TEST(CarrierPointPlacements, ASetEmptiedBeforeItsReleaseIsLeftByThePlacements) {
    WorldEntity owner;
    // Held on the heap so that the set can be destroyed in the middle of the test, before the
    // table is used again.
    auto set = std::make_unique<CarrierInteractionPointSet>();
    CarrierInteractionPointSet::Bind(set.get(), &owner);
    CarrierPointPlacements::Place(&owner, PointOfKind(0));
    // Clear takes the points out of the set but not out of the table; the release after it still
    // has to drop them by owner.
    CarrierInteractionPointSet::Clear(set.get());
    CarrierInteractionPointSet::Release(set.get());
    EXPECT_EQ(CarrierPointPlacements::CountFor(&owner), 0) << "the owner's placed points went";
    set.reset();
    // The same owner gets a point after its set is gone, so a binding left over in the table would
    // be written through here or in Reset.
    CarrierPointPlacements::Place(&owner, PointOfKind(0));
    CarrierPointPlacements::Reset();  // writes into no freed set
    EXPECT_EQ(CarrierPointPlacements::CountFor(&owner), 0);
}

TEST(CarrierPointPlacements, AResetEmptiesASetStillBound) {
    WorldEntity owner;
    CarrierInteractionPointSet set;
    CarrierInteractionPointSet::Bind(&set, &owner);
    CarrierPointPlacements::Place(&owner, PointOfKind(0));
    ASSERT_EQ(set.counts[0], 1);
    CarrierPointPlacements::Reset();
    EXPECT_EQ(set.counts[0], 0) << "no pointer to a freed point is left";
    // Reset empties the set without unbinding it, which is why the release below is still needed.
    EXPECT_EQ(set.owner, &owner);
    CarrierInteractionPointSet::Release(&set);
}

}  // namespace
