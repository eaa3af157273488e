/*
 * Checks point, segment and nearest-volume lookups in named sets of boxes. SetUp fills two sets
 * and TearDown resets them all; without the reset, the next SetUp would add the boxes a second
 * time and the counts would be off.
 */
#include <gtest/gtest.h>

#include "engine/spatial/volume_sets.h"

namespace {

constexpr uint64_t kZones = 0xed16b0519441bb0a;
constexpr uint64_t kOther = 0x1234;

class VolumeSetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two boxes of this set overlap between x = 1 and x = 2.
        ASSERT_TRUE(VolumeSets::Add(kZones, {{0, 0, 0, 1}, {2, 2, 2, 1}}));
        ASSERT_TRUE(VolumeSets::Add(kZones, {{1, 0, 0, 1}, {3, 2, 2, 1}}));
        ASSERT_TRUE(VolumeSets::Add(kOther, {{10, 0, 0, 1}, {11, 1, 1, 1}}));
    }
    void TearDown() override { VolumeSets::Reset(); }
};

TEST_F(VolumeSetsTest, PointsCountTheVolumesOfTheirOwnSetFacesIncluded) {
    // The point (2, 2, 2) is a corner of the first box and lies on faces of the second, so both
    // count. The point at x = 10.5 lies only in the other set's box.
    const struct {
        Vec4 point;
        int32_t count;
    } cases[] = {
        {{0.5f, 1, 1, 1}, 1},  {{1.5f, 1, 1, 1}, 2},        {{2, 2, 2, 1}, 2},
        {{3.01f, 1, 1, 1}, 0}, {{10.5f, 0.5f, 0.5f, 1}, 0},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(VolumeSets::CountContaining(kZones, k.point), k.count) << k.point.x;
        const VolumeBox* out[1] = {};
        EXPECT_EQ(CollectOverlappingVolumes(kZones, k.point, out, 1), k.count > 0 ? 1 : 0)
            << "at most the capacity";
    }
}

TEST_F(VolumeSetsTest, SegmentsCrossWhenAnyPartLiesInsideAndTheNearestVolumeIsFound) {
    EXPECT_TRUE(TestSegmentAgainstVolumeSet(kZones, {-1, 1, 1, 1}, {0.5f, 1, 1, 1}));
    EXPECT_TRUE(TestSegmentAgainstVolumeSet(kZones, {-1, 1, 1, 1}, {5, 1, 1, 1})) << "passing through";
    EXPECT_FALSE(TestSegmentAgainstVolumeSet(kZones, {-1, 3, 1, 1}, {5, 3, 1, 1})) << "above both";
    EXPECT_FALSE(TestSegmentAgainstVolumeSet(kZones, {-2, 1, 1, 1}, {-1, 1, 1, 1})) << "short of them";
    EXPECT_TRUE(TestSegmentAgainstVolumeSet(kOther, {10.5f, 0.5f, -1, 1}, {10.5f, 0.5f, 2, 1}));
    EXPECT_EQ(FindNearestVolume(kZones, {5, 1, 1, 1}), FindNearestVolume(kZones, {3, 1, 1, 1}));
    // From x = 5 the second box is 2 away and the first 3, so the box ending at x = 3 wins.
    EXPECT_EQ(FindNearestVolume(kZones, {5, 1, 1, 1})->maximum.x, 3.0f);
    EXPECT_EQ(FindNearestVolume(0x99, {0, 0, 0, 1}), nullptr);
}

}  // namespace
