/*
 * Clips segments against an axis-aligned box, with a segment given as a start and a delta, so that
 * fraction 0 is its start and 1 its end. SegmentMeets asks whether any of it lies in the box,
 * while SegmentEnters asks whether it crosses a face from outside and reports where and through
 * which face. A segment that starts inside therefore meets the box but does not enter it.
 */
#include "engine/spatial/box_clip.h"

#include <gtest/gtest.h>

namespace {

const Vec4 kLow{-1.0f, -1.0f, -1.0f, 0.0f};
const Vec4 kHigh{1.0f, 1.0f, 1.0f, 0.0f};

// One row of the table below; fraction and normal are compared just for rows whose enters is true,
// so the other rows leave them zero.
struct SegmentCase {
    const char* name;
    Vec4 start;
    Vec4 delta;
    bool meets;
    bool enters;  // without touch
    float fraction;
    Vec4 normal;
};

TEST(BoxClipTest, SegmentsAgainstTheUnitBox) {
    // A fraction is the distance to the entered face over the length travelled on that axis: from
    // x = 3 to the face at 1 by a delta of -6 gives 2 / 6 = 1/3. The normal points out of the box,
    // against the motion.
    const SegmentCase cases[] = {
        {"through along -x", {3, 0, 0, 0}, {-6, 0, 0, 0}, true, true, 1.0f / 3.0f, {1, 0, 0, 0}},
        {"through along +y", {0, -5, 0, 0}, {0, 8, 0, 0}, true, true, 0.5f, {0, -1, 0, 0}},
        {"stops short", {3, 0, 0, 0}, {-1.5f, 0, 0, 0}, false, false, 0, {}},
        {"parallel outside a slab", {0, 2, 0, 0}, {4, 0, 0, 0}, false, false, 0, {}},
        {"starts inside", {0, 0, 0, 0}, {5, 0, 0, 0}, true, false, 0, {}},
        {"diagonal miss past a corner", {2, 0, 0, 0}, {0, 4, 0, 0}, false, false, 0, {}},
        {"ends on the face", {3, 0, 0, 0}, {-2, 0, 0, 0}, true, true, 1.0f, {1, 0, 0, 0}},
        {"skewed, the x face entered last",
         {3, 0.5f, 0.25f, 0},
         {-6, -0.2f, 0.1f, 0},
         true,
         true,
         1.0f / 3.0f,
         {1, 0, 0, 0}},
        {"parallel in a face's plane", {-1, -3, 0, 0}, {0, 6, 0, 0}, true, true, 1.0f / 3.0f, {0, -1, 0, 0}},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoxClip::SegmentMeets(kLow, kHigh, c.start, c.delta), c.meets);
        float fraction = -1.0f;
        Vec4 normal{};
        EXPECT_EQ(BoxClip::SegmentEnters(kLow, kHigh, c.start, c.delta, false, &fraction, &normal), c.enters);
        if (!c.enters) continue;
        EXPECT_FLOAT_EQ(fraction, c.fraction);
        EXPECT_EQ(normal.x, c.normal.x);
        EXPECT_EQ(normal.y, c.normal.y);
        EXPECT_EQ(normal.z, c.normal.z);
    }
}

TEST(BoxClipTest, ASegmentStartingOnAFaceEntersOnlyWhenTouchCounts) {
    const Vec4 start{1.0f, 0.0f, 0.0f, 0.0f};
    const Vec4 delta{-4.0f, 0.0f, 0.0f, 0.0f};
    float fraction = -1.0f;
    Vec4 normal{};
    // The start lies on the +x face, so the crossing is at fraction 0; the fifth argument decides
    // whether that counts as entering.
    EXPECT_FALSE(BoxClip::SegmentEnters(kLow, kHigh, start, delta, false, &fraction, &normal));
    ASSERT_TRUE(BoxClip::SegmentEnters(kLow, kHigh, start, delta, true, &fraction, &normal));
    EXPECT_EQ(fraction, 0.0f);
    EXPECT_EQ(normal.x, 1.0f);
}

TEST(BoxClipTest, AZeroSegmentMeetsOnlyWhereItStands) {
    EXPECT_TRUE(BoxClip::SegmentMeets(kLow, kHigh, Vec4{0.5f, 0.5f, 0.5f, 0.0f}, Vec4{}));
    EXPECT_FALSE(BoxClip::SegmentMeets(kLow, kHigh, Vec4{1.5f, 0.5f, 0.5f, 0.0f}, Vec4{}));
    BoxClip::Clip clip{};
    ASSERT_TRUE(BoxClip::ClipLine(kLow, kHigh, Vec4{}, Vec4{}, &clip));
    // Without a direction no face is crossed, so there is no axis to name even though the point is
    // inside.
    EXPECT_EQ(clip.enterAxis, -1);
}

}  // namespace
