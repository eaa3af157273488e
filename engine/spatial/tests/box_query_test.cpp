/*
 * Submits box queries to a service that holds them until the next delivery, then answers through
 * callbacks. For a query, the found callback runs once per entity inside the box and the done
 * callback runs once with the total, even when that is 0. The callbacks write to a recorder owned
 * by the fixture, and the tests compare the recorded order with the order of submission.
 */
#include "engine/spatial/box_query.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/assert.h"

namespace {

struct Seen {
    std::vector<uint64_t> found;
    std::vector<int32_t> totals;
    std::vector<int32_t> indices;
};
// The callbacks are plain functions with no state of their own, so they reach the current
// fixture's recorder through this pointer; it must be set before a delivery runs.
Seen* g_seen = nullptr;

void Found(const BoxQuery&, const BoxQueryHit& hit, const BoxQueryAnswer& answer) {
    g_seen->found.push_back(answer.entity->scriptId);
    // The index is the one the asker put in its query, which lets answers be matched to queries.
    g_seen->indices.push_back(hit.index);
}

void Done(const BoxQuery&, const BoxQueryHit&, const BoxQueryAnswer& answer) {
    g_seen->totals.push_back(answer.count);
}

class BoxQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = &seen_;
        BoxQueryService::Reset();
        const float xs[4] = {-2.0f, 0.0f, 1.0f, 3.0f};
        for (int32_t i = 0; i < 4; ++i) {
            entities_[i].scriptId = 0x10 + i;
            entities_[i].transform.position =
                Vec4{xs[i], 100.0f, 0.0f, 1.0f};  // away from other tests' entities
        }
    }
    void TearDown() override {
        // Queries still pending are dropped before the recorder pointer is cleared, so none is
        // left to call back into a finished test.
        BoxQueryService::Reset();
        g_seen = nullptr;
    }

    // Builds a query 2 units high around y = 100, where the fixture's entities stand, so that just
    // the x range decides what is inside. An entity whose scriptId equals owner is skipped.
    static BoxQuery Query(float minX, float maxX, uint64_t owner, int32_t index) {
        BoxQuery query;
        BoxQuery::Init(&query);
        query.boxMin = Vec4{minX, 99.0f, -1.0f, 0.0f};
        query.boxMax = Vec4{maxX, 101.0f, 1.0f, 0.0f};
        query.ownerId = owner;
        query.hit.index = index;
        query.onFound = &Found;
        query.onDone = &Done;
        return query;
    }

    ScopedAssertThrow assertThrow_;
    WorldEntity entities_[4];
    Seen seen_;
};

TEST_F(BoxQueryTest, QueriesAreAnsweredAtTheNextDeliveryWithTheEntitiesInsideTheirBoxes) {
    BoxQuery init;
    BoxQuery::Init(&init);
    for (int32_t word : init.words) EXPECT_EQ(word, -1);

    ASSERT_TRUE(BoxQueryService::Submit(Query(0.0f, 1.0f, 0, 4)));      // both edges count
    ASSERT_TRUE(BoxQueryService::Submit(Query(-3.0f, 5.0f, 0x11, 5)));  // the asker is left out
    ASSERT_TRUE(BoxQueryService::Submit(Query(1.5f, 2.5f, 0, 6)));      // nothing inside
    EXPECT_EQ(BoxQueryService::PendingCount(), 3);
    EXPECT_TRUE(seen_.totals.empty()) << "nothing before the delivery";

    EXPECT_EQ(BoxQueryService::Deliver(), 3);
    // The entities stand at x = -2, 0, 1 and 3 with ids 0x10 to 0x13. The range 0 to 1 holds two,
    // -3 to 5 holds all four less the asker 0x11, and 1.5 to 2.5 holds none.
    EXPECT_EQ(seen_.totals, (std::vector<int32_t>{2, 3, 0}));
    EXPECT_EQ(seen_.found, (std::vector<uint64_t>{0x11, 0x12, 0x10, 0x12, 0x13}));
    EXPECT_EQ(seen_.indices, (std::vector<int32_t>{4, 4, 5, 5, 5}));
    EXPECT_EQ(BoxQueryService::Deliver(), 0) << "each query is answered once";
    EXPECT_EQ(BoxQueryService::AnsweredCount(), 3u);
}

TEST_F(BoxQueryTest, AQueryWithoutCallbacksOrBeyondTheCapacityIsRefused) {
    BoxQuery none;
    BoxQuery::Init(&none);
    EXPECT_FALSE(BoxQueryService::Submit(none));
    for (int32_t i = 0; i < BoxQueryService::kCapacity; ++i)
        ASSERT_TRUE(BoxQueryService::Submit(Query(0.0f, 0.0f, 0, i)));
    // Nothing has been delivered, so the earlier queries still fill the queue; the refusal leaves
    // them in place.
    EXPECT_FALSE(BoxQueryService::Submit(Query(0.0f, 0.0f, 0, 0)));
    EXPECT_EQ(BoxQueryService::PendingCount(), BoxQueryService::kCapacity);
}

}  // namespace
