/*
 * Tests the scene's ray casts and sphere overlaps. A ProbeQuery is prepared, given its rays and
 * submitted, and its hits can be read only after FlipBatches and then Poll. Shapes carry a filter
 * mask and an object pointer, and the tests tell hits apart by that pointer. The scene is shared
 * static state, so it is cleared around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/assert.h"
#include "engine/spatial/spatial.h"

namespace {

class ProbeQueryTest : public ::testing::Test {
protected:
    void SetUp() override { SpatialScene::Clear(); }
    void TearDown() override { SpatialScene::Clear(); }

    // One ray along +x from the origin to x = 20.
    void SubmitAlongX(uint32_t filter) {
        // A failed ASSERT leaves only this helper, not the test that called it, so a later check
        // in the test may fail as well.
        ASSERT_TRUE(ProbeQuery::Prepare(&query_, 1, filter));
        ASSERT_TRUE(ProbeQuery::SetRay(&query_, 0, {0, 0, 0, 1}, {20, 0, 0, 1}));
        ASSERT_TRUE(ProbeQuery::Submit(&query_));
    }

    ScopedAssertThrow assertThrow_;
    ProbeQuery query_{};
    // Only the addresses matter: they serve as the object pointers of the shapes.
    int sphere_ = 0, box_ = 0, plane_ = 0;
};

TEST_F(ProbeQueryTest, AnswersOnlyAfterTheBatchFlipsAndAgainstTheSceneAtSubmission) {
    SpatialScene::AddSphere({10, 0, 0, 1}, 1.0f, {&sphere_, 3, 1});
    SubmitAlongX(1);
    ProbeQuery::Poll(&query_);
    EXPECT_FALSE(ProbeQuery::IsReady(&query_));
    EXPECT_EQ(ProbeQuery::HitCount(&query_, 0), 0u);
    EXPECT_EQ(ProbeQuery::Hit(&query_, 0, 0), nullptr);

    // A shape added after submission is not in this query's answer.
    SpatialScene::AddBox({4, -1, -1, 1}, {5, 1, 1, 1}, {&box_, 1, 1});
    SpatialScene::FlipBatches();
    ProbeQuery::Poll(&query_);
    ASSERT_TRUE(ProbeQuery::IsReady(&query_));
    ASSERT_EQ(ProbeQuery::HitCount(&query_, 0), 1u);
    const ProbeHit* hit = ProbeQuery::Hit(&query_, 0, 0);
    EXPECT_EQ(hit->object, &sphere_);
    EXPECT_EQ(hit->surfaceKind, 3u);
    // The sphere's near side is at x = 9, and 9 / 20 = 0.45. The box added later would have come
    // first, at 4 / 20 = 0.2, so its absence shows that the scene was fixed at submission.
    EXPECT_FLOAT_EQ(hit->fraction, 0.45f);
    EXPECT_FLOAT_EQ(hit->normal.x, -1.0f);

    ProbeQuery::Release(&query_);
    EXPECT_FALSE(ProbeQuery::IsReady(&query_));
    EXPECT_EQ(ProbeQuery::HitCount(&query_, 0), 0u);
}

TEST_F(ProbeQueryTest, HitsComeNearestFirstAndHonourTheFilter) {
    SpatialScene::AddPlane({-1, 0, 0, 0}, -15.0f, {&plane_, 2, 1});  // faces the ray at x = 15
    SpatialScene::AddSphere({10, 0, 0, 1}, 1.0f, {&sphere_, 3, 2});  // other filter bit
    SpatialScene::AddBox({4, -1, -1, 1}, {5, 1, 1, 1}, {&box_, 1, 1 | 2});
    SpatialScene::AddSphere({0, 0, 0, 1}, 2.0f, {&sphere_, 9, 1});  // the ray starts inside it

    // Filter 1 sees the box at 4 / 20 = 0.2 and the plane at 15 / 20 = 0.75. The sphere at x = 10
    // lacks the bit, and the one around the origin gives no hit because the ray starts inside it.
    SubmitAlongX(1);
    SpatialScene::FlipBatches();
    ProbeQuery::Poll(&query_);
    ASSERT_EQ(ProbeQuery::HitCount(&query_, 0), 2u);
    EXPECT_EQ(ProbeQuery::Hit(&query_, 0, 0)->object, &box_);
    EXPECT_FLOAT_EQ(ProbeQuery::Hit(&query_, 0, 0)->fraction, 0.2f);
    EXPECT_FLOAT_EQ(ProbeQuery::Hit(&query_, 0, 0)->normal.x, -1.0f);
    EXPECT_EQ(ProbeQuery::Hit(&query_, 0, 1)->object, &plane_);
    EXPECT_FLOAT_EQ(ProbeQuery::Hit(&query_, 0, 1)->fraction, 0.75f);
    EXPECT_EQ(ProbeQuery::Hit(&query_, 0, 2), nullptr);

    ProbeQuery::Release(&query_);
    // The released query is prepared again, now with bit 2: the box carries both bits and stays
    // first, the sphere at x = 10 comes second, and the plane drops out.
    SubmitAlongX(2);
    SpatialScene::FlipBatches();
    ProbeQuery::Poll(&query_);
    ASSERT_EQ(ProbeQuery::HitCount(&query_, 0), 2u);
    EXPECT_EQ(ProbeQuery::Hit(&query_, 0, 0)->object, &box_);
    EXPECT_EQ(ProbeQuery::Hit(&query_, 0, 1)->object, &sphere_);
}

TEST_F(ProbeQueryTest, RefusesBadRayCountsIndexesAndOrder) {
    EXPECT_FALSE(ProbeQuery::Prepare(&query_, 0, 1));
    EXPECT_FALSE(ProbeQuery::Prepare(&query_, ProbeQuery::kMaxRays + 1, 1));
    // Neither Prepare above succeeded, so the query has no rays to set and nothing to submit.
    EXPECT_FALSE(ProbeQuery::SetRay(&query_, 0, {}, {1, 0, 0, 1}));
    EXPECT_FALSE(ProbeQuery::Submit(&query_));

    ASSERT_TRUE(ProbeQuery::Prepare(&query_, 2, 1));
    EXPECT_FALSE(ProbeQuery::SetRay(&query_, 2, {}, {1, 0, 0, 1}));
    // Submission succeeds although neither of the two rays was set.
    ASSERT_TRUE(ProbeQuery::Submit(&query_));
    EXPECT_FALSE(ProbeQuery::SetRay(&query_, 0, {}, {1, 0, 0, 1})) << "a submitted query takes no rays";
    EXPECT_FALSE(ProbeQuery::Submit(&query_)) << "submitted once only";
    SpatialScene::FlipBatches();
    ProbeQuery::Poll(&query_);
    // A ray index past the prepared count reads as no hits, even once the batch has flipped.
    EXPECT_EQ(ProbeQuery::HitCount(&query_, 5), 0u);
}

TEST_F(ProbeQueryTest, KeepsAtMostTheHitCapacityPerRay) {
    int objects[12];
    // Twelve separate boxes enter at x = 1 to 12, all within the ray's 20 units, so the hit
    // capacity alone limits the count.
    for (int i = 0; i < 12; ++i) {
        const float x = 1.0f + static_cast<float>(i);
        SpatialScene::AddBox({x, -1, -1, 1}, {x + 0.5f, 1, 1, 1}, {&objects[i], 0, 1});
    }
    SubmitAlongX(1);
    SpatialScene::FlipBatches();
    ProbeQuery::Poll(&query_);
    ASSERT_EQ(ProbeQuery::HitCount(&query_, 0), ProbeQuery::kMaxHitsPerRay);
    for (uint32_t i = 0; i < ProbeQuery::kMaxHitsPerRay; ++i)
        EXPECT_EQ(ProbeQuery::Hit(&query_, 0, i)->object, &objects[i]);
}

// Shapes added farthest first, two of them at one fraction: the kept hits are the nearest, in
// order, the pair in the order it was added; the nearest cast passes over the ignored object.
TEST_F(ProbeQueryTest, KeepsTheNearestHitsInOrderWhateverOrderTheShapesCameIn) {
    int objects[12];
    for (int i = 11; i >= 0; --i) {
        const float x = 1.0f + static_cast<float>(i);
        SpatialScene::AddBox({x, -1, -1, 1}, {x + 0.5f, 1, 1, 1}, {&objects[i], 0, 1});
    }
    int twin = 0;
    SpatialScene::AddBox({3, -2, -2, 1}, {3.5f, 2, 2, 1}, {&twin, 0, 1});  // enters where objects[2] does
    SubmitAlongX(1);
    SpatialScene::FlipBatches();
    ProbeQuery::Poll(&query_);
    ASSERT_EQ(ProbeQuery::HitCount(&query_, 0), ProbeQuery::kMaxHitsPerRay);
    // The twin enters at x = 3 like objects[2] but was added after it, so it follows it. The
    // farthest boxes were added first and must give way to nearer ones. The list has eight
    // entries, so raising kMaxHitsPerRay means extending it.
    const void* expected[] = {&objects[0], &objects[1], &objects[2], &twin,
                              &objects[3], &objects[4], &objects[5], &objects[6]};
    for (uint32_t i = 0; i < ProbeQuery::kMaxHitsPerRay; ++i)
        EXPECT_EQ(ProbeQuery::Hit(&query_, 0, i)->object, expected[i]) << "hit " << i;

    ProbeHit nearest{};
    // CastNearest answers at once, without a batch. With objects[0] ignored, the next box enters
    // at x = 2, and 2 / 20 = 0.1.
    ASSERT_TRUE(SpatialScene::CastNearest({0, 0, 0, 1}, {20, 0, 0, 1}, 1, &objects[0], &nearest));
    EXPECT_EQ(nearest.object, &objects[1]);
    EXPECT_FLOAT_EQ(nearest.fraction, 0.1f);
    EXPECT_FLOAT_EQ(nearest.point.x, 2.0f);
}

}  // namespace

namespace {

TEST_F(ProbeQueryTest, ABegunQueryTakesItsRayFilterFromTheFirstWordAndRecordsTheHitPoint) {
    SpatialScene::AddBox({4, -1, -1, 1}, {5, 1, 1, 1}, {&box_, 1, 0x4});
    SpatialScene::AddSphere({10, 0, 0, 1}, 1.0f, {&sphere_, 3, 0x8});
    ASSERT_TRUE(ProbeQuery::Begin(&query_, 1, 1, 0, ProbeSettings{0x4, {0, 0}}));
    // The low 32 bits of the first word are 0x8, the sphere's mask. The box has 0x4, the same
    // value as in the settings passed to Begin, yet must not be hit: the filter set here decides.
    // The second word ends up in optionsWord.
    const ProbeRayFilter filter{{0x1200000008, 0x55}};
    ProbeQuery::SetFilter(&query_, &filter);
    EXPECT_EQ(query_.optionsWord, 0x55u);
    ASSERT_TRUE(ProbeQuery::SetRay(&query_, 0, {0, 0, 0, 1}, {20, 0, 0, 1}));
    ASSERT_TRUE(ProbeQuery::Submit(&query_));
    SpatialScene::FlipBatches();
    ProbeQuery::Poll(&query_);
    ASSERT_EQ(ProbeQuery::HitCount(&query_, 0), 1u) << "the box's bit is not in the filter's low word";
    const ProbeHit* hit = ProbeQuery::Hit(&query_, 0, 0);
    EXPECT_EQ(hit->object, &sphere_);
    // The sphere's centre at x = 10 less its radius of 1.
    EXPECT_EQ(hit->point, (Vec4{9, 0, 0, 1}));
}

}  // namespace

// A sphere touching or inside each kind of shape overlaps it; a shape the filter does not see,
// or one of the ignored entity, does not count.
TEST(SpatialOverlapTest, ASphereOverlapsTheShapesItTouchesOrLiesInsideSeenByTheFilter) {
    // This test has no fixture, so it clears the shared scene itself at the start and the end.
    SpatialScene::Clear();
    // A made-up address that stands for an entity and is only good for comparing; code that read
    // through it would fail here.
    WorldEntity* const own = reinterpret_cast<WorldEntity*>(0x40);
    SpatialScene::AddSphere({0, 0, 0, 1}, 1.0f, {nullptr, 0, 0x1});
    SpatialScene::AddBox({5, 0, 0, 1}, {6, 1, 1, 1}, {nullptr, 0, 0x2});
    // The plane y = -10 facing up. Everything below it counts as inside, which is why a sphere
    // wholly behind it overlaps.
    SpatialScene::AddPlane({0, 1, 0, 0}, -10.0f, {nullptr, 0, 0x4});
    SpatialScene::AddSphere({0, 0, 20, 1}, 1.0f, {nullptr, 0, 0x1, own});
    // Touching counts: 1.5 - 0.5 lands exactly on the sphere's surface at 1, while 1.6 - 0.5 stays
    // 0.1 off. Likewise 4.5 + 0.4 falls short of the box face at x = 5, 1.4 - 0.5 gets past its
    // face at z = 1, and -9.5 - 0.4 stays above the plane.
    const struct {
        Vec4 centre;
        float radius;
        uint32_t filter;
        bool overlaps;
    } cases[] = {
        {{0, 0, 0, 1}, 0.1f, 0x1, true},     // inside the sphere
        {{1.5f, 0, 0, 1}, 0.5f, 0x1, true},  // touching it
        {{1.6f, 0, 0, 1}, 0.5f, 0x1, false},
        {{0, 0, 0, 1}, 0.1f, 0x2, false},  // the filter sees only the box
        {{5.5f, 0.5f, 0.5f, 1}, 0.1f, 0x2, true},
        {{4.5f, 0.5f, 0.5f, 1}, 0.4f, 0x2, false},
        {{5.5f, 3.0f, 0.5f, 1}, 0.5f, 0x2, false},  // above the box
        {{5.5f, 0.5f, 2.0f, 1}, 0.5f, 0x2, false},  // beside it
        {{5.5f, 0.5f, 1.4f, 1}, 0.5f, 0x2, true},
        {{0, -10.5f, 0, 1}, 0.1f, 0x4, true},  // behind the plane
        {{0, -9.5f, 0, 1}, 0.4f, 0x4, false},
        {{0, 0, 20, 1}, 0.1f, 0x1, false},  // the ignored entity's sphere
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpatialScene::OverlapsSphere(c.centre, c.radius, c.filter, own), c.overlaps)
            << c.centre.x << " " << c.centre.y << " " << c.centre.z;
    // The same sphere overlaps once no entity is ignored, so the last case was false because of
    // its owner and not its place.
    EXPECT_TRUE(SpatialScene::OverlapsSphere({0, 0, 20, 1}, 0.1f, 0x1, nullptr));
    SpatialScene::Clear();
}
