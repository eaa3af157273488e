/*
 * Checks the debug drawing lists and the trace object that moves points between two positions. The
 * DebugDraw calls append to static lists that the tests read back by index; because those lists
 * outlast a test, the fixture resets them on both sides. TraceObject needs no fixture, since each
 * of its tests works on its own zeroed object: points are added, shown by progress, then rolled
 * forward by End.
 */
#include "engine/render/debug_draw.h"
#include "engine/render/debug_rings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class DebugDrawTest : public ::testing::Test {
protected:
    void SetUp() override { DebugDraw::Reset(); }
    void TearDown() override { DebugDraw::Reset(); }
};

TEST_F(DebugDrawTest, RecordsWhatWasDrawnInOrderUntilCleared) {
    DebugDraw::Line({0, 0, 0, 1}, {1, 2, 3, 1}, kDebugColourRed);
    DebugDraw::Line({4, 0, 0, 1}, {5, 0, 0, 1}, kDebugColourGreen);
    DebugDraw::Sphere({1, 1, 1, 1}, 0.25f, kDebugColourBlue);
    DebugDraw::Ring({3, 0, 1, 1}, 6.0f, kDebugColourYellow);
    // 300 characters are more than a text item holds, so this one is cut to kCapacity - 1; the
    // null text after it is still recorded, as an empty string.
    DebugDraw::Text({0, 2, 0, 1}, std::string(300, 't').c_str(), kDebugColourWhite);
    DebugDraw::Text({0, 2, 0, 1}, nullptr, kDebugColourWhite);

    ASSERT_EQ(DebugDraw::LineCount(), 2u);
    EXPECT_EQ(DebugDraw::LineAt(0).to, (Vec4{1, 2, 3, 1}));
    // The colour word has alpha in its top byte and red in its lowest, so red is 0xff0000ff and
    // green 0xff00ff00.
    EXPECT_EQ(DebugDraw::LineAt(0).colour, 0xff0000ffu);
    EXPECT_EQ(DebugDraw::LineAt(1).colour, 0xff00ff00u);
    EXPECT_EQ(DebugDraw::LineAt(2).colour, 0u);  // beyond the count: zeroed
    ASSERT_EQ(DebugDraw::SphereCount(), 1u);
    EXPECT_FLOAT_EQ(DebugDraw::SphereAt(0).radius, 0.25f);
    ASSERT_EQ(DebugDraw::RingCount(), 1u);
    EXPECT_EQ(DebugDraw::RingAt(0).centre, (Vec4{3, 0, 1, 1}));
    EXPECT_FLOAT_EQ(DebugDraw::RingAt(0).radius, 6.0f);
    EXPECT_EQ(DebugDraw::RingAt(0).colour, kDebugColourYellow);
    ASSERT_EQ(DebugDraw::TextCount(), 2u);
    EXPECT_EQ(std::strlen(DebugDraw::TextAt(0).text), DebugDrawnText::kCapacity - 1);
    EXPECT_STREQ(DebugDraw::TextAt(1).text, "");

    DebugDraw::Clear();
    EXPECT_EQ(
        DebugDraw::LineCount() + DebugDraw::SphereCount() + DebugDraw::RingCount() + DebugDraw::TextCount(),
        0u);
}

TEST_F(DebugDrawTest, ParamsCarryColourAndDurationIntoLinesAndPoints) {
    DebugDrawStyle params{};
    DebugDraw::InitParams(&params);
    EXPECT_EQ(params.colour, kDebugColourWhite);
    EXPECT_EQ(params.duration, 0.0f);
    params.colour = kDebugColourYellow;
    params.duration = 2.5f;
    DebugDraw::DrawLine(params, {0, 0, 0, 1}, {0, 4, 0, 1});
    // A point is kept as a sphere of radius 0, which is why it is read back through SphereAt.
    DebugDraw::DrawPoint(params, {7, 0, 0, 1});

    ASSERT_EQ(DebugDraw::LineCount(), 1u);
    EXPECT_EQ(DebugDraw::LineAt(0).to, (Vec4{0, 4, 0, 1}));
    EXPECT_EQ(DebugDraw::LineAt(0).colour, kDebugColourYellow);
    EXPECT_EQ(DebugDraw::LineAt(0).duration, 2.5f);
    ASSERT_EQ(DebugDraw::SphereCount(), 1u);
    EXPECT_EQ(DebugDraw::SphereAt(0).centre, (Vec4{7, 0, 0, 1}));
    EXPECT_EQ(DebugDraw::SphereAt(0).radius, 0.0f);
    EXPECT_EQ(DebugDraw::SphereAt(0).duration, 2.5f);
}

