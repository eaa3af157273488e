/*
 * Projects world points to screen fractions, with (0, 0) at the top left and y growing downward.
 * Points outside the view, or behind it, are moved to the border, held in by an inset for each
 * axis.
 */
#include <gtest/gtest.h>

#include "character/class/screen_projection.h"

namespace {

// A view at the origin looking along +z, 90 degrees wide.
constexpr Camera kView{1, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.7071068f, 100.0f};
constexpr float kInset = 0.1f;

struct ProjectionCase {
    const char* what;
    Vec4 point;
    float x;
    float y;
};

TEST(ScreenProjection, PointsInFrontBesideAndBehindLandInsideTheInsetAndBehindOnTheBorder) {
    const ProjectionCase cases[] = {
        {"ahead: the centre", {0.0f, 0.0f, 10.0f, 1.0f}, 0.5f, 0.5f},
        {"ahead, right and low: held at the inset",
         {50.0f, -50.0f, 10.0f, 1.0f},
         1.0f - kInset,
         1.0f - kInset},
        {"behind on the right: the right border", {5.0f, 0.0f, -10.0f, 1.0f}, 1.0f - kInset, 0.5f},
        {"behind on the left: the left border", {-5.0f, 0.0f, -10.0f, 1.0f}, kInset, 0.5f},
        {"behind and above: the top border", {0.0f, 5.0f, -10.0f, 1.0f}, 0.5f, kInset},
        {"straight behind: the bottom border", {0.0f, 0.0f, -10.0f, 1.0f}, 0.5f, 1.0f - kInset},
    };
    for (const ProjectionCase& c : cases) {
        // Starts at values outside the screen, so an output left unwritten would fail the checks
        // below.
        float at[2] = {-1.0f, -1.0f};
        EXPECT_EQ(ProjectToScreenClamped(at, &kView, c.point, kInset, kInset), at);
        EXPECT_NEAR(at[0], c.x, 1e-4f) << c.what;
        EXPECT_NEAR(at[1], c.y, 1e-4f) << c.what;
    }
}

TEST(ScreenProjection, TheFallbackReachesTheBorderFromTheCentreAndTheInsetsAreSeparate) {
    float at[2];
    // Behind, to the right and above: the border point along that direction, not the middle.
    ProjectToScreenFallback(at, &kView, Vec4{2.0f, 1.0f, -10.0f, 1.0f});
    EXPECT_NEAR(at[0], 1.0f, 1e-4f) << "the larger reading reaches its border";
    // The point is 2 right and 1 up. The 2 is scaled to the 0.5 between centre and border, so the
    // 1 becomes 0.25 and y is 0.5 - 0.25.
    EXPECT_NEAR(at[1], 0.25f, 1e-3f) << "the other moves by the same scale";
    ProjectToScreenClamped(at, &kView, Vec4{50.0f, 50.0f, 10.0f, 1.0f}, 0.2f, 0.05f);
    // Each axis uses its own inset: 1 - 0.2 across, and 0.05 from the top.
    EXPECT_FLOAT_EQ(at[0], 0.8f);
    EXPECT_FLOAT_EQ(at[1], 0.05f);
    Camera off = kView;
    off.active = 0;
    // The same point lands exactly mid-screen while the view is active.
    ProjectToScreenClamped(at, &off, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, kInset, kInset);
    EXPECT_FALSE(at[0] == 0.5f && at[1] == 0.5f) << "an inactive view projects nothing mid-screen";
}

}  // namespace
