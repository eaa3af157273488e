// The swing doors in a whole run of the program on the default start-up data: both doors and
// the marker are listed at spawn, the world's walk takes the doors every frame, their first
// real tick comes on frame 2 (the door kept open then opens), and both leave the registry when
// the world is released.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_registry.h"

namespace {

class DoorRunTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramForTests(); }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(DoorRunTest, TheDataDoorsAreListedWalkedAndReadyOnTheSecondFrame) {
    struct Case {
        int32_t frames;
        std::string line;
    };
    const Case cases[] = {
        {1, "doors: 2 registered, 0 refused, 2 copied to the world walk, 0 ready, 1 markers"},
        {2, "doors: 2 registered, 0 refused, 4 copied to the world walk, 2 ready, 1 markers"},
        {30, "doors: 2 registered, 0 refused, 60 copied to the world walk, 2 ready, 1 markers"},
    };
    for (const Case& c : cases) {
        ScopedLogCapture capture;
        ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(c.frames)}), 0);
        EXPECT_TRUE(capture.Contains(c.line)) << c.line;
        WorldEntity* doors[2] = {};
        ASSERT_EQ(DoorRegistry::CopyDoors(GetDoorRegistry(), doors, 2), 2);
        // The second door's data keeps it open: it opens once its first real tick came.
        int32_t open = 0;
        for (WorldEntity* entity : doors)
            open += (SwingDoorEntity::Cast(entity)->stateFlags & kDoorOpen) != 0 ? 1 : 0;
        EXPECT_EQ(open, c.frames >= 2 ? 1 : 0) << c.frames;
        EndProgramRunForTests();
        // The world went with the program's services: the doors left with it.
        EXPECT_TRUE(capture.Contains("doors at shut-down: 2 left the registry, 0 still listed"));
        EXPECT_EQ(DoorRegistry::DoorCount(GetDoorRegistry()), 0);
        ResetProgramForTests();
    }
}

}  // namespace
