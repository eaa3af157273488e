/*
 * Checks how rotations are built from directions and how transforms apply them to vectors and
 * points. Quat::FromDirection is tried in its two modes, and its results are judged by rotating
 * the forward axis +z, and for looking along also the up axis +y, instead of by comparing
 * quaternion parts. Further tests cover the validity check and the order in which a product
 * applies its factors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/world/transform.h"

namespace {

constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

TEST(Transform, AFacingTurnsOnlyAboutTheUpAxisAndItsForwardFollowsTheDirection) {
    const struct {
        Vec4 direction;
        Vec4 forward;
    } cases[] = {
        {{1, 0, 0, 0}, {1, 0, 0, 0}},
        {{0, 5, -3, 0}, {0, 0, -1, 0}},  // the vertical part is ignored
        {{-1, 0, 1, 0}, {-std::sqrt(0.5f), 0, std::sqrt(0.5f), 0}},
        {{0, 2, 0, 0}, {0, 0, 1, 0}},  // along the axis: the identity
    };
    for (const auto& k : cases) {
        Quat q;
        // Mode 1 uses only the part of the direction across the up axis: {0, 5, -3} counts as {0,
        // 0, -3} and gives forward {0, 0, -1}.
        Quat::FromDirection(&q, k.direction, kUp, 1);
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_TRUE(Quat::IsNormalized(q, 1e-5f));
        const Transform t{Vec4{}, q};
        const Vec4 forward = Transform::Rotate(&t, {0, 0, 1, 0});
        EXPECT_NEAR(forward.x, k.forward.x, 1e-5f);
        EXPECT_NEAR(forward.y, k.forward.y, 1e-5f);
        EXPECT_NEAR(forward.z, k.forward.z, 1e-5f);
    }
    EXPECT_FALSE(Quat::IsNormalized(Quat{0, 0, 0, 2}, 1e-3f));
}

TEST(Transform, ValidWithinNeedsAFinitePositionInsideTheBoundAndAUnitRotation) {
    const Vec4 bound{10, 10, 10, 0};
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        Transform transform;
        bool valid;
    } cases[] = {
        {{{1, 2, 3, 1}, {}}, true},
        {{{inf, 0, 0, 1}, {}}, false},
        {{{0, std::numeric_limits<float>::quiet_NaN(), 0, 1}, {}}, false},
        {{{0, 0, 10, 1}, {}}, false},  // the bound itself is outside
        {{{0, 0, -9.5f, 1}, {}}, true},
        {{{0, 0, 0, 1}, {0, 0, 0, 0.5f}}, false},
    };
    // Each component is held against the bound by size and strictly: -9.5 passes a bound of 10,
    // while 10 itself does not.
    for (const auto& k : cases) EXPECT_EQ(Transform::IsValidWithin(&k.transform, bound), k.valid);
    const Transform far{{inf, 0, 0, 1}, {}};
    EXPECT_FALSE(Transform::IsValidWithin(&far, {inf, inf, inf, 0}))
        << "an infinity fails whatever the bound";
}

void ExpectNear(const Vec4& got, const Vec4& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(Transform, LookingAlongADirectionTurnsForwardOntoItAndUpOntoTheGivenSide) {
    const struct {
        Vec4 direction;
        Vec4 up;
        Vec4 rotatedUp;
    } cases[] = {
        {{0, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}},     {{3, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}},
        {{0, 0, -1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}},     // half a turn about up
        {{0.3f, 0, -1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}},  // nearly so
        {{0, 0, -1, 0}, {0, -1, 0, 0}, {0, -1, 0, 0}},   // half a turn about the side
        {{0, 0, 1, 0}, {0, -1, 0, 0}, {0, -1, 0, 0}},    // half a turn about forward
    };
    // A half turn has a quaternion w of 0, the cosine of 90 degrees, so a conversion that divides
    // by w breaks down there. The last two cases are half turns about x and z, where y is 0 as
    // well.
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.direction.x << " " << k.direction.z << " up " << k.up.y);
        Quat q;
        Quat::FromDirection(&q, k.direction, k.up, Quat::kLookAlong);
        EXPECT_TRUE(Quat::IsNormalized(q, 1e-5f));
        const Transform t{Vec4{}, q};
        ExpectNear(Transform::Rotate(&t, {0, 0, 1, 0}),
                   k.direction * (1.0f / std::sqrt(Dot3(k.direction, k.direction))));
        ExpectNear(Transform::Rotate(&t, {0, 1, 0, 0}), k.rotatedUp);
    }
}

TEST(Transform, PointsMoveByRotationThenPositionAndAProductAppliesItsFirstTransformFirst) {
    const float h = std::sqrt(0.5f);
    const Transform aboutX{{1, 2, 3, 1}, {h, 0, 0, h}};
    const Transform aboutY{{-4, 0.5f, 2, 1}, {0, h, 0, h}};
    const Vec4 point{1, 2, 3, 1};
    // Both h parts make a quarter turn about x: {1, 2, 3} turns to {1, -3, 2}, and adding the
    // position {1, 2, 3} gives {2, -1, 5}.
    ExpectNear(Transform::TransformPoint(&aboutX, point), {2, -1, 5, 1});

    Transform product;
    Transform::Multiply(&product, &aboutX, &aboutY);
    const Vec4 stepwise = Transform::TransformPoint(&aboutY, Transform::TransformPoint(&aboutX, point));
    // The order matters: aboutX then aboutY takes the point to {1, -0.5, 0}, while the other way
    // round gives {0, 1, 5.5}.
    ExpectNear(Transform::TransformPoint(&product, point), stepwise);
    EXPECT_TRUE(Quat::IsNormalized(product.rotation, 1e-5f));
}

}  // namespace
