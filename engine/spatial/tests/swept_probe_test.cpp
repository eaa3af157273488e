/*
 * Checks which sub-region marks ProbeRegions refuses and that Reset drops the marks it accepted.
 * The regions are shared static state, so the test resets them at both ends.
 */
#include <gtest/gtest.h>

#include "engine/spatial/swept_probe.h"

namespace {

TEST(ProbeRegionMarks, ASubRegionNeedsKnownDistinctRegions) {
    ProbeRegions::Reset();
    ASSERT_TRUE(ProbeRegions::Add(1, Vec4{-5, -5, -5, 0}, Vec4{5, 5, 5, 0}, nullptr));
    ASSERT_TRUE(ProbeRegions::Add(2, Vec4{-1, -1, -1, 0}, Vec4{1, 1, 1, 0}, nullptr));
    EXPECT_FALSE(ProbeRegions::MarkSubRegion(3, 1)) << "unknown sub-region";
    EXPECT_FALSE(ProbeRegions::MarkSubRegion(2, 3)) << "unknown enclosing region";
    EXPECT_FALSE(ProbeRegions::MarkSubRegion(2, 2)) << "its own enclosing region";
    // The origin lies in both boxes. Whichever region is found, it has to be its own outer region
    // as long as nothing is marked.
    const ProbeRegion* outer = FindRegionAt(Vec4{});
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(OuterRegion(outer), outer) << "the refusals marked nothing";
    EXPECT_EQ(OuterRegion(nullptr), nullptr);
    // A region added again under the same slot starts unmarked.
    ASSERT_TRUE(ProbeRegions::MarkSubRegion(1, 2));
    ProbeRegions::Reset();
    ASSERT_TRUE(ProbeRegions::Add(1, Vec4{-5, -5, -5, 0}, Vec4{5, 5, 5, 0}, nullptr));
    EXPECT_EQ(FindRegionAt(Vec4{})->subRegion, 0);
    EXPECT_EQ(FindRegionAt(Vec4{})->enclosing, nullptr);
    ProbeRegions::Reset();
}

}  // namespace
