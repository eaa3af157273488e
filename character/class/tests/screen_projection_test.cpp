#include <gtest/gtest.h>

#include "character/class/screen_projection.h"

namespace {

TEST(ScreenProjection, APointIsKeptInsideTheMargin) {
    const Camera view{1, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.7071068f, 100.0f};
    float at[2] = {-1.0f, -1.0f};
    ASSERT_TRUE(ProjectToScreenClamped(at, &view, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 0.1f));
    EXPECT_NEAR(at[0], 0.5f, 1e-5f);
    EXPECT_NEAR(at[1], 0.5f, 1e-5f);
    ASSERT_TRUE(ProjectToScreenClamped(at, &view, Vec4{50.0f, -50.0f, 10.0f, 1.0f}, 0.1f));
    EXPECT_FLOAT_EQ(at[0], 0.9f);
    EXPECT_FLOAT_EQ(at[1], 0.9f);
    ASSERT_TRUE(ProjectToScreenClamped(at, &view, Vec4{-50.0f, 50.0f, 10.0f, 1.0f}, 0.7f));
    EXPECT_FLOAT_EQ(at[0], 0.5f) << "a margin past the centre leaves the centre";
    at[0] = -1.0f;
    EXPECT_FALSE(ProjectToScreenClamped(at, &view, Vec4{0.0f, 0.0f, -10.0f, 1.0f}, 0.1f));
    EXPECT_EQ(at[0], -1.0f) << "unchanged";
}

}  // namespace
