#include <gtest/gtest.h>

#include "engine/navigation/region_sets.h"

namespace {

// A path's length inside a set is each segment clipped against each box: a segment that runs
// through a box counts the part inside, one that passes beside it or ends before it nothing.
TEST(RegionSets, APathCountsOnlyTheLengthInsideTheSetsBoxes) {
    RegionSets::Reset();
    ASSERT_TRUE(RegionSets::Add(RegionSets::Set::kMarked, Vec4{2, -1, -1, 0}, Vec4{4, 1, 1, 0}));
    const struct Case {
        const char* name;
        Vec4 from;
        Vec4 to;
        float inside;
    } cases[] = {
        {"through the box", Vec4{0, 0, 0, 1}, Vec4{10, 0, 0, 1}, 2.0f},
        {"ending inside", Vec4{0, 0, 0, 1}, Vec4{3, 0, 0, 1}, 1.0f},
        {"beside it", Vec4{0, 0, 2, 1}, Vec4{10, 0, 2, 1}, 0.0f},
        {"ending before it", Vec4{0, 0, 0, 1}, Vec4{1.5f, 0, 0, 1}, 0.0f},
        {"across it", Vec4{3, 0, -5, 1}, Vec4{3, 0, 5, 1}, 2.0f},
        {"above it", Vec4{0, 3, 0, 1}, Vec4{10, 3, 0, 1}, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Vec4 path[2] = {k.from, k.to};
        EXPECT_NEAR(RegionSets::LengthInside(RegionSets::Set::kMarked, path, 2), k.inside, 1e-5f);
        EXPECT_EQ(RegionSets::LengthInside(RegionSets::Set::kRestricted, path, 2), 0.0f) << "the other set";
    }
    const Vec4 bent[3] = {Vec4{0, 0, 0, 1}, Vec4{3, 0, 0, 1}, Vec4{3, 0, 5, 1}};
    EXPECT_NEAR(RegionSets::LengthInside(RegionSets::Set::kMarked, bent, 3), 2.0f, 1e-5f) << "two segments";
    EXPECT_EQ(RegionSets::LengthInside(RegionSets::Set::kMarked, bent, 1), 0.0f) << "one point is no path";
    RegionSets::Reset();
}

}  // namespace
