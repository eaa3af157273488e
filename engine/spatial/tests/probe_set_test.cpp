#include "engine/spatial/probe_set.h"

#include <gtest/gtest.h>

namespace {

class ProbeSetTest : public ::testing::Test {
protected:
    void SetUp() override { ProbeSet::Reset(); }
    void TearDown() override { ProbeSet::Reset(); }
};

// A segment is crossed when it passes within a region's radius, at its ends or between them.
TEST_F(ProbeSetTest, ALineIsBlockedWhereItPassesThroughARegion) {
    ASSERT_TRUE(ProbeSet::Add({{5.0f, 0.0f, 0.0f, 1.0f}, 1.0f, ProbeRegion::kHeld}));
    const struct {
        const char* what;
        Vec4 a, b;
        bool blocked;
    } cases[] = {
        {"through the middle", {0, 0, 0, 1}, {10, 0, 0, 1}, true},
        {"grazing at 0.9", {0, 0, 0.9f, 1}, {10, 0, 0.9f, 1}, true},
        {"passing at 1.1", {0, 0, 1.1f, 1}, {10, 0, 1.1f, 1}, false},
        {"ending short of it", {0, 0, 0, 1}, {3.9f, 0, 0, 1}, false},
        {"ending inside it", {0, 0, 0, 1}, {4.5f, 0, 0, 1}, true},
        {"a point outside", {2, 0, 0, 1}, {2, 0, 0, 1}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ProbeSet::TestLine(c.a, c.b), c.blocked) << c.what;
}

// The length of a path's first stretch that runs inside the regions: none for a clear path or
// a stretch that stops short of them, the part inside otherwise, across the path's corners.
TEST_F(ProbeSetTest, TheClearLengthIsHowMuchOfThePathsFirstStretchLiesInsideRegions) {
    const Vec4 path[] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 0, 10, 1}};
    EXPECT_EQ(ProbeSet::ClearLength(path, 3, 20.0f), 0.0f) << "no regions";
    ASSERT_TRUE(ProbeSet::Add({{5.0f, 0.0f, 0.0f, 1.0f}, 1.0f, ProbeRegion::kModeOne}));
    ASSERT_TRUE(ProbeSet::Add({{10.0f, 0.0f, 6.0f, 1.0f}, 0.5f, ProbeRegion::kArea}));
    EXPECT_EQ(ProbeSet::ClearLength(path, 3, 3.9f), 0.0f) << "stops short of the first region";
    EXPECT_NEAR(ProbeSet::ClearLength(path, 3, 10.0f), 2.0f, 0.11f) << "through the first region";
    EXPECT_NEAR(ProbeSet::ClearLength(path, 3, 20.0f), 3.0f, 0.21f) << "and the second, past the corner";
    EXPECT_NEAR(ProbeSet::ClearLength(path, 3, 5.0f), 1.0f, 0.11f) << "half of the first";
    EXPECT_EQ(ProbeSet::ClearLength(path, 3, -4.0f), 0.0f) << "no stretch at all";
    EXPECT_EQ(ProbeSet::ClearLength(path, 1, 20.0f), 0.0f) << "a path of one point";
}

}  // namespace
