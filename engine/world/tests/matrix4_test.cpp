#include "engine/world/matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The axis-angle matrix turns directions as the quaternion of the same axis and angle does,
// keeps its last row constant and moves no point's position beyond the turn.
TEST(Matrix4, AnAxisAngleMatrixTurnsDirectionsAsTheQuaternionOfTheSameTurn) {
    const float r = 1.0f / std::sqrt(3.0f);
    const struct {
        Vec4 axis;
        float angle;
    } cases[] = {
        {{0, 0, 1, 0}, 1.5707964f},  // a quarter turn about z takes x to y
        {{0, 1, 0, 0}, -0.7f},       {{1, 0, 0, 0}, 2.5f},
        {{r, r, r, 0}, 2.0943952f},  // a third of a turn about the diagonal cycles the axes
        {{0.6f, 0, -0.8f, 0}, 4.0f},
    };
    const Vec4 vectors[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.3f, -2.0f, 1.5f, 0}};
    for (const auto& k : cases) {
        Matrix4 m;
        m.rows[3] = {5, 5, 5, 5};
        EXPECT_EQ(Matrix4::FromAxisAngle(&m, k.axis, k.angle), &m);
        const float s = std::sin(0.5f * k.angle);
        const Transform turn{Vec4{},
                             Quat{k.axis.x * s, k.axis.y * s, k.axis.z * s, std::cos(0.5f * k.angle)}};
        for (const Vec4& v : vectors) {
            const Vec4 got = Matrix4::TransformDirection(m, v);
            const Vec4 want = Transform::Rotate(&turn, v);
            EXPECT_NEAR(got.x, want.x, 1e-5f) << k.angle;
            EXPECT_NEAR(got.y, want.y, 1e-5f) << k.angle;
            EXPECT_NEAR(got.z, want.z, 1e-5f) << k.angle;
        }
        EXPECT_EQ(m.rows[3].x, 0.0f);
        EXPECT_EQ(m.rows[3].y, 0.0f);
        EXPECT_EQ(m.rows[3].z, 0.0f);
        EXPECT_EQ(m.rows[3].w, 1.0f);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m.rows[i].w, 0.0f);
    }
    Matrix4 quarter;
    Matrix4::FromAxisAngle(&quarter, {0, 0, 1, 0}, 1.5707964f);
    const Vec4 y = Matrix4::TransformDirection(quarter, {1, 0, 0, 0});
    EXPECT_NEAR(y.x, 0.0f, 1e-6f);
    EXPECT_NEAR(y.y, 1.0f, 1e-6f);
}

}  // namespace
