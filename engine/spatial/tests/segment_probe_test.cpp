/*
 * Sends segment probes into a small scene and collects what their callback reports. A probe is set
 * up, given its segment and submitted; FlipBatches then makes the batch ready and DeliverReady
 * calls Record, which appends to g_answers. The scene, the pending probes and g_answers are shared
 * by all tests here, so the fixture empties them.
 */
#include "engine/spatial/segment_probe.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/spatial/spatial.h"

namespace {

struct Answer {
    SegmentProbeResult result;
    int context;
    Vec4 start;
};
std::vector<Answer> g_answers;

void Record(const SegmentProbeResult* result, const void* context, const Vec4& start) {
    // Copies the result and the context value, so the checks don't depend on how long the
    // callback's pointers stay valid.
    g_answers.push_back({*result, *static_cast<const int*>(context), start});
}

void Submit(const Vec4& from, const Vec4& to, int context) {
    SegmentProbe probe;
    SegmentProbe::Init(&probe, {1, 1, 4, {-1, -1, -1}}, 3, &Record, &context, sizeof(context));
    SegmentProbe::SetSegment(&probe, from, to);
    ASSERT_TRUE(SegmentProbe::Submit(&probe));
    // Both the probe and the local context are gone before delivery, so the answer must come from
    // what Submit kept.
    SegmentProbe::Destroy(&probe);
}

class SegmentProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpatialScene::Clear();
        SegmentProbe::DiscardPending();
        g_answers.clear();
    }
    void TearDown() override {
        SpatialScene::Clear();
        SegmentProbe::DiscardPending();
    }
};

TEST_F(SegmentProbeTest, AnswersComeAfterTheFlipInOrderWithTheSceneAsItStoodAtSubmission) {
    int wall = 0;
    SpatialScene::AddPlane({0, 0, -1, 0}, -4.0f, {&wall, 7, 0xffffffffu});  // the plane z = 4, facing -z
    Submit({0, 0, 0, 1}, {0, 0, 10, 1}, 1);
    SpatialScene::Clear();
    Submit({0, 0, 0, 1}, {0, 0, 10, 1}, 2);

    EXPECT_EQ(SegmentProbe::DeliverReady(), 0) << "nothing before the batch flips";
    EXPECT_TRUE(g_answers.empty());
    SpatialScene::FlipBatches();
    EXPECT_EQ(SegmentProbe::DeliverReady(), 2);
    ASSERT_EQ(g_answers.size(), 2u);
    EXPECT_EQ(g_answers[0].context, 1);
    EXPECT_EQ(g_answers[0].result.hit, 1);
    EXPECT_FLOAT_EQ(g_answers[0].result.point.z, 4.0f);
    // The wall at z = 4 on a segment of length 10 gives the fraction 0.4; the second value is the
    // plane's surface kind, 7, as a float.
    EXPECT_FLOAT_EQ(g_answers[0].result.values[0], 0.4f);
    EXPECT_FLOAT_EQ(g_answers[0].result.values[1], 7.0f);
    EXPECT_EQ(g_answers[1].context, 2);
    EXPECT_EQ(g_answers[1].result.hit, 0) << "the wall was gone when the second probe went out";
    EXPECT_EQ(SegmentProbe::PendingCount(), 0);
}

TEST_F(SegmentProbeTest, AProbeWithoutCallbackOrWithAnOversizedContextIsRefused) {
    SegmentProbe probe;
    SegmentProbe::Init(&probe, {}, 3, nullptr, nullptr, 0);
    EXPECT_FALSE(SegmentProbe::Submit(&probe));
    // One byte over the capacity, the smallest context that has to be refused.
    char big[SegmentProbe::kContextCapacity + 1] = {};
    SegmentProbe::Init(&probe, {}, 3, &Record, big, sizeof(big));
    EXPECT_FALSE(SegmentProbe::Submit(&probe));
    EXPECT_EQ(SegmentProbe::PendingCount(), 0);
}

}  // namespace
