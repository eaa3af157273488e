/*
 * Queues line probes, traces them together against the spatial scene, and reads the answers back
 * by index. Reserve gives the index the next submitted probe will get, Submit stores probes in
 * sequence, Trace fills in the answers, and Reset empties the queue for another round. The scene
 * is shared and refers to entities local to a test, so both tests clear it before and after.
 */
#include "engine/spatial/probe_queue.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/spatial/spatial.h"

namespace {

TEST(ProbeQueue, AnswersTracedProbesAgainstTheScene) {
    SpatialScene::Clear();
    WorldEntity wall;
    WorldEntity self;
    SpatialScene::AddSphere({10, 0, 0, 1}, 1.0f, {&wall, 0, 1});
    // The first probe starts at the centre of this sphere, so without the filter it could report
    // its own sender.
    SpatialScene::AddSphere({0, 0, 0, 1}, 1.0f, {&self, 0, 1});
    ProbeQueue queue{};
    QueryFilter filter;
    QueryFilter::Init(&filter, &self);  // the prober's own shape is not in the way
    const uint32_t room = ProbeQueue::FreeRoom(&queue);
    const uint16_t first = ProbeQueue::Reserve(&queue);
    ProbeQueue::Submit(&queue, {0, 0, 0, 1}, {20, 0, 0, 1}, &filter);
    ProbeQueue::Submit(&queue, {0, 5, 0, 1}, {20, 5, 0, 1}, &filter);
    // Two submissions use two places; the Reserve call before them used none.
    EXPECT_EQ(ProbeQueue::FreeRoom(&queue), room - 2);
    EXPECT_FALSE(ProbeQueue::IsBlocked(&queue, first));  // not traced yet

    ProbeQueue::Trace(&queue);
    EXPECT_TRUE(ProbeQueue::IsBlocked(&queue, first));
    // Submissions follow one another, so the second probe is at first + 1. It runs 5 units to the
    // side of both spheres, whose radius is 1.
    EXPECT_FALSE(ProbeQueue::IsBlocked(&queue, first + 1));
    EntityHandle hit;
    ProbeQueue::GetHitEntity(&queue, &hit, first);
    EXPECT_EQ(hit.Resolve(), &wall);
    Vec4 at;
    ProbeQueue::GetHitPosition(&queue, &at, first);
    // The sphere is centred at x = 10 with radius 1, so the probe meets its surface at 9.
    EXPECT_FLOAT_EQ(at.x, 9.0f);
    ProbeQueue::GetHitPosition(&queue, &at, first + 1);
    EXPECT_FLOAT_EQ(at.x, 20.0f);  // nothing hit: the end
    ProbeQueue::GetStartPoint(&queue, &at, first + 1);
    EXPECT_FLOAT_EQ(at.y, 5.0f);

    ProbeQueue::Reset(&queue);
    EXPECT_EQ(ProbeQueue::FreeRoom(&queue), room);
    // After a reset the indices begin again, so an index kept from before it would name a
    // different probe.
    EXPECT_EQ(ProbeQueue::Reserve(&queue), first);
    SpatialScene::Clear();
}

TEST(ProbeQueue, AResetQueueAnswersNoOldProbeAndAFullQueueStoresNoMore) {
    SpatialScene::Clear();
    WorldEntity bystander;  // a live entity the probe does not hit
    WorldEntity wall;
    SpatialScene::AddSphere({10, 0, 0, 1}, 1.0f, {&wall, 0, 1});
    auto queue = std::make_unique<ProbeQueue>();
    // Room for one probe makes the second submission overflow, and the first one's answer must
    // survive that.
    queue->capacity = 1;
    const uint16_t first = ProbeQueue::Reserve(queue.get());
    ProbeQueue::Submit(queue.get(), {0, 0, 0, 1}, {20, 0, 0, 1}, nullptr);
    ProbeQueue::Submit(queue.get(), {0, 5, 0, 1}, {20, 5, 0, 1}, nullptr);  // no room: dropped
    EXPECT_EQ(ProbeQueue::FreeRoom(queue.get()), 0u);
    ProbeQueue::Trace(queue.get());
    EXPECT_TRUE(ProbeQueue::IsBlocked(queue.get(), first));
    EntityHandle hit;
    ProbeQueue::GetHitEntity(queue.get(), &hit, first);
    EXPECT_EQ(hit.Resolve(), &wall);

    // Its slot still holds last frame's answer, which is not this frame's.
    ProbeQueue::Reset(queue.get());
    // Nothing has been submitted since the reset, so the index is not in use, whatever its slot
    // contains.
    EXPECT_FALSE(ProbeQueue::IsBlocked(queue.get(), first));
    SpatialScene::Clear();
}

}  // namespace
