/*
 * Checks the table of box volumes with its member counts, and the queue of point queries that are
 * answered from it. The last test uses both: the volume it adds is the one the delivered answer
 * names.
 */
#include <gtest/gtest.h>

#include "engine/spatial/area_volume.h"
#include "engine/spatial/point_query_service.h"

namespace {

class AreaVolumeTest : public ::testing::Test {
protected:
    void SetUp() override { AreaVolumes::Reset(); }
    void TearDown() override {
        AreaVolumes::Reset();
        // The queue outlives a test, and the last one leaves it full of queries.
        PointQueryService::Reset();
    }
};

TEST_F(AreaVolumeTest, VolumesRefuseNoIdATakenIdAndAFullTable) {
    EXPECT_FALSE(AreaVolumes::Add(0, {}, {1.0f, 1.0f, 1.0f, 0.0f}));
    ASSERT_TRUE(AreaVolumes::Add(5, {}, {1.0f, 1.0f, 1.0f, 0.0f}));
    // The box differs, so it is the taken id alone that is refused.
    EXPECT_FALSE(AreaVolumes::Add(5, {}, {2.0f, 2.0f, 2.0f, 0.0f}));
    // Starting at 100 keeps clear of the ids used by the other checks; a volume with an empty box
    // is accepted too.
    for (uint64_t id = 100; AreaVolumes::Count() < AreaVolumes::kCapacity; ++id)
        ASSERT_TRUE(AreaVolumes::Add(id, {}, {}));
    // Id 1 is still free, so only the full table can refuse it.
    EXPECT_FALSE(AreaVolumes::Add(1, {}, {}));
}

TEST_F(AreaVolumeTest, TheFirstVolumeHoldingAPointAnswersAndCountsItsMembers) {
    ASSERT_TRUE(AreaVolumes::Add(1, {0.0f, 0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f, 0.0f}));
    ASSERT_TRUE(AreaVolumes::Add(2, {5.0f, 0.0f, 0.0f, 0.0f}, {20.0f, 10.0f, 10.0f, 0.0f}));
    // At x = 7 the point is inside both boxes, 0 to 10 and 5 to 20; volume 1 answers because it
    // was added first.
    const Vec4 overlap{7.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(FindAreaVolumeAt(overlap).id, 1u);
    EXPECT_EQ(AreaVolumes::CountAt(overlap), 2);
    EXPECT_TRUE(FindAreaVolumeAt({50.0f, 1.0f, 1.0f, 1.0f}).IsNone());

    AreaVolumes::Enter(AreaVolumeRef{2});
    AreaVolumes::Enter(AreaVolumeRef{2});
    AreaVolumes::Leave(AreaVolumeRef{2});
    AreaVolumes::Enter(AreaVolumeRef{9});  // no such volume: nothing counted
    // Two entries less one leave give one member, while the enter and leave counts only grow.
    EXPECT_EQ(AreaVolumes::MemberCount(AreaVolumeRef{2}), 1);
    EXPECT_EQ(AreaVolumes::EnterCount(AreaVolumeRef{2}), 2);
    EXPECT_EQ(AreaVolumes::LeaveCount(AreaVolumeRef{2}), 1);
}

struct Answers {
    int32_t count = 0;
    PointQueryResult last{};
};
// Kept outside the test because the callback is a plain function that can capture nothing.
Answers g_answers;

void Record(const PointQueryContext&, const PointQueryResult& result) {
    ++g_answers.count;
    g_answers.last = result;
}

TEST_F(AreaVolumeTest, PointQueriesAreAnsweredAtTheNextDeliveryAndAFullQueueRefuses) {
    g_answers = {};
    ASSERT_TRUE(AreaVolumes::Add(3, {0.0f, 0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f, 0.0f}));
    const Vec4 point{1.0f, 1.0f, 1.0f, 1.0f};
    ASSERT_TRUE(PointQueryService::Post({}, point, 2.0f, &Record, {}));
    // Posting only queues the query; the callback waits for Deliver.
    EXPECT_EQ(g_answers.count, 0);
    EXPECT_EQ(PointQueryService::Deliver(), 1);
    EXPECT_EQ(g_answers.count, 1);
    EXPECT_EQ(g_answers.last.areaId, 3u);
    EXPECT_EQ(g_answers.last.point, point);
    EXPECT_EQ(PointQueryService::Deliver(), 0) << "answered once";

    for (int32_t i = 0; i < PointQueryService::kCapacity; ++i)
        ASSERT_TRUE(PointQueryService::Post({}, point, 1.0f, &Record, {}));
    // The delivered queries gave their places back, so exactly kCapacity new ones fitted before
    // this.
    EXPECT_FALSE(PointQueryService::Post({}, point, 1.0f, &Record, {}));
    EXPECT_EQ(PointQueryService::PendingCount(), PointQueryService::kCapacity);
}

}  // namespace
