#include <gtest/gtest.h>

#include <cmath>

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/render/camera.h"
#include "engine/render/segment_projection.h"

namespace {

class ScreenSize : public ::testing::Test {
protected:
    void SetUp() override {
        *Camera::Get(0) = Camera{1, Vec4{0, 0, 0, 1}, Vec4{0, 0, 1, 0}, 0.70710678f, 100.0f};  // 90 degrees
    }
    void TearDown() override { *Camera::Get(0) = Camera{}; }

    ScopedAssertThrow assertThrow_;
    Character c_;
};

// A character of neither class A nor B stands for its fixed feet-to-head segment, whatever its
// facing: near it is large, far it is small, and the strict band wants it farther.
TEST_F(ScreenSize, APlainCharacterUsesItsFixedSegmentAndNotItsFacing) {
    const struct {
        float depth;
        bool normal;
        bool strict;
    } cases[] = {{2.0f, false, false}, {5.0f, true, false}, {10.0f, true, true}};
    for (const float turn : {0.0f, 1.2f}) {
        c_.transform.rotation = Quat{0.0f, std::sin(turn / 2.0f), 0.0f, std::cos(turn / 2.0f)};
        for (const auto& k : cases) {
            c_.transform.position = Vec4{0.0f, 0.0f, k.depth, 1.0f};
            EXPECT_EQ(Character::PassesScreenSizeTest(&c_, 0), k.normal) << k.depth << " turned " << turn;
            EXPECT_EQ(Character::PassesScreenSizeTest(&c_, 1), k.strict) << k.depth << " turned " << turn;
        }
    }
}

// A carrier stands for a segment along its facing: turned along the view line it shows no
// extent, turned across it shows its length.
TEST_F(ScreenSize, ACarriersSegmentFollowsItsFacing) {
    CharacterVariantB carrier;
    carrier.transform.position = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    carrier.transform.rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(Character::PassesScreenSizeTest(&carrier, 0)) << "facing along the view line";
    const float turn = 1.5707964f;
    carrier.transform.rotation = Quat{0.0f, std::sin(turn / 2.0f), 0.0f, std::cos(turn / 2.0f)};
    EXPECT_FALSE(Character::PassesScreenSizeTest(&carrier, 0)) << "facing across it, near";
    carrier.transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    EXPECT_TRUE(Character::PassesScreenSizeTest(&carrier, 0)) << "across it, farther";
}

TEST(SegmentProjection, TheSizeIsTheExtentAcrossTheViewLineOverTheDepth) {
    const Vec4 eye{0, 0, 0, 1};
    const Vec4 look{0, 0, 100, 1};
    EXPECT_FLOAT_EQ(ProjectSegmentSize(Vec4{0, 0, 4, 1}, Vec4{0, 2, 4, 1}, eye, look), 0.5f);
    EXPECT_FLOAT_EQ(ProjectSegmentSize(Vec4{0, 0, 3, 1}, Vec4{0, 0, 5, 1}, eye, look), 0.0f)
        << "along the line it has no extent";
    EXPECT_EQ(ProjectSegmentSize(Vec4{0, 0, -4, 1}, Vec4{0, 2, -4, 1}, eye, look), 0.0f) << "behind the eye";
    EXPECT_FLOAT_EQ(GetCameraZoom(Camera::Get(1)), 1.0f) << "an unset view";
}

}  // namespace
