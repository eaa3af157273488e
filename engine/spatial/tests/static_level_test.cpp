/*
 * Casts spheres against the static level's boxes and planes, directly through
 * StaticLevel::CastSphere and then through the points of a PointList. A shape is seen only when
 * its mask shares a bit with the cast's. A list point is submitted, waits for
 * SpatialScene::FlipBatches and is cast by the next Collect, which writes the result into the
 * point itself. The fixture clears the static level around each test.
 */
#include "engine/spatial/static_level.h"

#include <gtest/gtest.h>

#include "engine/navigation/point_list.h"
#include "engine/spatial/spatial.h"

namespace {

constexpr uint64_t kGround = 0x400;

class StaticLevelTest : public ::testing::Test {
protected:
    void SetUp() override { StaticLevel::Clear(); }
    void TearDown() override { StaticLevel::Clear(); }
};

TEST_F(StaticLevelTest, ASphereCastDownStopsOnTheTopOfABoxAndReportsItsShape) {
    const int dummy = 0;
    StaticLevel::AddBox({-5, -1, -5, 0}, {5, 0, 5, 0}, {kGround, 0x21, 0x77, &dummy});
    StaticLevelHit hit{};
    ASSERT_TRUE(StaticLevel::CastSphere({1, 1, 1, 1}, {1, -1, 1, 1}, 0.25f, kGround, &hit));
    // The centre falls from y = 1 towards -1 and stops at 0.25, so it covers 0.75 of 2 units.
    EXPECT_NEAR(hit.fraction, 0.375f, 1e-6f);  // the centre stops a radius above the top
    EXPECT_NEAR(hit.position.y, 0.25f, 1e-6f);
    EXPECT_EQ(hit.normal.y, 1.0f);
    EXPECT_EQ(hit.flags, 0x21u);
    EXPECT_EQ(hit.materialId, 0x77u);
    EXPECT_EQ(hit.object, &dummy);

    // Another mask, a cast beside the box and one that starts inside it touch nothing.
    EXPECT_FALSE(StaticLevel::CastSphere({1, 1, 1, 1}, {1, -1, 1, 1}, 0.25f, 0x1, &hit));
    EXPECT_FALSE(StaticLevel::CastSphere({9, 1, 1, 1}, {9, -1, 1, 1}, 0.25f, kGround, &hit));
    EXPECT_FALSE(StaticLevel::CastSphere({1, -0.5f, 1, 1}, {1, -0.9f, 1, 1}, 0.25f, kGround, &hit));
}

TEST_F(StaticLevelTest, ThePlaneIsHitFromItsFrontAndTheNearestShapeWins) {
    const float c = 0.70710678f;
    StaticLevel::AddPlane({c, c, 0, 0}, 0.0f, {kGround, 1, 0, nullptr});
    StaticLevel::AddBox({-5, -3, -5, 0}, {5, -2, 5, 0}, {kGround, 2, 0, nullptr});
    StaticLevelHit hit{};
    // At x = 0 the sloping plane passes through y = 0, while the box's top is at -2. The ray going
    // down meets the plane first.
    ASSERT_TRUE(StaticLevel::CastSphere({0, 2, 0, 1}, {0, -4, 0, 1}, 0.0f, kGround, &hit));
    EXPECT_EQ(hit.flags, 1u) << "the plane lies above the box";
    EXPECT_NEAR(hit.normal.x, c, 1e-6f);
    EXPECT_FALSE(StaticLevel::CastSphere({0, -1, 0, 1}, {0, 2, 0, 1}, 0.0f, 0x1, &hit));
}

TEST_F(StaticLevelTest, AProbePointIsCastOnlyAfterTheBatchItWasSubmittedInHasFlipped) {
    StaticLevel::AddBox({-5, -1, -5, 0}, {5, 0, 5, 0}, {kGround, 0x400, 0, nullptr});
    PointList list;
    PointList::Construct(&list, false);
    ProbePoint* point = PointList::GetPoint(&list, 0);
    point->flags = ProbePoint::kArmed;
    point->start = {0, 1, 0, 1};
    // The end lies below the box's top at y = 0, so the sphere of radius 0.1 stops with its centre
    // at 0.1.
    point->end = {0, -0.5f, 0, 1};
    point->radius = 0.1f;
    point->mask = kGround;
    PointList::Submit(point);
    // Point 6 becomes a copy of the submitted point, including whatever Submit recorded in it, so
    // it falls due with the same flip without a Submit of its own.
    ProbePoint* watched = PointList::GetPoint(&list, 6);
    *watched = *point;
    // The count outlives a single Collect, so it is zeroed here for the check for one ground cast
    // to hold.
    PointList::ResetCastCount();
    PointList::Collect(&list);
    EXPECT_EQ(point->flags & ProbePoint::kHasResult, 0) << "not before the flip";
    SpatialScene::FlipBatches();
    PointList::Collect(&list);
    EXPECT_EQ(point->flags & (ProbePoint::kHasResult | ProbePoint::kHit),
              ProbePoint::kHasResult | ProbePoint::kHit);
    EXPECT_NEAR(point->hitPosition.y, 0.1f, 1e-6f);
    EXPECT_NE(watched->flags & ProbePoint::kHasResult, 0)
        << "a masked point past the ground probes is cast too";
    EXPECT_EQ(PointList::GroundCastCount(), 1) << "only the ground probe counts as a ground cast";
    // A point armed without a mask (the look-ahead points) is left to its own readers.
    ProbePoint* other = PointList::GetPoint(&list, 4);
    other->flags = ProbePoint::kArmed;
    SpatialScene::FlipBatches();
    PointList::Collect(&list);
    EXPECT_EQ(other->flags & ProbePoint::kHasResult, 0);
    PointList::ResetAll(&list);
    EXPECT_EQ(point->flags, 0);
}

}  // namespace
