#include "entities/types/door/door_ticks.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/anim_source.h"
#include "engine/world/entity_parts.h"
#include "entities/types/door/door_components.h"
#include "entities/types/door/door_hooks.h"
#include "entities/types/door/tests/door_test_fixture.h"

namespace {

struct Counter {
    int32_t count = 0;
    static void Listen(void* context, NamedMessage*) { ++static_cast<Counter*>(context)->count; }
};

class DoorTicksTest : public DoorTest {
protected:
    void Tick(SwingDoorEntity* door) { door->logicComponent->Tick(); }
};

TEST_F(DoorTicksTest, ThePendingCounterRunsOutOnTheSecondMainTickAndSendsTheReadyMessageOnce) {
    Counter ready;
    RegisterNamedMessageListener(SwingDoorEntity::kReadyMessage, &Counter::Listen, &ready);
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->logicComponent, nullptr);
    ASSERT_NE(door->secondLogicComponent, nullptr);
    Tick(door);
    EXPECT_EQ(door->pendingCounter, 1);
    EXPECT_EQ(ready.count, 0);
    Tick(door);
    EXPECT_EQ(door->pendingCounter, 0);
    EXPECT_EQ(ready.count, 1);
    Tick(door);
    EXPECT_EQ(ready.count, 1);
    EXPECT_EQ(GetDoorRegistry()->doorsReady.load(), 1u);
    // The engine's ticker reaches both components of every door.
    EXPECT_GE(EntityTicker::TickAll(), 2);
}

TEST_F(DoorTicksTest, AnOpenRequestWhilePendingOnlyKeepsOpenAndTheDoorOpensWhenItRunsOut) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    door->Open(false, kDefaultDoorAnimation, false);
    EXPECT_EQ(door->stateFlags, kDoorKeepOpen);
    Tick(door);
    Tick(door);
    EXPECT_NE(door->stateFlags & kDoorOpen, 0);
}

TEST_F(DoorTicksTest, AnAnimationDrivenDoorsCountersDoNotMove) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    door->animationDriven = 1;
    door->countdown = 2;
    Tick(door);
    Tick(door);
    EXPECT_EQ(door->pendingCounter, 2);
    EXPECT_EQ(door->countdown, 2);
}

TEST_F(DoorTicksTest, TheFollowTableSearchFindsOnlyListedKeysAndNothingInAnEmptyTable) {
    const uint64_t keys[] = {10, 20, 30, 40};
    const DoorFollowEntry entries[] = {{100}, {200}, {300}, {400}};
    const DoorFollowTable table{4, keys, entries};
    for (int32_t i = 0; i < 4; ++i) {
        const DoorFollowEntry* found = DoorTicks::FindFollowEntry(&table, keys[i]);
        ASSERT_NE(found, nullptr) << keys[i];
        EXPECT_EQ(found->clip, entries[i].clip);
    }
    for (uint64_t missing : {uint64_t{5}, uint64_t{25}, uint64_t{45}})
        EXPECT_EQ(DoorTicks::FindFollowEntry(&table, missing), nullptr);
    const DoorFollowTable empty{0, keys, entries};
    EXPECT_EQ(DoorTicks::FindFollowEntry(&empty, 10), nullptr);
    EXPECT_EQ(DoorTicks::FindFollowEntry(nullptr, 10), nullptr);
}

}  // namespace
