/*
 * Enters three entities into a slot pool, asks ReplaceHandleInPool to swap one handle for another,
 * and checks who was told, which references changed and that the shared lock was given back.
 */
#include "world/world_services.h"

#include <gtest/gtest.h>

namespace {

class Holder : public WorldEntity {
public:
    void ReplaceHandle(const EntityHandle& from, const EntityHandle& to) override {
        if (held == from) held = to;
    }
    EntityHandle held;
};

TEST(ReplaceHandleTest, EveryEntityOfThePoolIncludingPendingAndDormantIsTold) {
    SlotPool pool;
    SlotPool::Construct(&pool);
    const HeapTag tag{0, 0};
    ASSERT_TRUE(SlotPool::Init(&pool, 128, sizeof(EntityPoolRecord), &tag, 16));
    SharedMutex lock;
    Holder oldTarget, newTarget, a, b, c;
    b.poolFlags = kDistanceManagedFlag | kDormantFlag;
    const EntityHandle from = oldTarget.GetHandle();
    const EntityHandle to = newTarget.GetHandle();
    uint8_t pending = 0;
    for (Holder* h : {&a, &b, &c}) {
        h->held = from;
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&pool));
        *record = EntityPoolRecord{pending, h->GetHandle(), {}};
        pending = 1;  // all but the first were entered this frame
    }
    // c no longer holds `from`, so its override changes nothing, yet it is still counted: the 3 is
    // the number of entities told, not of references replaced.
    c.held = EntityHandle{};
    EXPECT_EQ(ReplaceHandleInPool(&pool, &lock, from, to), 3u);
    EXPECT_EQ(a.held, to);
    EXPECT_EQ(b.held, to);
    EXPECT_EQ(c.held, EntityHandle{}) << "other references stay";
    EXPECT_EQ(lock.SharedDepthOfThisThread(), 0);
    SlotPool::Destroy(&pool);
}

}  // namespace
