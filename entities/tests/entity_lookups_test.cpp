/*
 * Checks slot order, the capacity limit and slot reuse in the pool, and the geometry of a leaf
 * turning about its anchor. The pool test builds on its own earlier steps, so the expected slots
 * depend on their order.
 */
#include <gtest/gtest.h>

#include "engine/core/assert.h"
#include "entities/hinged_object.h"

namespace {

TEST(HingedObjectPool, CollectsLiveObjectsInSlotOrderUpToCapacity) {
    ScopedAssertThrow assertThrow;
    HingedObjectPool pool;
    HingedObject objects[4];
    auto* gone = new WorldEntity;
    WorldEntity a, b, c;
    ASSERT_EQ(HingedObjectPool::Add(&pool, &a, &objects[0]), 0);
    ASSERT_EQ(HingedObjectPool::Add(&pool, gone, &objects[1]), 1);
    ASSERT_EQ(HingedObjectPool::Add(&pool, &b, &objects[2]), 2);
    ASSERT_EQ(HingedObjectPool::Add(&pool, &c, &objects[3]), 3);
    // Bit 1 stays set in the occupancy mask; the handle no longer resolves, so 3 of the 4 occupied
    // slots are collected.
    delete gone;

    HingedObject* out[8] = {};
    EXPECT_EQ(HingedObjectPool::CollectLive(&pool, out, 0), 0);
    ASSERT_EQ(HingedObjectPool::CollectLive(&pool, out, 8), 3);
    EXPECT_EQ(out[0], &objects[0]);
    EXPECT_EQ(out[1], &objects[2]);
    EXPECT_EQ(out[2], &objects[3]);
    EXPECT_EQ(HingedObjectPool::CollectLive(&pool, out, 2), 2);

    HingedObjectPool::Remove(&pool, 0);
    ASSERT_EQ(HingedObjectPool::CollectLive(&pool, out, 8), 2);
    EXPECT_EQ(out[0], &objects[2]);
    EXPECT_EQ(HingedObjectPool::Add(&pool, &a, &objects[0]), 0) << "a freed slot is taken again";
}

TEST(HingedObject, SegmentsTurnAboutTheAnchor) {
    HingedObject door;
    door.anchor = {1.0f, 1.0f, 0.0f, 1.0f};
    door.width = 2.0f;
    const Segment span = door.GetSpanSegment();
    EXPECT_FLOAT_EQ(span.b.x, 3.0f);
    EXPECT_FLOAT_EQ(span.b.y, 1.0f);
    const Segment sweep = door.GetSweepSegment(door.openAngle);
    EXPECT_FLOAT_EQ(sweep.a.x, 3.0f);
    // The cosine of the float nearest a quarter turn is not exactly 0, hence a tolerance for x.
    EXPECT_NEAR(sweep.b.x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(sweep.b.y, 3.0f);
    door.open = 1;
    EXPECT_FLOAT_EQ(door.GetTargetAngle(), door.openAngle);
}

}  // namespace
