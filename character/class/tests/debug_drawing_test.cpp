/*
 * Drives the debug drawing helpers and reads back what they recorded: DebugDraw keeps the lines
 * and texts, DebugDrawInterface the circles and running counts. Both collect across the calls of a
 * test, so expected counts build on the earlier draws. The fixture sets camera 0 to the origin
 * looking along +z, because a link's labels depend on the distance to that camera. Colours enter
 * as floats and are compared in packed form, alpha in the highest byte and red in the lowest.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "character/class/aim_point.h"
#include "character/class/character.h"
#include "character/class/debug_drawing.h"
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity.h"

namespace {

class DebugDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        DebugDraw::Reset();
        DebugDrawInterface::Get()->Reset();
        // Camera 0 is shared state, so its value is saved before the test's camera replaces it,
        // and TearDown puts it back.
        saved_ = *Camera::Get(0);
        *Camera::Get(0) = Camera{1, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.7f, 100.0f};
        DebugDraw::InitParams(&params_);
    }
    void TearDown() override {
        *Camera::Get(0) = saved_;
        DebugDraw::Reset();
        DebugDrawInterface::Get()->Reset();
    }

    Camera saved_{};
    DebugDrawParams params_{};
};

TEST_F(DebugDrawingTest, ColourChannelsAreClampedIntoTheirBytes) {
    SetDrawColour(&params_, DebugColour{1.5f, -0.5f, 0.5f, 1.0f});
    EXPECT_EQ(params_.colour[0], 255) << "above 1 is the byte of 1";
    EXPECT_EQ(params_.colour[1], 0) << "below 0 is 0";
    EXPECT_EQ(params_.colour[2], 127) << "the fraction is dropped";
    // The bytes 255, 0, 127, 255 are packed as alpha, blue, green, red from the top, which gives
    // ff 7f 00 ff; 0.5 became 127 because 127.5 is cut, not rounded.
    EXPECT_EQ(DebugDrawInterface::PackColour(params_), 0xff7f00ffu);
}

TEST_F(DebugDrawingTest, TheTablesAnswerTheirEntriesAndTheirDefaults) {
    uint32_t colour = 0;
    const uint32_t expected[9] = {0xffb268ff, 0xffff00ff, 0xffff0000, 0xff00ff00, 0xff00ffff,
                                  0xffffffff, 0xff007fff, 0xff0000ff, 0xffffffff};
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(*GetDebugColour(&colour, i), expected[i]) << i;
    EXPECT_EQ(*GetDebugColour(&colour, 1000), 0xffffffffu);
    EXPECT_STRNE(GetDebugSlotValue(3), GetDebugSlotValue(4));
    EXPECT_STREQ(GetDebugSlotValue(8), GetDebugSlotValue(-1)) << "both the default entry";
    EXPECT_STRNE(GetDebugSlotValue(0), GetDebugSlotValue(8));
    Vec4 a, b;
    // Two output vectors are used because both results are read in one comparison; with a single
    // one the second call could overwrite the first.
    EXPECT_EQ(*GetPresetVector(&a, 5, 0), *GetPresetVector(&b, 0, 0)) << "other types share row 2";
    EXPECT_FALSE(*GetPresetVector(&a, 2, 0) == *GetPresetVector(&b, 1, 0));
    EXPECT_FALSE(*GetPresetVector(&a, 2, 0) == *GetPresetVector(&b, 5, 0)) << "type 2 has its own row";
    EXPECT_FALSE(*GetPresetVector(&a, -1, 1) == *GetPresetVector(&b, -1, 0)) << "the index picks the column";
}

TEST_F(DebugDrawingTest, ALinkDrawsItsLineAndCircleAlwaysAndItsLabelsOnlyNearTheCamera) {
    WorldEntity entity;
    WorldEntity object;
    Transform::InitIdentity(&entity.transform);
    Transform::InitIdentity(&object.transform);
    object.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    DrawEntityLinkDebug(&entity, &object, DebugColour{1, 0, 0, 1}, 0.5f, "hello", params_);
    DebugDrawInterface::Counts counts = DebugDrawInterface::Get()->Read();
    EXPECT_EQ(counts.lines, 1u);
    EXPECT_EQ(counts.circles, 1u);
    EXPECT_EQ(counts.texts, 2u) << "the name and the text";
    const DebugCircle circle = DebugDrawInterface::Get()->CircleAt(0);
    EXPECT_FLOAT_EQ(circle.radius, 0.5f);
    // The identity rotation faces +z, so half a unit behind z 10 is 9.5.
    EXPECT_FLOAT_EQ(circle.centre.z, 9.5f) << "the anchor sits behind the object along its axis";
    EXPECT_EQ(circle.colour, 0xff0000ffu);
    EXPECT_STREQ(DebugDraw::TextAt(1).text, "hello");
    EXPECT_EQ(DebugDraw::LineAt(0).from, entity.transform.position) << "from the entity to the anchor";
    EXPECT_GT(DebugDraw::TextAt(1).position.y, DebugDraw::TextAt(0).position.y) << "raised above the name";

    object.transform.position = Vec4{0.0f, 0.0f, 500.0f, 1.0f};
    DrawEntityLinkDebugDefault(&entity, &object, DebugColour{1, 0, 0, 1}, "far", params_);
    // A null object draws nothing: the line count below rises by one for the two calls, and no
    // circle is added.
    DrawEntityLinkDebugDefault(&entity, nullptr, DebugColour{1, 0, 0, 1}, "none", params_);
    counts = DebugDrawInterface::Get()->Read();
    EXPECT_EQ(counts.lines, 2u);
    EXPECT_EQ(counts.texts, 2u) << "far from the camera: no labels";
    EXPECT_FLOAT_EQ(DebugDrawInterface::Get()->CircleAt(1).radius, kDefaultMarkerRadius);

    // Ten units from the object at z 500, the same distance at which the first link got its two
    // labels, so the text count goes from 2 to 4.
    Camera::Get(0)->position = Vec4{0.0f, 0.0f, 490.0f, 1.0f};
    DrawEntityLinkDebugDefault(&entity, &object, DebugColour{1, 0, 0, 1}, "far", params_);
    EXPECT_EQ(DebugDrawInterface::Get()->Read().texts, 4u) << "the main camera came near";
    Camera::Get(0)->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // A null text leaves just the name label. This draws the fourth circle, index 3, since the
    // null object above added none, and a bare point is used without the step back taken for an
    // object.
    DrawEntityPointDebugDefault(&entity, Vec4{1.0f, 0.0f, 1.0f, 1.0f}, DebugColour{0, 1, 0, 1}, nullptr,
                                params_);
    counts = DebugDrawInterface::Get()->Read();
    EXPECT_EQ(counts.texts, 5u) << "the name only";
    EXPECT_FLOAT_EQ(DebugDrawInterface::Get()->CircleAt(3).centre.x, 1.0f) << "the point is the anchor";
}

TEST_F(DebugDrawingTest, ASelectedCharacterMarksItsAimCentre) {
    Character c;
    Transform::InitIdentity(&c.transform);
    c.transform.position = Vec4{2.0f, 0.0f, 3.0f, 1.0f};
    c.OnDebugSelected();
    Vec4 centre;
    c.GetAimCentre(&centre);
    EXPECT_EQ(DebugDrawInterface::Get()->CircleAt(0).centre, centre);
    EXPECT_EQ(DebugDrawInterface::Get()->Read().lines, 1u) << "it knows nothing to link to";
}

TEST_F(DebugDrawingTest, ACameraDistanceMarkerIsFourStrokesAroundThePoint) {
    DebugDrawIfNearCamera(Vec4{3.0f, 1.0f, 3.0f, 1.0f}, DebugColour{0, 0, 1, 1}, 0.2f);
    ASSERT_EQ(DebugDraw::LineCount(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const DebugLine line = DebugDraw::LineAt(i);
        EXPECT_EQ(line.from, (Vec4{3.0f, 1.0f, 3.0f, 1.0f}));
        EXPECT_EQ(line.colour, 0xffff0000u);
        EXPECT_NEAR(Distance3(line.from, line.to), 0.2f, 1e-5f);
    }
}

TEST_F(DebugDrawingTest, ARejectedConeCandidateIsDrawnWithItsAnglesOnlyUnderTheDebugFlag) {
    const Vec4 origin{0, 0, 0, 1};
    const Vec4 reference{0, 0, 10, 1};
    EXPECT_FALSE(IsWithinAimCone(origin, reference, Vec4{10, 0, 0, 1}, false));
    EXPECT_EQ(DebugDraw::LineCount(), 0u);
    // This candidate is 0.5 aside at distance 10, an angle of about 0.05 radians, so it lies
    // within the cone.
    EXPECT_TRUE(IsWithinAimCone(origin, reference, Vec4{0.5f, 0, 10, 1}, true));
    EXPECT_EQ(DebugDraw::LineCount(), 0u) << "an accepted candidate draws nothing";
    EXPECT_FALSE(IsWithinAimCone(origin, reference, Vec4{10, 0, 0, 1}, true));
    ASSERT_EQ(DebugDraw::LineCount(), 1u);
    // The candidate is at a right angle to the reference direction, and half of pi prints as 1.57.
    EXPECT_STREQ(DebugDraw::TextAt(0).text, "1.57 1.57") << "both angles in 15 characters";
}

}  // namespace
