/*
 * Sweeps spheres through simple shapes, first with a direct SphereCastBatch and then through a
 * ShapeQuery, whose batch is set up, submitted and collected in that order. Results are written
 * back into the CameraProbe array the caller passes in, and a negative hitFraction means no hit.
 * The last test is separate and checks the rotation Quat::FromDirection builds.
 */
#include "engine/spatial/shape_query.h"

#include <gtest/gtest.h>

#include "engine/spatial/spatial.h"

namespace {

class ShapeQueryTest : public ::testing::Test {
protected:
    void SetUp() override { SpatialScene::Clear(); }
    void TearDown() override { SpatialScene::Clear(); }

    static CameraProbe Probe(const Vec4& start, const Vec4& end, float radius) {
        CameraProbe probe{};
        CameraProbe::InitResult(&probe);
        probe.start = start;
        // The probe stores the displacement, not the end point, so hitFraction is a share of this
        // vector.
        probe.segment = end - start;
        probe.radius = radius;
        return probe;
    }
};

TEST_F(ShapeQueryTest, SpheresStopOneRadiusShortOfEachShapeKind) {
    SpatialScene::AddSphere(Vec4{0.0f, 0.0f, 5.0f, 1.0f}, 1.0f, {nullptr, 1, 1});
    SpatialScene::AddBox(Vec4{-1.0f, -1.0f, 5.0f, 1.0f}, Vec4{1.0f, 1.0f, 6.0f, 1.0f}, {nullptr, 1, 2});
    SpatialScene::AddPlane(Vec4{0.0f, 0.0f, -1.0f, 0.0f}, -5.0f, {nullptr, 1, 4});
    struct Case {
        uint32_t filter;
        float centreZ;  // where the swept centre stops
    };
    // Each filter bit picks out one shape. The sphere's near side is at z = 4, so a radius of 0.5
    // stops the centre at 3.5; the box face and the plane are at z = 5, which gives 4.5.
    for (const Case& k : {Case{1, 3.5f}, Case{2, 4.5f}, Case{4, 4.5f}}) {
        CameraProbe probe = Probe(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 0.5f);
        QueryExclusions filter{};
        QueryExclusions::Init(&filter, k.filter, 0x2000);
        SphereCastBatch(&probe, &filter, 1);
        EXPECT_NEAR(probe.hitFraction * 10.0f, k.centreZ, 1e-4f) << k.filter;
        EXPECT_NEAR(probe.hitPoint.z, k.centreZ + 0.5f, 1e-4f) << "the contact lies one radius ahead";
        EXPECT_EQ(probe.hitNormal.z, -1.0f);
    }
    // At x = 3 the sweep passes beside the sphere and the box, which end at x = 1, and its front
    // reaches only z = 4.5, short of the plane. The null filter is accepted here.
    CameraProbe miss = Probe(Vec4{3.0f, 0.0f, 0.0f, 1.0f}, Vec4{3.0f, 0.0f, 4.0f, 1.0f}, 0.5f);
    SphereCastBatch(&miss, nullptr, 1);
    EXPECT_LT(miss.hitFraction, 0.0f);
}

TEST_F(ShapeQueryTest, ABatchIsBusyFromSubmissionUntilCollectedOrReset) {
    SpatialScene::AddSphere(Vec4{0.0f, 0.0f, 5.0f, 1.0f}, 1.0f, {nullptr, 1, 1});
    // The first probe meets the sphere at centre z = 3.5, a fraction of 0.35. The second runs 4
    // units from the sphere's centre, more than the two radii together (1.5), and misses.
    CameraProbe probes[2] = {Probe(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 0.5f),
                             Probe(Vec4{4.0f, 0.0f, 0.0f, 1.0f}, Vec4{4.0f, 0.0f, 10.0f, 1.0f}, 0.5f)};
    ShapeQuery query{};
    ShapeQuery::Init(&query);
    QueryExclusions filter{};
    QueryExclusions::Init(&filter, 1, 0x2000);
    ShapeQuery::SetupSphereBatch(&query, probes, 2, 1, 0x40, 4);
    EXPECT_TRUE(ShapeQuery::HoldsBatch(&query));
    EXPECT_FALSE(ShapeQuery::IsBusy(&query));
    ShapeQuery::SubmitSphereBatch(&query, probes, &filter, 2);
    EXPECT_TRUE(ShapeQuery::IsBusy(&query));
    EXPECT_LT(probes[0].hitFraction, 0.0f) << "nothing is read before the collect";
    ShapeQuery::CollectSphereBatch(&query, probes, &filter, 2);
    EXPECT_FALSE(ShapeQuery::IsBusy(&query));
    EXPECT_NEAR(probes[0].hitFraction, 0.35f, 1e-4f);
    EXPECT_LT(probes[1].hitFraction, 0.0f);

    ShapeQuery::SubmitSphereBatch(&query, probes, &filter, 2);
    ShapeQuery::Reset(&query);
    EXPECT_FALSE(ShapeQuery::IsBusy(&query));
    EXPECT_FALSE(ShapeQuery::HoldsBatch(&query));
    // Wipes the 0.35 left by the first collect; otherwise the last check could not tell an old
    // result from a new cast.
    CameraProbe::InitResult(&probes[0]);
    ShapeQuery::CollectSphereBatch(&query, probes, &filter, 2);
    EXPECT_LT(probes[0].hitFraction, 0.0f) << "a reset batch is never cast";
}

TEST(QuatFromDirection, LookingAlongTurnsForwardOntoTheDirectionWithUpAbove) {
    // Not of unit length: each part divided by the square root of 3 gives the 0.577 expected
    // below.
    const Vec4 direction{1.0f, -1.0f, 1.0f, 0.0f};
    Transform t;
    Quat::FromDirection(&t.rotation, direction, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kLookAlong);
    const Vec4 f = Transform::Rotate(&t, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    const Vec4 u = Transform::Rotate(&t, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(f.x, 0.57735027f, 1e-5f);
    EXPECT_NEAR(f.y, -0.57735027f, 1e-5f) << "the pitch is kept";
    EXPECT_NEAR(f.z, 0.57735027f, 1e-5f);
    EXPECT_NEAR(Dot3(f, u), 0.0f, 1e-5f);
    // With up kept as close to vertical as the pitch allows, u.y is the square root of 2/3, about
    // 0.816.
    EXPECT_GT(u.y, 0.8f);
    Quat::FromDirection(&t.rotation, Vec4{}, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kLookAlong);
    EXPECT_NEAR(t.rotation.w, 1.0f, 1e-6f) << "a zero direction counts as forward";
}

}  // namespace