TEST_F(DebugDrawTest, FullListDropsAndCountsFurtherItems) {
    // Three calls more than fit: the count stops at kCapacity and the rest show up in
    // DroppedCount.
    for (size_t i = 0; i < DebugDraw::kCapacity + 3; ++i) DebugDraw::Line({}, {}, kDebugColourRed);
    EXPECT_EQ(DebugDraw::LineCount(), DebugDraw::kCapacity);
    EXPECT_EQ(DebugDraw::DroppedCount(), 3u);
}

TEST_F(DebugDrawTest, EntityTraceStateIsKeptPerEntityAndOutlivesClear) {
    int a = 0;
    int b = 0;
    // No WorldEntity lies behind these pointers. Two distinct addresses suffice as long as the
    // trace state is looked up by pointer and the entity itself is not read.
    auto* first = reinterpret_cast<const WorldEntity*>(&a);
    auto* second = reinterpret_cast<const WorldEntity*>(&b);
    DebugDraw::SetEntityTraceShown(first, true);
    DebugDraw::SetEntityTraceDrawn(second, true);
    DebugDraw::Clear();
    EXPECT_TRUE(DebugDraw::IsEntityTraceShown(first));
    EXPECT_FALSE(DebugDraw::WasEntityTraceDrawn(first));
    EXPECT_FALSE(DebugDraw::IsEntityTraceShown(second));
    EXPECT_TRUE(DebugDraw::WasEntityTraceDrawn(second));
    DebugDraw::Reset();
    EXPECT_FALSE(DebugDraw::IsEntityTraceShown(first));
}

TEST(TraceObjectTest, PointsShowByProgressAndEndRollsThemForward) {
    TraceObject trace = {};
    EXPECT_FALSE(TraceObject::IsActive(&trace));
    EXPECT_FALSE(TraceObject::IsReady(&trace));
    ASSERT_TRUE(TraceObject::AddPoint(&trace, {0, 0, 0, 1}, {4, 0, 8, 1}, 0.25f));

    EXPECT_EQ(TraceObject::ShownPosition(&trace, 0), (Vec4{4, 0, 8, 1}));
    // Until holdsProgress is set, progress is ignored and the point shows at its newer position.
    // With it set, a quarter of the way from (0, 0, 0) to (4, 0, 8) gives (1, 0, 2).
    trace.holdsProgress = 1;
    EXPECT_EQ(TraceObject::ShownPosition(&trace, 0), (Vec4{1, 0, 2, 1}));

    TraceObject::End(&trace);
    EXPECT_EQ(trace.frameCount, 1u);
    EXPECT_EQ(trace.points[0].previous, (Vec4{4, 0, 8, 1}));
    // With previous now equal to the current position, progress 0.25 no longer moves the point: 4
    // + 0.25 * (4 - 4) = 4.
    EXPECT_EQ(TraceObject::ShownPosition(&trace, 0), (Vec4{4, 0, 8, 1}));
}

TEST(TraceObjectTest, FullObjectRefusesPoints) {
    TraceObject trace = {};
    for (uint32_t i = 0; i < TraceObject::kCapacity; ++i)
        ASSERT_TRUE(TraceObject::AddPoint(&trace, {}, {}, 0));
    EXPECT_FALSE(TraceObject::AddPoint(&trace, {}, {}, 0));
    EXPECT_EQ(trace.pointCount, TraceObject::kCapacity);
}

}  // namespace
