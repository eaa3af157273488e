/*
 * Builds rotation matrices from an axis and an angle and checks where they send a direction and
 * the origin. Each case runs against a fresh matrix, and turned components are compared within
 * 1e-5 because the angles are rounded, while the translation row and the w column must be exact.
 */
#include "engine/world/matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// Right-handed quarter turns take each axis to the next; the translation row stays clear.
TEST(Matrix4, AnAxisAngleRotationTurnsRightHandedAboutItsAxis) {
    const Vec4 x{1.0f, 0.0f, 0.0f, 0.0f};
    const Vec4 y{0.0f, 1.0f, 0.0f, 0.0f};
    const Vec4 z{0.0f, 0.0f, 1.0f, 0.0f};
    // Each component is one over the square root of three, which gives the axis unit length.
    const Vec4 diagonal{0.57735026f, 0.57735026f, 0.57735026f, 0.0f};
    struct Case {
        Vec4 axis;
        float angle;
        Vec4 in, out;
    } cases[] = {
        {z, kQuarterTurn, x, y},  {x, kQuarterTurn, y, z},      {y, kQuarterTurn, z, x},
        {z, -kQuarterTurn, y, x}, {diagonal, 2.0943952f, x, y},  // a third of a turn about the diagonal
        {z, 0.0f, x, x},
    };
    for (const Case& k : cases) {
        Matrix4 m;
        // Fives in the translation row show that FromAxisAngle overwrites it: if they stayed, the
        // origin would not land on x 0.
        m.rows[3] = Vec4{5.0f, 5.0f, 5.0f, 5.0f};
        Matrix4::FromAxisAngle(&m, k.axis, k.angle);
        const Vec4 turned = Matrix4::TransformDirection(m, k.in);
        EXPECT_NEAR(turned.x, k.out.x, 1e-5f);
        EXPECT_NEAR(turned.y, k.out.y, 1e-5f);
        EXPECT_NEAR(turned.z, k.out.z, 1e-5f);
        const Vec4 point = Matrix4::TransformPoint(m, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        EXPECT_EQ(point.x, 0.0f);
        EXPECT_EQ(m.rows[3].w, 1.0f);
        for (int32_t row = 0; row < 3; ++row) EXPECT_EQ(m.rows[row].w, 0.0f);
    }
}

}  // namespace
