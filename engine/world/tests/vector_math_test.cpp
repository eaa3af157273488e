#include "engine/world/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(VectorMathTest, LengthClampRotationsAndSegmentDistances) {
    Vec4 out;
    EXPECT_EQ(*ClampVectorLength(&out, {3, 0, 4, 7}, {}, 10.0f), (Vec4{3, 0, 4, 7})) << "short enough: kept";
    ClampVectorLength(&out, {3, 0, 4, 7}, {}, 2.5f);
    EXPECT_FLOAT_EQ(out.x, 1.5f);
    EXPECT_FLOAT_EQ(out.z, 2.0f);
    EXPECT_EQ(out.w, 7.0f);
    EXPECT_EQ(*ClampVectorLength(&out, {3, 0, 4, 7}, {1, 1, 1, 1}, 0.0f), (Vec4{1, 1, 1, 1}))
        << "length 0: zero";

    const Vec4 x{1, 0, 0, 0};
    const Vec4 z{0, 0, 2, 0};
    const Quat q = RotationBetween(x, z);
    Transform turn{{}, q};
    const Vec4 turned = Transform::Rotate(&turn, x);
    EXPECT_NEAR(turned.z, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    const Quat opposed = RotationBetween(x, {-3, 0, 0, 0});
    turn.rotation = opposed;
    EXPECT_NEAR(Transform::Rotate(&turn, x).x, -1.0f, 1e-5f);
    const Quat none = RotationBetween({}, x);
    EXPECT_EQ(none.w, 1.0f);

    RotateAboutAxis(&out, {0, 0, 1, 0}, {0, 1, 0, 0}, 1.5707963f);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f) << "a quarter turn about +y carries +z to +x";
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);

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
             Case{{-1, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1.0f},  // a segment and a point
         })
        EXPECT_NEAR(SegmentToSegmentDistance(c.a0, c.a1, c.b0, c.b1), c.distance, 1e-5f);
}

}  // namespace
