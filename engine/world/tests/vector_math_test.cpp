/*
 * Checks vector length clamping, rotations between and about vectors, and the distance between two
 * segments. Worked cases come first, with results known by hand. The distance is then also
 * compared with a dense sampling of pseudo-random segments, which covers directions the listed
 * cases miss.
 */
#include "engine/world/vector_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(VectorMathTest, LengthClampRotationsAndSegmentDistances) {
    Vec4 out;
    EXPECT_EQ(*ClampVectorLength(&out, {3, 0, 4, 7}, {}, 10.0f), (Vec4{3, 0, 4, 7})) << "short enough: kept";
    // Only x, y and z count: {3, 0, 4} has length 5, so a limit of 2.5 scales it by 0.5 to {1.5,
    // 0, 2}, and w stays 7.
    ClampVectorLength(&out, {3, 0, 4, 7}, {}, 2.5f);
    EXPECT_FLOAT_EQ(out.x, 1.5f);
    EXPECT_FLOAT_EQ(out.z, 2.0f);
    EXPECT_EQ(out.w, 7.0f);
    // With a limit of 0 the third argument comes back as given, w included.
    EXPECT_EQ(*ClampVectorLength(&out, {3, 0, 4, 7}, {1, 1, 1, 1}, 0.0f), (Vec4{1, 1, 1, 1}))
        << "length 0: zero";

    const Vec4 x{1, 0, 0, 0};
    const Vec4 z{0, 0, 2, 0};
    const Quat q = RotationBetween(x, z);
    Transform turn{{}, q};
    const Vec4 turned = Transform::Rotate(&turn, x);
    EXPECT_NEAR(turned.z, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    // Opposite vectors have a zero cross product and so no axis of their own; any half turn across
    // x is accepted, as only the turned x is checked.
    const Quat opposed = RotationBetween(x, {-3, 0, 0, 0});
    turn.rotation = opposed;
    EXPECT_NEAR(Transform::Rotate(&turn, x).x, -1.0f, 1e-5f);
    // A zero vector has no direction, so the result is the identity.
    const Quat none = RotationBetween({}, x);
    EXPECT_EQ(none.w, 1.0f);

    const float r3 = std::sqrt(1.0f / 3.0f);
    struct Turn {
        Vec4 v, axis;
        float angle;
        Vec4 expected;
    };
    for (const Turn& t : {
             Turn{{0, 0, 1, 0}, {0, 1, 0, 0}, 1.5707963f, {1, 0, 0, 0}},  // +z to +x about +y
             Turn{{1, 1, 0, 0}, {1, 0, 0, 0}, 1.5707963f, {1, 0, 1, 0}},  // the part along the axis stays
             Turn{{1, 0, 0, 0}, {0, 0, 1, 0}, 1.5707963f, {0, 1, 0, 0}},
             Turn{{1, 0, 0, 0}, {r3, r3, r3, 0}, 2.0943951f, {0, 1, 0, 0}},  // a third about the diagonal
             Turn{{2, 3, 4, 7}, {0, 1, 0, 0}, 0.0f, {2, 3, 4, 7}},
         }) {
        // In the diagonal case 2.0943951 is a third of a turn, which moves the axes round in a
        // cycle, x to y to z. The angle 0 case also shows that w passes through.
        RotateAboutAxis(&out, t.v, t.axis, t.angle);
        EXPECT_NEAR(out.x, t.expected.x, 1e-5f);
        EXPECT_NEAR(out.y, t.expected.y, 1e-5f);
        EXPECT_NEAR(out.z, t.expected.z, 1e-5f);
        EXPECT_EQ(out.w, t.expected.w);
    }
    for (const Vec4& to : {Vec4{1, 1, 0, 0}, Vec4{1, 0, 1, 0}, Vec4{-1, 2, 3, 0}}) {
        turn.rotation = RotationBetween(x, to);
        const Vec4 onto = Transform::Rotate(&turn, x);
        const Vec4 unit = to * (1.0f / Length3(to));
        EXPECT_NEAR(onto.x, unit.x, 1e-5f);
        EXPECT_NEAR(onto.y, unit.y, 1e-5f);
        EXPECT_NEAR(onto.z, unit.z, 1e-5f);
        EXPECT_TRUE(Quat::IsNormalized(turn.rotation, 1e-5f));
    }

    struct Case {
        Vec4 a0, a1, b0, b1;
        float distance;
    };
    for (const Case& c : {
             Case{{0, 0, 0, 1}, {4, 0, 0, 1}, {2, 3, -1, 1}, {2, 3, 1, 1}, 3.0f},  // crossing above
             Case{{0, 0, 0, 1}, {4, 0, 0, 1}, {6, 0, 0, 1}, {9, 0, 0, 1}, 2.0f},   // end to end on a line
             Case{{0, 0, 0, 1}, {4, 0, 0, 1}, {1, 2, 0, 1}, {3, 2, 0, 1}, 2.0f},   // parallel
             Case{{0, 0, 0, 1}, {0, 0, 0, 1}, {3, 4, 0, 1}, {3, 4, 0, 1}, 5.0f},   // two points
             Case{{0, 0, 0, 1}, {0, 0, 0, 1}, {-5, 1, 0, 1}, {5, 1, 0, 1}, 1.0f},  // a point and a segment
             Case{{0, 0, 0, 1}, {0, 0, 0, 1}, {2, 1, 0, 1}, {5, 1, 0, 1}, std::sqrt(5.0f)},  // a point off
                                                                                             // its end
             Case{{-1, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1.0f},  // a segment and a point
         })
        EXPECT_NEAR(SegmentToSegmentDistance(c.a0, c.a1, c.b0, c.b1), c.distance, 1e-5f);

    // Against the nearest of many points along both, for segments in any direction.
    uint32_t seed = 7;
    // Unsigned arithmetic wraps, so the sequence is the same on each run. The top 24 bits of the
    // seed become a fraction below 1, which puts the result from -5 up to 5.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 10.0f - 5.0f;
    };
    for (int32_t k = 0; k < 200; ++k) {
        // Braced initialisers are evaluated from left to right, so the calls to next fill the
        // points in a fixed order.
        const Vec4 a0{next(), next(), next(), 1}, a1{next(), next(), next(), 1};
        const Vec4 b0{next(), next(), next(), 1}, b1{next(), next(), next(), 1};
        float sampled = 1e30f;
        for (int32_t i = 0; i <= 200; ++i)
            for (int32_t j = 0; j <= 200; ++j)
                sampled = std::min(sampled,
                                   Distance3(a0 + (a1 - a0) * (i / 200.0f), b0 + (b1 - b0) * (j / 200.0f)));
        const float exact = SegmentToSegmentDistance(a0, a1, b0, b1);
        // The sampled points lie on the segments, so the true distance can't exceed the sampled
        // one beyond rounding. The lower margin is the grid's error: a segment is at most 17.4
        // long, a step 0.087, and each nearest sample is within half a step, so the two together
        // miss by less than 0.1.
        EXPECT_LE(exact, sampled + 1e-4f) << k;
        EXPECT_GE(exact, sampled - 0.1f) << k;
    }
}

}  // namespace
